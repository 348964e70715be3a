#pragma once
// The kind of a stock grid row. The grid keeps it as the first character of the row's
// name, in the name column of the column table ("1" group header, "2" subgroup header,
// "0" item, "3" subgroup total, "4" group total); the row writer and the grid drawing
// speak of it only through this type.

#include <QChar>
#include <QString>
#include <optional>

namespace tallomir {

enum class RowKind { Item, GroupHeader, SubgroupHeader, SubgroupTotal, GroupTotal };

constexpr char16_t RowKindLetter(RowKind kind)
{
    switch (kind) {
    case RowKind::Item: return u'0';
    case RowKind::GroupHeader: return u'1';
    case RowKind::SubgroupHeader: return u'2';
    case RowKind::SubgroupTotal: return u'3';
    case RowKind::GroupTotal: return u'4';
    }
    return u'0';
}

// The kind a column-1 text starts with; nullopt for captions, empty names and any other letter.
inline std::optional<RowKind> RowKindOf(const QString& column1)
{
    if (column1.isEmpty())
        return std::nullopt;
    switch (column1.front().unicode()) {
    case u'0': return RowKind::Item;
    case u'1': return RowKind::GroupHeader;
    case u'2': return RowKind::SubgroupHeader;
    case u'3': return RowKind::SubgroupTotal;
    case u'4': return RowKind::GroupTotal;
    default: return std::nullopt;
    }
}

// The name cell of a row of `kind`: its letter, then the text.
inline QString KindText(RowKind kind, const QString& text)
{
    return QChar(RowKindLetter(kind)) + text;
}

} // namespace tallomir
