/*
 * Checks the text form of quantities, with three decimals after a comma, its reading back into a
 * double, and the folding of case for Russian and Latin text. FormatThreeDecimals makes the text,
 * ThreeDecimalNumber reads that form and no looser one, and ThreeDecimalValue has to give the same
 * double straight from the value. The last is compared bit for bit with the way through the text
 * over a large set of generated values.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <vector>

using namespace tallomir;

TEST(FormatThreeDecimals, CutsOrPadsToThreeDecimals)
{
    struct Case {
        double value;
        const char* text;
    };
    // The value is first taken to 15 significant digits and then cut, not rounded, after the third
    // decimal. So 2.9999 gives 2,999, while 0.1 + 0.2, stored as 0.30000000000000004, gives 0,300.
    // A result of zero has no minus sign: -0.0005 is cut to 0,000, but -0.001 keeps its sign.
    const Case cases[] = {
        {2.5, "2,500"},
        {0.12345, "0,123"},
        {2.9999, "2,999"},
        {-2.9999, "-2,999"},
        {-3.5, "-3,500"},
        {1e-5, "0,000"},
        {-1e-16, "0,000"},
        {-1.1102230246251565e-16, "0,000"},
        {1e20, "100000000000000000000,000"},
        {0.1 + 0.2, "0,300"},
        {0.0, "0,000"},
        {-0.0, "0,000"},
        {7.0, "7,000"},
        {-42.0, "-42,000"},
        {1234567.891, "1234567,891"},
        {0.001, "0,001"},
        {-0.0005, "0,000"},
        {-0.001, "-0,001"},
        {123456789012345.678, "123456789012346,000"}, // 15 significant digits, then zeros
        {1.5e-3, "0,001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatThreeDecimals(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(FormatThreeDecimals, LargestDoubleHasNoExponent)
{
    const QString text = FormatThreeDecimals(std::numeric_limits<double>::max());
    // The largest double has 309 digits before the comma; the comma and three decimals add 4.
    EXPECT_EQ(text.size(), 309 + 4);
    // Fourteen digits are compared, since the fifteenth is rounded from 1 to 2.
    EXPECT_TRUE(text.startsWith(QStringLiteral("17976931348623")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("000,000")));
}

TEST(FormatThreeDecimals, IgnoresTheProcessNumericLocale)
{
    // Both locales write a decimal comma, which printf and strtod would follow. Null means the
    // locale is not installed, and the second is tried.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!previous)
        previous = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_EQ(FormatThreeDecimals(2.5), QStringLiteral("2,500"));
    EXPECT_EQ(FormatThreeDecimals(1234.5678), QStringLiteral("1234,567"));
    // The locale belongs to the whole process, so later tests must not inherit it.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ThreeDecimalNumber, IsTheNumberTheTextShows)
{
    // Read back and shown again, every text is itself: a sheet's number and the grid's
    // text agree digit for digit.
    for (const double value : {2.5, 0.12345, -2.9999, 1e20, 0.1 + 0.2, 0.0, -42.0, 1234567.891, 123456789012345.678,
                               16634.07, 3056.0, -0.001, 1e-5}) {
        const QString text = FormatThreeDecimals(value);
        const std::optional<double> number = ThreeDecimalNumber(text);
        ASSERT_TRUE(number) << text.toStdString();
        EXPECT_EQ(FormatThreeDecimals(*number), text);
    }
    // An empty optional equals no number, so these lines also check that the text was read.
    EXPECT_EQ(ThreeDecimalNumber(u"16634,070"), 16634.07);
    EXPECT_EQ(ThreeDecimalNumber(u"-3,500"), -3.5);
    EXPECT_EQ(ThreeDecimalNumber(u"0,123"), 0.123);
}

TEST(ThreeDecimalNumber, AnyOtherTextIsNoNumber)
{
    // The form is strict: one minus at most, at least one digit, a comma and exactly three digits.
    // Spaces, a plus sign, a point and an exponent are each refused.
    for (const char16_t* text : {u"", u"inf", u"-inf", u"nan", u",000", u"-,000", u"12", u"12,5", u"12,5000", u"1.500",
                                 u" 1,500", u"1,500 ", u"+1,500", u"--1,500", u"1-1,500", u"1,5a0", u"Белила", u"1e5,000"})
        EXPECT_FALSE(ThreeDecimalNumber(text)) << QString::fromUtf16(text).toStdString();
    // The largest double shown with 15 digits reads back above it.
    EXPECT_FALSE(ThreeDecimalNumber(FormatThreeDecimals(std::numeric_limits<double>::max())));
}

// The number a value's text shows, made without the text, is the very double reading the
// text gives (its sign of zero included), over values of every size and the edges where
// the fifteenth digit rounds into the thousandths; none where the text is no number.
TEST(ThreeDecimalValue, IsTheNumberOfTheText)
{
    const auto same = [](double value) {
        const std::optional<double> made = ThreeDecimalValue(value);
        const std::optional<double> read = ThreeDecimalNumber(FormatThreeDecimals(value));
        if (made.has_value() != read.has_value())
            return false;
        // memcmp tells 0.0 from -0.0, which == takes as equal. Two empty results count as
        // agreement.
        return !made || std::memcmp(&*made, &*read, sizeof(double)) == 0;
    };
    std::vector<double> values = {0.0, -0.0, 2.5, -2.9999, 0.1 + 0.2, 1.0 - 0.9, -0.0005, -0.001, 0.0009999999999999,
                                  999999999999.9995, 999999999999.999, 1e12, 9999999999999.5, 1e15, 1e20, 1e300,
                                  123456789012345.678, 4.9e-324, -4.9e-324, 2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed repeats the same sequence in each run, so a failure can be found again. The
    // unsigned product wraps around modulo 2^64 by design of the generator.
    std::uint64_t seed = 12345;
    const auto next = [&] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    for (int i = 0; i < 200000; ++i) {
        // Thousandths as the tables hold them, their neighbours one step away, sums of a
        // few, values of every decade, and any bit pattern.
        const double thousandths = double(std::int64_t(next() >> 20) % 100000000000) / 1000;
        values.push_back(thousandths);
        values.push_back(std::nextafter(thousandths, 1e300));
        values.push_back(-std::nextafter(thousandths, -1e300));
        values.push_back(thousandths * 3 - 0.7 + 0.1);
        // 53 random bits over 2^53 give a fraction from 0 up to but not including 1, scaled by a
        // power of ten from -20 to 19.
        values.push_back(double(next() >> 11) / double(1ull << 53) * std::pow(10.0, int(next() % 40) - 20));
        const std::uint64_t bits = next();
        double any;
        // Copying the bits reaches NaNs, infinities and subnormal numbers as well.
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    int different = 0;
    for (const double value : values)
        if (!same(value) && ++different <= 10)
            ADD_FAILURE() << std::setprecision(17) << value << ": " << FormatThreeDecimals(value).toStdString();
    EXPECT_EQ(different, 0);
}

TEST(FoldCase, FoldsCyrillicIncludingYoAndLatin)
{
    struct Case {
        QString text;
        QString folded;
    };
    // Ё and ё stand outside the run of А to я in Unicode, so folding by a fixed distance within
    // that run would miss them.
    const Case cases[] = {
        {QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя")},
        {QStringLiteral("ЁЛКА ёлка Ёж"), QStringLiteral("ёлка ёлка ёж")},
        {QStringLiteral("ВСЁ"), QStringLiteral("всё")},
        {QStringLiteral("Болт M8 DIN-933"), QStringLiteral("болт m8 din-933")},
        {QStringLiteral("1Группа №5"), QStringLiteral("1группа №5")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldCase(c.text), c.folded) << c.text.toStdString();
}

TEST(FoldCase, CapitalAndSmallWordsFoldAlike)
{
    EXPECT_EQ(FoldCase(QStringLiteral("ШЁЛК")), FoldCase(QStringLiteral("шёлк")));
    // Ё is folded to ё and not to е, so the two spellings stay different words.
    EXPECT_NE(FoldCase(QStringLiteral("ЕЛКА")), FoldCase(QStringLiteral("ёлка")));
}
