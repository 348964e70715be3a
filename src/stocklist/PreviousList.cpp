#include "stocklist/PreviousList.h"

#include "common/ReplaceFile.h"
#include "common/TextHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tallomir {

namespace {

constexpr QByteArrayView Magic = "tallomir previous list 1\n";
// A record of a million items is some 60 MB; anything far beyond is no record of ours.
constexpr qint64 LargestRecord = qint64(512) << 20;

QString ViewWord(ViewMode view)
{
    return view == ViewMode::Simple ? QStringLiteral("simple") : QStringLiteral("extended");
}

QByteArray Digest(QByteArrayView body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

// The lines of the body, read in order; every read checks what it expects.
class BodyReader {
public:
    explicit BodyReader(const QString& body) : body_(body) {}

    // The line's tab-separated fields, unescaped; nullopt at the end or for a broken line.
    std::optional<std::vector<QString>> fields(int expected)
    {
        if (at_ >= body_.size())
            return std::nullopt;
        const qsizetype end = body_.indexOf(u'\n', at_);
        if (end < 0)
            return std::nullopt;
        const QStringView line = QStringView(body_).mid(at_, end - at_);
        at_ = end + 1;
        std::vector<QString> out;
        out.reserve(static_cast<std::size_t>(expected));
        for (const QStringView field : line.tokenize(u'\t')) {
            std::optional<QString> text = TsvCellText(field);
            if (!text)
                return std::nullopt;
            out.push_back(std::move(*text));
        }
        if (static_cast<int>(out.size()) != expected)
            return std::nullopt;
        return out;
    }

    // The value of the line "key<TAB>value".
    std::optional<QString> value(const char* key)
    {
        std::optional<std::vector<QString>> line = fields(2);
        if (!line || (*line)[0] != QLatin1StringView(key))
            return std::nullopt;
        return (*line)[1];
    }

    bool atEnd() const { return at_ == body_.size(); }

private:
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
    QString body;
    body.reserve(static_cast<qsizetype>(list.items.size()) * 64 + list.query.size() + 256);
    const auto line = [&body](const char* key, const QString& value) {
        body += QLatin1StringView(key) + u'\t' + TsvCell(value) + u'\n';
    };
    line("taken", list.taken.toUTC().toString(Qt::ISODateWithMs));
    line("view", ViewWord(list.view));
    line("source", list.source);
    line("query", list.query);
    line("items", QString::number(list.items.size()));
    for (const ListedItem& item : list.items) {
        body += TsvCell(item.number) + u'\t' + TsvCell(item.name) + u'\t' + TsvCell(item.unit) + u'\t'
                + TsvCell(item.balance) + u'\n';
    }
    const QByteArray bytes = body.toUtf8();
    return Magic.toByteArray() + QByteArray::number(bytes.size()) + '\t' + Digest(bytes) + '\n' + bytes;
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
    const qint64 length = head.size() == 2 ? head[0].toLongLong(&ok) : -1;
    const QByteArrayView body = QByteArrayView(bytes).sliced(headEnd + 1);
    if (!ok || length != body.size() || head[1] != Digest(body))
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
    if (!ok || count < 0 || count > body.size())
        return std::nullopt;
    list.items.reserve(static_cast<std::size_t>(count));
    for (qlonglong i = 0; i < count; ++i) {
        std::optional<std::vector<QString>> fields = reader.fields(4);
        if (!fields)
            return std::nullopt;
        list.items.push_back(ListedItem{std::move((*fields)[0]), std::move((*fields)[1]), std::move((*fields)[2]),
                                        std::move((*fields)[3]), 0});
    }
    if (!reader.atEnd())
        return std::nullopt;
    return list;
}

std::optional<BalanceList> ReadPreviousList(const QString& snapshotDir, ViewMode view)
{
    QFile file(snapshotDir + PreviousListFileName(view));
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestRecord)
        return std::nullopt;
    return DecodePreviousList(file.readAll());
}

bool WritePreviousList(const QString& snapshotDir, const BalanceList& list, QString* reason)
{
    const QString name = PreviousListFileName(list.view);
    // A write killed midway leaves its temporary (".previous-simple.lst.XXXXXX"), which
    // nothing else would ever remove.
    static const QRegularExpression stale(QStringLiteral("^\\.previous-(simple|extended)\\.lst\\.[A-Za-z0-9]{6}$"));
    const QDir dir(snapshotDir);
    for (const QString& entry : dir.entryList({QStringLiteral(".previous-*")}, QDir::Files | QDir::Hidden))
        if (stale.match(entry).hasMatch())
            QFile::remove(dir.filePath(entry));
    // A record lost in a crash costs one comparison, not a wrong one: the rename alone
    // keeps it whole, and what is not whole reads as none.
    return ReplaceFile(snapshotDir + name, EncodePreviousList(list), reason, FileSync::None);
}

} // namespace tallomir
