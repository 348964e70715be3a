/*
 * Builds the whole list as one string, passing each cell through ShownCellText and then CsvField,
 * and encodes it as UTF-8 in a single step at the end.
 */
#include "stocklist/StockCsv.h"

#include "stocklist/StockListDocument.h"

namespace tallomir {

namespace {

bool WouldBeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return true;
    default: return false;
    }
}

bool NeedsQuotes(const QString& text)
{
    for (const QChar c : text)
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

} // namespace

QString CsvField(const QString& text, bool isNumber)
{
    // The apostrophe is added before quoting, so it lands inside the quotes: the text =A;B becomes
    // "'=A;B". A number such as -5,000 keeps its bare minus.
    QString field = !isNumber && WouldBeFormula(text) ? u'\'' + text : text;
    if (!NeedsQuotes(field))
        return field;
    // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled too.
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QByteArray StockCsv(const std::vector<StockGridModel::Row>& rows, ViewMode view)
{
    const ColumnTable& table = ColumnTableOf(view);
    QString text;
    // Only an estimate of 16 characters a cell; longer texts still fit.
    text.reserve(static_cast<qsizetype>(rows.size()) * 16 * table.count());
    text += QChar(0xFEFF);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int gridRow = static_cast<int>(r);
        for (int column = 0; column < table.count(); ++column) {
            if (column > 0)
                text += u';';
            // The caption row is texts; below it a number column holds numbers.
            text += CsvField(ShownCellText(table, rows[r], gridRow, column), gridRow > 0 && table.at(column).numeric);
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace tallomir
