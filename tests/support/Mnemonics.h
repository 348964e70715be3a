#pragma once
// Captions as the user reads them: "&Обновить данные" shows "Обновить данные" with the
// letter that Alt presses underlined.

#include <QKeySequence>
#include <QString>

namespace tallomir::testing {

// The caption without its mnemonic marks ("&&" stands for "&").
inline QString PlainCaption(const QString& caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

// The letter Alt presses, upper case; empty when the caption has none.
inline QString MnemonicLetter(const QString& caption)
{
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (key.isEmpty())
        return {};
    return QString(QChar(char16_t(key[0].key()))).toUpper();
}

} // namespace tallomir::testing
