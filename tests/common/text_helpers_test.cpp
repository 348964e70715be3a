#include "common/TextHelpers.h"

#include <gtest/gtest.h>
#include <clocale>
#include <limits>

using namespace tallomir;

TEST(FormatThreeDecimals, CutsOrPadsToThreeDecimals)
{
    struct Case {
        double value;
        const char* text;
    };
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
    EXPECT_EQ(text.size(), 309 + 4);
    EXPECT_TRUE(text.startsWith(QStringLiteral("17976931348623")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("000,000")));
}

TEST(FormatThreeDecimals, IgnoresTheProcessNumericLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!previous)
        previous = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_EQ(FormatThreeDecimals(2.5), QStringLiteral("2,500"));
    EXPECT_EQ(FormatThreeDecimals(1234.5678), QStringLiteral("1234,567"));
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
    EXPECT_EQ(ThreeDecimalNumber(u"16634,070"), 16634.07);
    EXPECT_EQ(ThreeDecimalNumber(u"-3,500"), -3.5);
    EXPECT_EQ(ThreeDecimalNumber(u"0,123"), 0.123);
}

TEST(ThreeDecimalNumber, AnyOtherTextIsNoNumber)
{
    for (const char16_t* text : {u"", u"inf", u"-inf", u"nan", u",000", u"-,000", u"12", u"12,5", u"12,5000", u"1.500",
                                 u" 1,500", u"1,500 ", u"+1,500", u"--1,500", u"1-1,500", u"1,5a0", u"Белила", u"1e5,000"})
        EXPECT_FALSE(ThreeDecimalNumber(text)) << QString::fromUtf16(text).toStdString();
    // The largest double shown with 15 digits reads back above it.
    EXPECT_FALSE(ThreeDecimalNumber(FormatThreeDecimals(std::numeric_limits<double>::max())));
}

TEST(FoldCase, FoldsCyrillicIncludingYoAndLatin)
{
    struct Case {
        QString text;
        QString folded;
    };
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
    EXPECT_NE(FoldCase(QStringLiteral("ЕЛКА")), FoldCase(QStringLiteral("ёлка")));
}
