/*
 * Checks conversion between Unicode text and the two Russian code pages, 866 and Windows-1251.
 * Cp866Of and Cp1251Of work out the expected bytes by arithmetic, so Decode, Encode and
 * OemToAnsiText are compared with a second, independent mapping. The remaining tests cover bytes
 * without a character, characters without a byte, and the flag that tells whether encoding lost
 * anything.
 */
#include "common/CodePage.h"
#include "common/TextHelpers.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tallomir;

namespace {

const QString Capitals = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
const QString Smalls = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");

// Code page 866 as published: А..Я at 0x80..0x9F, а..п at 0xA0..0xAF, р..я at
// 0xE0..0xEF, Ё 0xF0, ё 0xF1, № 0xFC.
QByteArray Cp866Of(const QString& letters)
{
    // The small letters need two ranges, because this code page puts other characters between п
    // and р. For example с is one past р, which gives 0xE0 + 1 = 0xE1. The last branch keeps only
    // the low byte, so it is right for ASCII alone.
    QByteArray bytes;
    for (QChar letter : letters) {
        const char16_t code = letter.unicode();
        if (code == u'Ё')
            bytes += char(0xF0);
        else if (code == u'ё')
            bytes += char(0xF1);
        else if (code == u'№')
            bytes += char(0xFC);
        else if (code >= u'А' && code <= u'Я')
            bytes += char(0x80 + (code - u'А'));
        else if (code >= u'а' && code <= u'п')
            bytes += char(0xA0 + (code - u'а'));
        else if (code >= u'р' && code <= u'я')
            bytes += char(0xE0 + (code - u'р'));
        else
            bytes += char(code);
    }
    return bytes;
}

// Windows-1251: А..я at 0xC0..0xFF, Ё 0xA8, ё 0xB8, № 0xB9.
QByteArray Cp1251Of(const QString& letters)
{
    // One range is enough here: А..я are 64 letters in a row in Unicode, and я lands on 0xC0 + 63
    // = 0xFF.
    QByteArray bytes;
    for (QChar letter : letters) {
        const char16_t code = letter.unicode();
        if (code == u'Ё')
            bytes += char(0xA8);
        else if (code == u'ё')
            bytes += char(0xB8);
        else if (code == u'№')
            bytes += char(0xB9);
        else if (code >= u'А' && code <= u'я')
            bytes += char(0xC0 + (code - u'А'));
        else
            bytes += char(code);
    }
    return bytes;
}

} // namespace

TEST(CodePage, QtCanConvertBothCodePages)
{
    // Without ICU this Qt would silently lack both converters.
    EXPECT_TRUE(QStringDecoder("IBM866").isValid());
    EXPECT_TRUE(QStringDecoder("windows-1251").isValid());
    EXPECT_TRUE(QStringEncoder("windows-1251").isValid());
}

TEST(CodePage, DecodesEveryRussianLetterAndNumeroSignFrom866)
{
    const QString all = Capitals + Smalls + QStringLiteral("№");
    // 33 capitals, 33 small letters and the numero sign. The count stops the test early if the
    // literals were not read as the intended characters.
    ASSERT_EQ(all.size(), 67);
    const QByteArray bytes = Cp866Of(all);
    EXPECT_EQ(Decode(CodePage::Cp866, bytes), all);
    EXPECT_EQ(OemToAnsiText(bytes), all);
    // Decoding every byte alone shows that no letter depends on its neighbours, and the message
    // names the byte that failed.
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(OemToAnsiText(bytes.mid(i, 1)), all.mid(i, 1)) << "byte " << int(uchar(bytes[i]));
}

TEST(CodePage, OemTextKeepsAsciiAndBlanks)
{
    EXPECT_EQ(OemToAnsiText(QByteArray(QByteArray("AB 12.5 ") + Cp866Of(QStringLiteral("Болт М8")))),
              QStringLiteral("AB 12.5 Болт М8"));
    // QString compares null and empty as equal, so this asks only for an empty text.
    EXPECT_EQ(OemToAnsiText(QByteArrayView()), QString());
}

TEST(CodePage, LowerHalfIsAsciiInBothCodePages)
{
    QByteArray ascii;
    // The run starts at byte 0, so a zero byte has to pass through as a character and must not end
    // the text.
    for (int byte = 0; byte < 0x80; ++byte)
        ascii += char(byte);
    for (CodePage codePage : {CodePage::Cp866, CodePage::Cp1251}) {
        const QString text = Decode(codePage, ascii);
        EXPECT_EQ(text, QString::fromLatin1(ascii));
        EXPECT_EQ(Encode(codePage, text), ascii);
    }
}

TEST(CodePage, Windows1251RoundTripsCyrillicYoAndNumero)
{
    const QString text = Capitals + Smalls + QStringLiteral(" № 12, \"Ёлка\" (ё) Latin");
    // Starts as the opposite of the expected value, so an Encode that never sets the flag fails
    // the test.
    bool lossless = false;
    const QByteArray bytes = Encode(CodePage::Cp1251, text, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(bytes, Cp1251Of(text));
    EXPECT_EQ(Decode(CodePage::Cp1251, bytes), text);
}

TEST(CodePage, EveryByteOfBothCodePagesRoundTrips)
{
    for (CodePage codePage : {CodePage::Cp866, CodePage::Cp1251}) {
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray raw(1, char(byte));
            const QString text = Decode(codePage, raw);
            ASSERT_EQ(text.size(), 1);
            // The replacement character cannot lead back to the byte it came from, so for such a
            // byte only the length of the text is checked.
            if (text.at(0) == QChar::ReplacementCharacter)
                continue; // a byte with no character (0x98 in Windows-1251)
            bool lossless = false;
            EXPECT_EQ(Encode(codePage, text, &lossless), raw) << "byte " << byte;
            EXPECT_TRUE(lossless);
        }
    }
}

TEST(CodePage, CharacterTheCodePageCannotHoldBecomesQuestionMark)
{
    struct Case {
        CodePage codePage;
        QString text;
        QByteArray bytes;
    };
    // The letters on both sides show that the question mark replaces just the one character and
    // swallows nothing beside it.
    const Case cases[] = {
        {CodePage::Cp1251, QStringLiteral("a\u4E2Db"), "a?b"},
        {CodePage::Cp1251, QStringLiteral("x\U0001F600y"), "x?y"}, // one '?' for a surrogate pair
        {CodePage::Cp866, QStringLiteral("Z\u20ACZ"), "Z?Z"},        // no euro sign in 866
    };
    for (const Case& c : cases) {
        bool lossless = true;
        EXPECT_EQ(Encode(c.codePage, c.text, &lossless), c.bytes);
        EXPECT_FALSE(lossless);
    }
    // The flag argument may be left out.
    EXPECT_EQ(Encode(CodePage::Cp1251, QStringLiteral("ok")), QByteArray("ok"));
}
