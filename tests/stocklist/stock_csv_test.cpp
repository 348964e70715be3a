// The CSV of a stock list: its fields, lines and bytes.

#include "stocklist/StockCsv.h"

#include <gtest/gtest.h>

using namespace tallomir;

namespace {

// Checks how a single field is escaped, then the exact bytes of a whole list, where the same
// escaping meets the row kind digits and the number columns. Expected values are written out in
// full, so a change in separator, quoting or line ending fails here.
TEST(StockCsv, FieldsAreNeutralisedAndQuotedWhereTheyMustBe)
{
    struct Case {
        const char* text;
        bool number;
        const char* field;
    };
    // Text starting with a formula sign, a tab or a carriage return gets an apostrophe, which goes
    // inside the quotes when both apply. Semicolons, quotes and line breaks force quoting; a comma
    // or a tab does not.
    const Case cases[] = {
        {"Болт М8", false, "Болт М8"},
        {"", false, ""},
        {"=СУММ(A1:A9)", false, "'=СУММ(A1:A9)"},
        {"+7 шт", false, "'+7 шт"},
        {"-обрезки", false, "'-обрезки"},
        {"@дом", false, "'@дом"},
        {"\tотступ", false, "'\tотступ"},
        {"\rвозврат", false, "\"'\rвозврат\""},
        {"-3,500", true, "-3,500"},        // a number is no formula
        {"410,000", true, "410,000"},
        {"a;b", false, "\"a;b\""},
        {"М8 \"усил.\"", false, "\"М8 \"\"усил.\"\"\""},
        {"две\nстроки", false, "\"две\nстроки\""},
        {"=a;\"b\"", false, "\"'=a;\"\"b\"\"\""},
        {"Итого по группе: \"Крепеж\"", false, "\"Итого по группе: \"\"Крепеж\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text), c.number), QString::fromUtf8(c.field)) << c.text;
}

TEST(StockCsv, TheListIsUtf8WithItsMarkCaptionsFirstAndCrLfAfterEveryRow)
{
    // The first character of a name is its row kind and is not written. It has to go before the
    // formula check: "0=1+2" becomes "'=1+2", while the quantity "-3,500" keeps its bare minus.
    const std::vector<StockGridModel::Row> rows = {
        {"Номенкл.N", "Наименование", "Ед.Изм.", "Тек.кол-во"},
        {"", "1Крепеж", "", ""},
        {"", "2Болты", "", ""},
        {"001.1", "0=1+2", "шт", "-3,500"},
        {"001.2", "0Болт; М8", "кг", "0,000"},
        {"", "3Итого по подгруппе: \"Болты\"", "", "-3,500"},
        {"", "4Итого по группе: \"Крепеж\"", "", "-3,500"},
    };
    const QByteArray expected = QStringLiteral(
        "\uFEFFНоменкл.N;Наименование;Ед.Изм.;Тек.кол-во\r\n"
        ";Крепеж;;\r\n"
        ";Болты;;\r\n"
        "001.1;'=1+2;шт;-3,500\r\n"
        "001.2;\"Болт; М8\";кг;0,000\r\n"
        ";\"Итого по подгруппе: \"\"Болты\"\"\";;-3,500\r\n"
        ";\"Итого по группе: \"\"Крепеж\"\"\";;-3,500\r\n").toUtf8();
    EXPECT_EQ(StockCsv(rows, ViewMode::Simple), expected);
    // Pins the mark as raw bytes, independently of how the literal above was encoded.
    EXPECT_TRUE(expected.startsWith("\xEF\xBB\xBF"));
    // An empty list is its caption row alone.
    EXPECT_EQ(StockCsv({rows.front()}, ViewMode::Simple),
              QStringLiteral("\uFEFFНоменкл.N;Наименование;Ед.Изм.;Тек.кол-во\r\n").toUtf8());
}

} // namespace
