// The compressed stream of a part, made of blocks compressed on several threads: it
// inflates to the very text, with its size and CRC, whatever the text's length and the
// way it was handed in; its bytes do not depend on the threads; a block refers back into
// the text before it; readers take a sheet of many blocks.

#include "WorkbookTestSupport.h"
#include "workbook/DeflateStream.h"
#include "workbook/Package.h"

#include <string>
#include <zlib.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The raw deflate stream inflated; fails the test when it is not one whole stream.
std::string Inflate(const std::string& compressed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char piece[1 << 16];
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(piece, sizeof piece - z.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END) << "the stream does not end as one";
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&z);
    return out;
}

// Sheet-like lines with a number that changes, and bytes that do not repeat.
std::string SampleText(std::size_t size, std::uint32_t seed)
{
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        if (seed % 7 == 0)
            for (int i = 0; i < 40; ++i)
                text += static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        else
            text += "<c r=\"D" + std::to_string(seed % 100000) + "\" s=\"3\"><v>" + std::to_string(seed % 977) + "</v></c>";
    }
    text.resize(size);
    return text;
}

// Hands `text` in the three ways the sheet writer does: bytes, characters, reserved room.
DeflatedPart Compress(const std::string& text, std::size_t piece)
{
    DeflateStream stream;
    std::size_t at = 0;
    for (int turn = 0; at < text.size(); ++turn) {
        const std::size_t n = std::min(piece, text.size() - at);
        switch (turn % 3) {
        case 0: stream.append(std::string_view(text).substr(at, n)); break;
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                stream.append(text[at + i]);
            break;
        case 2: {
            const std::size_t room = std::min<std::size_t>(n, 200);
            std::memcpy(stream.reserve(room), text.data() + at, room);
            stream.commit(room);
            at += room;
            continue;
        }
        }
        at += n;
    }
    return stream.finish();
}

} // namespace

TEST(DeflateStream, InflatesToTheTextWithItsSizeAndCrc)
{
    constexpr std::size_t block = DeflateStream::BlockSize;
    const std::size_t sizes[] = {0, 1, 100, block - 1, block, block + 1, 2 * block, 5 * block + 17, 31 * block / 3};
    const std::size_t pieces[] = {1 << 20, 4096, 97};
    for (const std::size_t size : sizes)
        for (const std::size_t piece : pieces) {
            if (piece < 4096 && size > 3 * block)
                continue;   // character by character is slow and tells nothing more there
            const std::string text = SampleText(size, static_cast<std::uint32_t>(size + piece));
            const DeflatedPart part = Compress(text, piece);
            EXPECT_TRUE(Inflate(part.data) == text) << size << " bytes in pieces of " << piece;
            EXPECT_EQ(part.size, size);
            EXPECT_EQ(part.crc, crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), size))
                << size;
        }
}

TEST(DeflateStream, TheBytesDependOnTheTextAlone)
{
    const std::string text = SampleText(9 * DeflateStream::BlockSize + 5, 7);
    const std::string first = Compress(text, 1 << 20).data;
    for (int run = 0; run < 5; ++run)
        EXPECT_TRUE(Compress(text, 1 << 20).data == first) << "run " << run;
    EXPECT_TRUE(Compress(text, 4096).data == first) << "another way of handing it in";
}

TEST(DeflateStream, ABlockRefersBackIntoTheTextBeforeIt)
{
    // 16 KB of bytes that do not repeat, again and again: once the first copy is in, every
    // further block is a few references, if it may look back across its start.
    std::string unit;
    for (std::uint32_t seed = 3; unit.size() < (16u << 10);)
        unit += static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::string text;
    while (text.size() < 8 * DeflateStream::BlockSize)
        text += unit;
    const DeflatedPart part = Compress(text, 1 << 20);
    EXPECT_TRUE(Inflate(part.data) == text);
    // Each block on its own would hold a copy of the 16 KB: 128 KB in all.
    EXPECT_LT(part.data.size(), 4 * unit.size()) << "each block compressed as if nothing came before it";
}

TEST(DeflateStream, ReadersTakeASheetOfManyBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("большой.xlsx"));
    std::uint32_t lastRow = 0;
    {
        Workbook book = Workbook::createNew();
        lastRow = FillExportSheet(book.addFirstSheet(QStringLiteral("15.03.2026")), 3, 4, 500);
        book.saveAs(path);
    }
    ASSERT_GT(Package::open(path).read("xl/worksheets/sheet1.xml").size(), 4 * DeflateStream::BlockSize);
    const QJsonObject sheet = ReadWithOpenpyxl(path)[u"data"][u"15.03.2026"].toObject();
    EXPECT_EQ(sheet[u"max_row"].toInt(), static_cast<int>(lastRow));
    const QJsonObject cells = sheet[u"cells"].toObject();
    EXPECT_EQ(cells[QStringLiteral("C%1").arg(lastRow - 2)][u"value"].toString(), QStringLiteral("Товар 3-4-500"));
    EXPECT_EQ(cells[QStringLiteral("H%1").arg(lastRow - 2)][u"value"].toString(), QStringLiteral("1250,000"));
    EXPECT_EQ(cells[QStringLiteral("D%1").arg(lastRow)][u"value"].toDouble(), 4 * 313125.0);
    const QStringList lines = ReadWithLibreOffice(path).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), static_cast<int>(lastRow));
    EXPECT_EQ(lines.last().trimmed(),
              QStringLiteral("\"Итого по группе: \"\"Группа 3\"\"\",,,1252500.000,,1252500.000,1252500.000,1252500.000"));
}
