/*
 * Keeps the last list of each view as a checked text file and remembers in memory what was read or
 * written. EncodePreviousList builds the body first and the heading from it; DecodePreviousList
 * checks the heading against the body before BodyReader parses a line, and gives up at the first
 * mismatch. PreviousListMemory stands above the file functions and reads a file again only when
 * its stamp differs from the remembered one. Its entries are found by path text, so callers must
 * spell snapshotDir the same way each time.
 */
#include "stocklist/PreviousList.h"

#include "common/FileName.h"
#include "common/ReplaceFile.h"
#include "common/TextHelpers.h"
#include "stocklist/RowKind.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <zlib.h>

namespace tallomir {

namespace {

// Compared whole, line break included. A change of the layout needs another line here, or old
// records with a correct checksum would be parsed by the new rules.
constexpr QByteArrayView Magic = "tallomir previous list 1\n";
// A record of a million items is some 40 MB; anything far beyond is no record of ours.
constexpr qint64 LargestRecord = qint64(512) << 20;

// The words serve in the file name and in the "view" line, and the pattern for stale temporaries
// in WritePreviousList repeats them: change them together.
QString ViewWord(ViewMode view)
{
    return view == ViewMode::Simple ? QStringLiteral("simple") : QStringLiteral("extended");
}

QByteArray Checksum(QByteArrayView body)
{
    // This call gives the starting value. Each piece continues from the sum so far, so the result
    // is that of a single call over the whole body.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    for (qsizetype at = 0; at < body.size(); at += 1 << 30) {
        const qsizetype piece = std::min<qsizetype>(body.size() - at, 1 << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data() + at), static_cast<uInt>(piece));
    }
    // Padded because the decoder compares the digits as text: a sum of 1a2b is written as
    // 00001a2b.
    return QByteArray::number(static_cast<qulonglong>(crc), 16).rightJustified(8, '0');
}

// The lines of the body, read in order; every read checks what it expects.
class BodyReader {
public:
    explicit BodyReader(const QString& body) : body_(body) {}

    // The line's `count` tab-separated fields, unescaped; false at the end or for a
    // broken line.
    bool fields(QString* out, int count)
    {
        if (at_ >= body_.size())
            return false;
        const qsizetype end = body_.indexOf(u'\n', at_);
        if (end < 0)
            return false;
        const QStringView line = QStringView(body_).mid(at_, end - at_);
        // The position moves on before the fields are checked, so a broken line cannot be read
        // again; callers stop at the first false.
        at_ = end + 1;
        int field = 0;
        // Empty parts count as fields, so an item without a unit still has four. Both a missing
        // and an extra field make the line broken, and out may then be partly filled.
        for (const QStringView part : line.tokenize(u'\t')) {
            if (field == count)
                return false;
            if (!part.contains(u'\\')) {
                out[field++] = part.toString();
                continue;
            }
            std::optional<QString> text = TsvCellText(part);
            if (!text)
                return false;
            out[field++] = std::move(*text);
        }
        return field == count;
    }

    // The value of the line "key<TAB>value".
    std::optional<QString> value(const char* key)
    {
        QString line[2];
        if (!fields(line, 2) || line[0] != QLatin1StringView(key))
            return std::nullopt;
        return line[1];
    }

    bool atEnd() const { return at_ == body_.size(); }

private:
    // Not a copy: the string must outlive the reader.
    const QString& body_;
    qsizetype at_ = 0;
};

} // namespace

QString PreviousListFileName(ViewMode view)
{
    return QStringLiteral("previous-") + ViewWord(view) + QStringLiteral(".lst");
}

QByteArray EncodePreviousList(const BalanceList& list)
{
    QByteArray body;
    // Only an estimate that saves regrowing: one UTF-16 unit takes at most 3 bytes in UTF-8,
    // before any escaping.
    body.reserve(static_cast<qsizetype>(list.items.size()) * 48 + (list.query.size() + list.source.size()) * 3 + 256);
    const auto line = [&body](const char* key, const QString& value) {
        body += key;
        body += '\t';
        AppendTsvCell(body, value);
        body += '\n';
    };
    line("taken", list.taken.toUTC().toString(Qt::ISODateWithMs));
    line("view", ViewWord(list.view));
    line("source", list.source);
    line("query", list.query);
    line("items", QString::number(list.items.size()));
    for (const ListedItem& item : list.items) {
        AppendTsvCell(body, item.number);
        body += '\t';
        // Drops the kind letter, so "0Bolt" is recorded as "Bolt". The minimum keeps sliced()
        // within range for an empty cell.
        AppendTsvCell(body, QStringView(item.nameCell).sliced(std::min<qsizetype>(1, item.nameCell.size())));
        body += '\t';
        AppendTsvCell(body, item.unit);
        body += '\t';
        AppendTsvCell(body, item.balance);
        body += '\n';
    }
    return Magic.toByteArray() + QByteArray::number(body.size()) + '\t' + Checksum(body) + '\n' + body;
}

std::optional<BalanceList> DecodePreviousList(const QByteArray& bytes)
{
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    const qsizetype headEnd = bytes.indexOf('\n', Magic.size());
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> head = bytes.mid(Magic.size(), headEnd - Magic.size()).split('\t');
    bool ok = false;
    // Without exactly two fields ok stays false, and the test below ends before it reaches
    // head[1].
    const qint64 length = head.size() == 2 ? head[0].toLongLong(&ok) : -1;
    const QByteArrayView body = QByteArrayView(bytes).sliced(headEnd + 1);
    if (!ok || length != body.size() || head[1] != Checksum(body))
        return std::nullopt;

    const QString text = QString::fromUtf8(body);
    BodyReader reader(text);
    BalanceList list;
    const std::optional<QString> taken = reader.value("taken");
    const std::optional<QString> view = reader.value("view");
    const std::optional<QString> source = reader.value("source");
    const std::optional<QString> query = reader.value("query");
    const std::optional<QString> items = reader.value("items");
    if (!taken || !view || !source || !query || !items)
        return std::nullopt;
    list.taken = QDateTime::fromString(*taken, Qt::ISODateWithMs);
    if (!list.taken.isValid())
        return std::nullopt;
    if (*view == ViewWord(ViewMode::Simple))
        list.view = ViewMode::Simple;
    else if (*view == ViewWord(ViewMode::Extended))
        list.view = ViewMode::Extended;
    else
        return std::nullopt;
    list.source = *source;
    list.query = *query;
    const qlonglong count = items->toLongLong(&ok);
    // An item line takes at least 4 bytes, three tabs and a line break, so a count above the
    // body's size cannot be true. The bound also keeps the reserve below in proportion to the
    // file.
    if (!ok || count < 0 || count > body.size())
        return std::nullopt;
    list.items.reserve(static_cast<std::size_t>(count));
    for (qlonglong i = 0; i < count; ++i) {
        QString fields[4];
        if (!reader.fields(fields, 4))
            return std::nullopt;
        // Only items are recorded: their kind letter goes back in front of the name.
        list.items.push_back(ListedItem{std::move(fields[0]), KindText(RowKind::Item, fields[1]), std::move(fields[2]),
                                        std::move(fields[3]), 0});
    }
    // Lines left after the stated number of items make the whole record invalid.
    if (!reader.atEnd())
        return std::nullopt;
    return list;
}

std::optional<BalanceList> ReadPreviousList(const QString& snapshotDir, ViewMode view)
{
    QFile file(snapshotDir + PreviousListFileName(view));
    // The size is checked before readAll() so that an oversized file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestRecord)
        return std::nullopt;
    return DecodePreviousList(file.readAll());
}

bool WritePreviousList(const QString& snapshotDir, const BalanceList& list, QString* reason)
{
    // A write killed midway leaves its temporary (".previous-simple.lst.XXXXXX"), which
    // nothing else would ever remove.
    static const QRegularExpression stale(QStringLiteral("^\\.previous-(simple|extended)\\.lst\\.[A-Za-z0-9]{6}$"));
    const QDir dir(snapshotDir);
    // The names start with a dot, so they are listed only with QDir::Hidden. The wildcard is wider
    // than needed; the pattern decides what is removed.
    for (const QString& entry : dir.entryList({QStringLiteral(".previous-*")}, QDir::Files | QDir::Hidden))
        if (stale.match(entry).hasMatch())
            QFile::remove(dir.filePath(entry));
    // A record lost in a crash costs one comparison, never a wrong one: the rename alone
    // keeps it whole, and what is not whole reads as none.
    return ReplaceFile(snapshotDir + PreviousListFileName(list.view), EncodePreviousList(list), reason,
                       FileSync::None);
}

std::optional<PreviousListMemory::Stamp> PreviousListMemory::StampOf(const QString& file)
{
    struct stat info {};
    if (::stat(NativeFileName(file).constData(), &info) != 0)
        return std::nullopt;
    // The times become single nanosecond counts: 2 s and 5 ns give 2000000005. The change time
    // also reveals a rewrite after which the modification time was set back.
    return Stamp{info.st_dev, info.st_ino, info.st_size,
                 qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                 qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

const BalanceList* PreviousListMemory::read(const QString& snapshotDir, ViewMode view)
{
    const QString file = snapshotDir + PreviousListFileName(view);
    const std::optional<Stamp> stamp = StampOf(file);
    const auto seen = seen_.find(file);
    // The test of stamp comes first because two empty optionals compare equal: a file that cannot
    // be examined must not match an entry without a stamp.
    if (stamp && seen != seen_.end() && seen->second.stamp == stamp)
        return &seen->second.list;
    // Erased before reading, so an unreadable record leaves nothing remembered, and what noteHolds
    // said of the old one goes with it.
    seen_.erase(file);
    std::optional<BalanceList> list = ReadPreviousList(snapshotDir, view);
    if (!list)
        return nullptr;
    // Trusted for the next read only when the file read is still the one stamped before.
    Seen& kept = seen_[file];
    // If the file was replaced during the read, this list is still returned once, but the next
    // call reads the file again.
    kept.stamp = stamp && StampOf(file) == stamp ? stamp : std::nullopt;
    kept.list = std::move(*list);
    return &kept.list;
}

bool PreviousListMemory::write(const QString& snapshotDir, BalanceList list, QString* reason, BalanceList* replaced)
{
    const QString file = snapshotDir + PreviousListFileName(list.view);
    // The old entry goes before the write is tried: after a failure the next read takes the record
    // from disk. The caller gets the old list in either case.
    if (const auto seen = seen_.find(file); seen != seen_.end()) {
        if (replaced)
            *replaced = std::move(seen->second.list);
        seen_.erase(seen);
    }
    if (!WritePreviousList(snapshotDir, list, reason))
        return false;
    for (ListedItem& item : list.items)
        item.gridRow = 0;   // as a list read from the record has them
    // Stamped after the write, when the new file is in place. The origin starts empty, so holds()
    // is false until noteHolds() is called.
    seen_[file] = Seen{StampOf(file), std::move(list), {}};
    return true;
}

bool PreviousListMemory::holds(const QString& snapshotDir, ViewMode view, const ListOrigin& origin) const
{
    const auto seen = seen_.find(snapshotDir + PreviousListFileName(view));
    return seen != seen_.end() && seen->second.holds == origin;
}

void PreviousListMemory::noteHolds(const QString& snapshotDir, ViewMode view, ListOrigin origin)
{
    // Does nothing when no record of the view is remembered, so it belongs after a successful read
    // or write.
    if (const auto seen = seen_.find(snapshotDir + PreviousListFileName(view)); seen != seen_.end())
        seen->second.holds = std::move(origin);
}

} // namespace tallomir
