/*
 * Tests the INI reader and writer from both ends: hand-built bytes go through fromBytes and are
 * queried with value and hasSection, while objects filled by setValue go through toBytes and are
 * compared byte for byte or parsed back. Lookups ignore letter case in section and key names.
 * Reading takes UTF-8 or Windows-1251 and either line ending; writing gives Windows-1251 and CrLf.
 */
#include "config/IniFile.h"

#include <gtest/gtest.h>

using namespace tallomir;

TEST(IniFile, ReadsHandWrittenTextWithLfOrCrLf)
{
    // The \xB9 and the 1 after it are separate literals because a hex escape takes every hex digit
    // that follows: joined, they would be one escape too large for a char.
    const QByteArray text = "; a comment\n"
                            "outside=ignored\n"
                            "\n"
                            "[ Settings ]\r\n"
                            "  NumberOfStores =2\r\n"
                            "Note= two  blanks  \n"
                            "NumberOfStores=9\n"
                            "[Store1]\n"
                            "Name=\xD1\xEA\xEB\xE0\xE4 \xB9" "1\n" // Склад №1
                            "Path=/a=b/\n"
                            "Empty=\n"
                            "[Empty]\n";
    const IniFile ini = IniFile::fromBytes(text);
    EXPECT_EQ(ini.value(u"settings", u"NUMBEROFSTORES"), QStringLiteral("2")); // the first one counts
    EXPECT_EQ(ini.value(u"Settings", u"Note"), QStringLiteral("two  blanks"));   // as Windows reads it
    EXPECT_EQ(ini.value(u"STORE1", u"name"), QStringLiteral("Склад №1"));
    // Only the first equals sign splits the line, so later ones stay in the value.
    EXPECT_EQ(ini.value(u"Store1", u"Path"), QStringLiteral("/a=b/"));
    EXPECT_EQ(ini.value(u"Store1", u"Empty"), QString());
    EXPECT_EQ(ini.value(u"Store1", u"Absent"), QString());
    EXPECT_EQ(ini.value(u"Nowhere", u"outside"), QString());
    EXPECT_TRUE(ini.hasSection(u"Store1"));
    EXPECT_FALSE(ini.hasSection(u"Empty")); // present only when it holds a key
    EXPECT_FALSE(ini.hasSection(u"Store2"));
}

TEST(IniFile, ValuesAreReadUpTo2047Characters)
{
    // With the 2047 of the test's name, 953 of the 3000 characters are dropped; they must not pass
    // for a line of their own, so Next is read as well.
    const QByteArray text = "[S]\nLong=" + QByteArray(3000, 'x') + "\nNext=1\n";
    const IniFile ini = IniFile::fromBytes(text);
    EXPECT_EQ(ini.value(u"S", u"Long"), QString(IniFile::MaxValueLength, u'x'));
    EXPECT_EQ(ini.value(u"S", u"Next"), QStringLiteral("1"));
}

TEST(IniFile, WritesCrLfLinesIn1251InOrder)
{
    IniFile ini;
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("Store1"), QStringLiteral("Name"), QStringLiteral("Ёж"));
    // B comes after Store1 was begun, yet is written under Settings next to A: a section stays in
    // one piece where it first appeared.
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("B"), QString());
    // Names that differ only in case are one key: the value 1 gives way to 2, while the first
    // spelling and place stay.
    ini.setValue(QStringLiteral("settings"), QStringLiteral("a"), QStringLiteral("2"));
    bool lossless = false;
    EXPECT_EQ(ini.toBytes(&lossless), QByteArray("[Settings]\r\nA=2\r\nB=\r\n[Store1]\r\nName=\xA8\xE6\r\n"));
    EXPECT_TRUE(lossless);
}

TEST(IniFile, LineBreaksInsideAValueBecomeBlanks)
{
    IniFile ini;
    // A CrLf pair gives one blank, not two. If the breaks were written as they are, [S2] would
    // open a section on reading back and After would be found there instead of in S.
    ini.setValue(QStringLiteral("S"), QStringLiteral("Name"), QStringLiteral("a\r\nb\nc\rd\n[S2]\nX=1"));
    ini.setValue(QStringLiteral("S"), QStringLiteral("After"), QStringLiteral("z"));
    const IniFile back = IniFile::fromBytes(ini.toBytes());
    EXPECT_EQ(back.value(u"S", u"Name"), QStringLiteral("a b c d [S2] X=1"));
    EXPECT_EQ(back.value(u"S", u"After"), QStringLiteral("z"));
    EXPECT_FALSE(back.hasSection(u"S2"));
}

TEST(IniFile, WrittenValuesReadBackUnchanged)
{
    const QString values[] = {
        QString(),
        QStringLiteral(" leading and trailing blanks "),
        QStringLiteral("=starts with equals="),
        QStringLiteral("[not a section]"),
        QStringLiteral("; not a comment"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("Прейскурантская"),
        QStringLiteral("12;5-3;"),
    };
    IniFile ini;
    int n = 0;
    for (const QString& value : values)
        ini.setValue(QStringLiteral("S"), QStringLiteral("K%1").arg(n++), value);
    const IniFile back = IniFile::fromBytes(ini.toBytes());
    n = 0;
    for (const QString& value : values)
        EXPECT_EQ(back.value(u"S", QStringLiteral("K%1").arg(n++)), value);
}

// As the Windows profile functions read a hand-edited file: blanks around "=" belong to
// neither the key nor the value; quotes around a whole value keep its blanks.
TEST(IniFile, BlanksAroundTheEqualsSignAreNotPartOfKeyOrValue)
{
    const QByteArray text = "[Store1]\r\n"
                            "Store = 1\r\n"
                            "Path = /data/ \r\n"
                            "\tName\t=\t\xD1\xEA\xEB\xE0\xE4  1\t\r\n"   // Склад  1
                            "Blank =   \r\n"
                            "Quoted = \"  kept  \" \r\n"
                            "Inner=a = b\r\n"
                            "Half=\"open\r\n";
    const IniFile ini = IniFile::fromBytes(text);
    EXPECT_EQ(ini.value(u"Store1", u"Store"), QStringLiteral("1"));
    EXPECT_EQ(ini.value(u"Store1", u"Path"), QStringLiteral("/data/"));
    EXPECT_EQ(ini.value(u"Store1", u"Name"), QStringLiteral("Склад  1"));
    EXPECT_EQ(ini.value(u"Store1", u"Blank"), QString());
    // Outer blanks go first and one pair of quotes after them, so the blank behind the closing
    // quote does not hide the pair.
    EXPECT_EQ(ini.value(u"Store1", u"Quoted"), QStringLiteral("  kept  "));
    EXPECT_EQ(ini.value(u"Store1", u"Inner"), QStringLiteral("a = b"));
    EXPECT_EQ(ini.value(u"Store1", u"Half"), QStringLiteral("\"open"));
}

TEST(IniFile, ValuesWithOuterBlanksOrQuotesAreWrittenQuoted)
{
    IniFile ini;
    // Written bare, A would lose its blanks on reading and B its own quotes, so both get an outer
    // pair and B begins with two quotes. C has quotes only inside, where reading leaves them
    // alone.
    ini.setValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral(" x "));
    ini.setValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("\"q\""));
    ini.setValue(QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("a \"b\" c"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[S]\r\nA=\" x \"\r\nB=\"\"q\"\"\r\nC=a \"b\" c\r\n"));
}

// A Linux editor saves UTF-8; Windows-1251 Russian text is practically never valid UTF-8,
// so the two are told apart by the bytes alone. Saved back, the file is Windows-1251.
TEST(IniFile, AFileSavedAsUtf8IsReadAsUtf8)
{
    const QByteArray utf8 = QStringLiteral("[Store1]\nName=Склад №1\nOstType=Свободное\n").toUtf8();
    const QByteArray cp1251 = "[Store1]\nName=\xD1\xEA\xEB\xE0\xE4 \xB9" "1\nOstType=\xD1\xE2\xEE\xE1\xEE\xE4\xED\xEE\xE5\n";
    // The last case shows that the mark alone does not decide: what follows it is not valid UTF-8,
    // so it is read as Windows-1251. The mark has to go either way, or it would stand before the
    // bracket and Store1 would not be found.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"Windows-1251", cp1251},
        {"Windows-1251 after a stray byte-order mark", "\xEF\xBB\xBF" + cp1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile ini = IniFile::fromBytes(c.bytes);
        EXPECT_TRUE(ini.hasSection(u"Store1"));
        EXPECT_EQ(ini.value(u"Store1", u"Name"), QStringLiteral("Склад №1"));
        EXPECT_EQ(ini.value(u"Store1", u"OstType"), QStringLiteral("Свободное"));
        EXPECT_EQ(ini.toBytes(), QByteArray("[Store1]\r\nName=\xD1\xEA\xEB\xE0\xE4 \xB9" "1\r\n"
                                            "OstType=\xD1\xE2\xEE\xE1\xEE\xE4\xED\xEE\xE5\r\n"));
    }
    // Windows-1251 letters that happen to form UTF-8 sequences are still read as UTF-8
    // only when the whole file is valid: one such pair among ordinary Russian text is not.
    const QByteArray mixed = "[S]\nA=\xD0\xB0\nB=\xD1\xEA\xEB\n";   // "Р°" then "Скл"
    // D0 B0 alone would be one UTF-8 letter, but D1 needs a byte from 80 to BF after it and EA is
    // not one. The file as a whole is therefore Windows-1251, and A reads as two characters.
    EXPECT_EQ(IniFile::fromBytes(mixed).value(u"S", u"A"), QStringLiteral("Р°"));
}
