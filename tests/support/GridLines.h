#pragma once
// Grid rows as tab-separated lines, the form tallomir-cli prints, so a failing comparison
// shows whole rows; and QString printing for GoogleTest.

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tallomir::testing {

template <typename Rows>
QStringList GridLines(const Rows& rows)
{
    QStringList lines;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& cell : row)
            cells.append(cell);
        lines.append(cells.join(u'\t'));
    }
    return lines;
}

// A row written as its cells joined by "|", for readable tables of expected rows.
inline QString Line(const char* cellsWithBars)
{
    return QString::fromUtf8(cellsWithBars).replace(u'|', u'\t');
}

inline QStringList Lines(std::initializer_list<const char*> rows)
{
    QStringList lines;
    for (const char* row : rows)
        lines.append(Line(row));
    return lines;
}

} // namespace tallomir::testing
