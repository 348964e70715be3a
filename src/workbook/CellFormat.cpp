/*
 * Translates cell formatting into the spelling the workbook file uses and stores each distinct
 * format once. The text functions keep no state; FormatTable hands out positions in its list as
 * ids, which stay valid because formats are only appended.
 */
#include "workbook/CellFormat.h"

#include "common/Error.h"

#include <algorithm>

namespace tallomir {

std::string AlignmentAttribute(HorizontalAlignment alignment)
{
    switch (alignment) {
    case HorizontalAlignment::None: return {};
    case HorizontalAlignment::General: return "general";
    case HorizontalAlignment::Left: return "left";
    case HorizontalAlignment::Center: return "center";
    case HorizontalAlignment::Right: return "right";
    case HorizontalAlignment::Fill: return "fill";
    case HorizontalAlignment::Justify: return "justify";
    case HorizontalAlignment::CenterAcrossSelection: return "centerContinuous";
    case HorizontalAlignment::Distributed: return "distributed";
    }
    throw Error(QStringLiteral("Неизвестное выравнивание ячеек: %1.").arg(static_cast<int>(alignment)));
}

std::string ArgbFromColorValue(int colorValue)
{
    if (colorValue < 0 || colorValue > 0xFFFFFF)
        throw Error(QStringLiteral("Недопустимое значение цвета: %1.").arg(colorValue));
    // Red is the lowest byte, so 255 gives "FFFF0000" and 0xFF0000 gives "FF0000FF"; the leading
    // FF is full opacity.
    const int red = colorValue & 0xFF;
    const int green = (colorValue >> 8) & 0xFF;
    const int blue = (colorValue >> 16) & 0xFF;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "FF";
    for (const int part : {red, green, blue}) {
        text += hex[part >> 4];
        text += hex[part & 15];
    }
    return text;
}

std::string FileNumberFormat(const QString& russianFormat)
{
    if (russianFormat.compare(QStringLiteral("Основной"), Qt::CaseInsensitive) == 0)
        return "General";
    QString out;
    out.reserve(russianFormat.size() + 4);
    bool quoted = false;
    for (qsizetype i = 0; i < russianFormat.size(); ++i) {
        const QChar c = russianFormat[i];
        if (quoted) {
            out += c;
            // The closing quote is copied like the rest; without one, everything to the end counts
            // as quoted.
            quoted = c != u'"';
        } else if (c == u'"') {
            out += c;
            quoted = true;
        } else if (c == u'\\' && i + 1 < russianFormat.size()) {
            // The pair is copied whole, so an escaped comma stays a comma and an escaped quote
            // opens no quoted text.
            out += c;
            out += russianFormat[++i];
        } else if (c == u',') {
            // The result goes to a separate string, so this new point is not escaped below: "#
            // ##0,00" with a no-break space becomes "#,##0.00".
            out += u'.';
        } else if (c == QChar(0x00A0)) {
            out += u',';
        } else if (c == u'.') {
            out += QStringLiteral("\\.");
        } else {
            out += c;
        }
    }
    return out.toStdString();
}

FormatId FormatTable::intern(const CellFormat& format)
{
    const auto found = std::find(formats_.begin(), formats_.end(), format);
    if (found != formats_.end())
        return static_cast<FormatId>(found - formats_.begin());
    formats_.push_back(format);
    return static_cast<FormatId>(formats_.size() - 1);
}

// A new change starts with an empty list, which the caller must grow before indexing by format id;
// appending may move the earlier entries, which ends older references.
std::vector<std::int64_t>& FormatTable::changedFormats(std::string_view change)
{
    for (Changes& known : changes_)
        if (known.change == change)
            return known.to;
    changes_.push_back(Changes{std::string(change), {}});
    return changes_.back().to;
}

} // namespace tallomir
