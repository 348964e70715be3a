#pragma once
// Qt's own texts in Russian whatever the system's language: the buttons and captions of
// message boxes and file choosers (Qt's translation, qtbase_ru), and dates, sizes, month
// and day names in their Russian forms (the default locale).

class QCoreApplication;

namespace tallomir {

// Once, before the first window. False when Qt's Russian translation is not installed
// (package qt6-translations-l10n): Qt's buttons then speak English, dates are Russian still.
bool UseRussianTexts(QCoreApplication& app);

} // namespace tallomir
