#include "source/SourceSnapshot.h"

#include "common/EventLog.h"
#include "common/CaseInsensitivePath.h"
#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "common/SystemErrorText.h"
#include "common/UserMessages.h"
#include "dbase/ChangedRecords.h"
#include "source/FileCopy.h"
#include "source/WorkingTables.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallomir {

namespace {

// Directories of the task table end with "/"; one without it is joined all the same.
QString Join(const QString& directory, const QString& name)
{
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory + name;
    return directory + u'/' + name;
}

// The file's real name when the tree holds it in whatever case, else the name as built.
QString FindInAccountingTree(const QString& accountingDir, const QString& relative)
{
    if (auto found = FindCaseInsensitive(NativePath(ExistingFileName(accountingDir)), NativeFileName(relative).toStdString()))
        return FileNameOf(*found);
    return Join(accountingDir, relative);
}

// What keeps every table of the accounting directory from being read, said before
// anything else: the month warnings would only hide it. Empty when it is a directory that
// can be listed.
QString AccountingDirProblem(const QString& accountingDir)
{
    const QString notDone = QStringLiteral("! Обновление данных не произведено!");
    if (accountingDir.trimmed().isEmpty())
        return QStringLiteral("ОШИБКА! Не указан каталог базы данных ФинЭко") + notDone;
    const QString named = QStringLiteral(" \"") + accountingDir + u'"';
    const std::filesystem::path native = NativePath(ExistingFileName(accountingDir));
    struct stat status {};
    if (::stat(native.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("ОШИБКА! Каталог базы данных ФинЭко") + named + QStringLiteral(" не найден") + notDone;
        return QStringLiteral("ОШИБКА! Каталог базы данных ФинЭко") + named + QStringLiteral(" недоступен: ")
               + SystemErrorText(error) + notDone;
    }
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("ОШИБКА! Путь к базе данных ФинЭко") + named + QStringLiteral(" указывает не на каталог")
               + notDone;
    DIR* listing = ::opendir(native.c_str());
    if (!listing)
        return QStringLiteral("ОШИБКА! Каталог базы данных ФинЭко") + named + QStringLiteral(" недоступен: ")
               + SystemErrorText(errno) + notDone;
    ::closedir(listing);
    return {};
}

struct Period {
    QString mm, yy;   // the month of `today`
    QString pm, py;   // the month before it
};

Period PeriodsOf(const QDate& today)
{
    Period p;
    p.mm = today.toString(QStringLiteral("MM"));
    p.yy = today.toString(QStringLiteral("yy"));
    const int month = p.mm.toInt();
    const int year = p.yy.toInt();
    if (month <= 1) {
        p.pm = QStringLiteral("12");
        p.py = year <= 0 ? QStringLiteral("99") : QString::number(year - 1);
    } else {
        p.pm = QString::number(month - 1);
        p.py = p.yy;
    }
    p.pm = p.pm.rightJustified(2, u'0');
    p.py = p.py.rightJustified(2, u'0');
    return p;
}

QString BalanceFile(const QString& mmyy) { return QStringLiteral("dbf_ck/ost_") + mmyy + QStringLiteral(".dbf"); }

// The balance table of the month, or the previous month's after the warning that says why.
// Something else than a file in its place (a FIFO, a folder, a device) is no missing month:
// it is the month's table, whose copy then fails with that cause.
QString ChooseBalanceFile(const QString& accountingDir, const QDate& today, UserMessages& messages)
{
    const Period p = PeriodsOf(today);
    const QString current = FindInAccountingTree(accountingDir, BalanceFile(p.mm + p.yy));
    struct stat info {};
    const bool exists = ::stat(NativeFileName(current).constData(), &info) == 0;
    if (exists && (!S_ISREG(info.st_mode) || info.st_size >= 2048))
        return current;
    const QString tail = QStringLiteral("! Из-за этого будут отображены данные за предыдущий период (") + p.pm
                         + u'.' + p.py
                         + QStringLiteral(")! Для исправления данной ситуации необходимо, в ФинЭко, осуществить "
                                          "переход на текущий месяц!");
    if (exists)
        messages.showMessage(QStringLiteral("ВНИМАНИЕ! Данные за ") + p.mm + u'.' + p.yy
                             + QStringLiteral(" в файле отсутствуют") + tail);
    else
        messages.showMessage(QStringLiteral("ВНИМАНИЕ! Файл данных за ") + p.mm + u'.' + p.yy
                             + QStringLiteral(" не найден") + tail);
    return FindInAccountingTree(accountingDir, BalanceFile(p.pm + p.py));
}

// The names in the snapshot directory, in the order of copying; the templates last.
constexpr const char* TargetNames[] = {"ost.dbf", "sc_pdr.dbf", "mc_gr.dbf", "mc_pgr.dbf",
                                       "ck_nspr.dbf", "alx_ost.dbf", "alx_edizm.dbf"};
constexpr const char* WorkingTableNames[] = {"alx_ost.dbf", "alx_edizm.dbf"};

bool IsWorkingTable(const char* name)
{
    return std::strcmp(name, WorkingTableNames[0]) == 0 || std::strcmp(name, WorkingTableNames[1]) == 0;
}

struct Copy {
    QString source;
    QString target;   // name in the snapshot directory
    QString suffix;   // of the log line when the copy fails
    bool tellUser;
};

std::vector<Copy> CopiesOf(const QString& accountingDir, const QString& templateDir, const QDate& today,
                           UserMessages& messages)
{
    const QString lost = QStringLiteral(" выделение остатков невозможно!");
    const auto target = [](int i) { return QString::fromLatin1(TargetNames[i]); };
    return {
        {ChooseBalanceFile(accountingDir, today, messages), target(0), QStringLiteral(" (Остатки)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/sc_pdr.dbf")), target(1),
         QStringLiteral(" (Список подразделений)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/mc_gr.dbf")), target(2),
         QStringLiteral(" (Список групп)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/mc_pgr.dbf")), target(3),
         QStringLiteral(" (Список подгрупп)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_ck/ck_nspr.dbf")), target(4),
         QStringLiteral(" (Номенкулатурный справочник)") + lost, false},
        {Join(templateDir, QString::fromLatin1(StockTemplateName)), target(5), lost, true},
        {Join(templateDir, QString::fromLatin1(UnitTemplateName)), target(6), lost, true},
    };
}
constexpr std::size_t SourceCount = 5;   // the accounting tables; the templates follow
constexpr std::size_t BalanceIndex = 0;      // ost.dbf
constexpr std::size_t StockTableIndex = 5;   // alx_ost.dbf, converted from ost.dbf alone

// The line a failed copy logs: the place at fault and why. A copy that cannot be written
// is the snapshot directory's fault, not the accounting directory's.
QString FailureLine(const Copy& copy, const CopyReport& report, const QString& snapshotDir)
{
    switch (report.failure) {
    case CopyFailure::Target:
        return QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Немогу записать копию файла ") + copy.source
               + QStringLiteral(" в каталог ") + snapshotDir + QStringLiteral(": ") + report.why + u'!' + copy.suffix;
    case CopyFailure::Changing:
        return QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Файл ") + copy.source
               + QStringLiteral(" изменяется во время копирования, повторите обновление позже!") + copy.suffix;
    default:
        return QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Немогу скопировать файл ") + copy.source + copy.suffix
               + QStringLiteral(" Причина: ") + report.why + u'.';
    }
}

// What was copied last time, one line per table: target, source, device, inode, size,
// time (ns) of the source, then of the copy, then "synced" or "written". The record ends
// with a line that holds the hash of all before it: a record cut short or garbled (by a
// power loss, say) is no record.
struct Recorded {
    QString source;
    FileIdentity sourceIdentity;
    FileIdentity copyIdentity;
    // The copy's bytes and identity reached the disk before a record that says so was
    // written: whatever happened since, a file of that identity holds them. A copy that is
    // only written may have lost its bytes in a power loss and kept its identity.
    bool synced = false;
    bool operator==(const Recorded&) const = default;
};
using Records = std::map<QString, Recorded>;

QString SourcesFile(const QString& snapshotDir) { return Join(snapshotDir, QLatin1StringView(SnapshotSourcesFileName)); }

constexpr QLatin1StringView SyncedMark("synced");
constexpr QLatin1StringView WrittenMark("written");
constexpr QLatin1StringView EndMark("end\t");

QByteArray RecordHash(QByteArrayView lines)
{
    return QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex();
}

QString IdentityText(const FileIdentity& id)
{
    return QStringLiteral("%1\t%2\t%3\t%4").arg(id.device).arg(id.inode).arg(id.size).arg(id.modifiedNs);
}

bool ParseIdentity(const QList<QStringView>& parts, qsizetype at, FileIdentity& id)
{
    bool ok[4] = {};
    id.device = parts[at].toULongLong(&ok[0]);
    id.inode = parts[at + 1].toULongLong(&ok[1]);
    id.size = parts[at + 2].toLongLong(&ok[2]);
    id.modifiedNs = parts[at + 3].toLongLong(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

Records ReadRecords(const QString& snapshotDir)
{
    Records records;
    QByteArray bytes;
    if (!ReadRegularFile(NativePath(SourcesFile(snapshotDir)), &bytes) || !bytes.endsWith('\n'))
        return records;
    const qsizetype endLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArrayView lines = QByteArrayView(bytes).first(endLine);
    if (bytes.sliced(endLine) != QByteArray(EndMark.data()) + RecordHash(lines) + '\n')
        return records;
    const QString text = QString::fromUtf8(lines);
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> parts = line.split(u'\t');
        Recorded entry;
        if (parts.size() != 11 || !ParseIdentity(parts, 2, entry.sourceIdentity)
            || !ParseIdentity(parts, 6, entry.copyIdentity))
            continue;
        entry.source = parts[1].toString();
        entry.synced = parts[10] == SyncedMark;
        records[parts[0].toString()] = entry;
    }
    return records;
}

// A record that cannot be written only costs a full copy next time. One written without
// waiting for the disk (`sync` None) may be lost or garbled by a power loss: then it is
// no record, or an older one whose identities the files no longer have. Only a record
// written to disk after its copies (NoteWorkingTablesWritten) marks them synced.
// Returns "" or the log line that tells the record was not written.
QString WriteRecords(const QString& snapshotDir, const Records& records, FileSync sync = FileSync::None)
{
    QString text;
    for (const auto& [target, entry] : records)
        text += target + u'\t' + entry.source + u'\t' + IdentityText(entry.sourceIdentity) + u'\t'
                + IdentityText(entry.copyIdentity) + u'\t' + (entry.synced ? SyncedMark : WrittenMark) + u'\n';
    QByteArray bytes = text.toUtf8();
    bytes += QByteArray(EndMark.data()) + RecordHash(bytes) + '\n';
    QString reason;
    if (ReplaceFile(SourcesFile(snapshotDir), bytes, &reason, sync))
        return {};
    return QStringLiteral("ВНИМАНИЕ! Не удалось записать файл %1 (%2). Следующее обновление скопирует и "
                          "преобразует таблицы заново.")
        .arg(SourcesFile(snapshotDir), reason);
}

void LogIfFailed(EventLog& log, const QString& line)
{
    if (!line.isEmpty())
        log.WriteLog(line);
}

// Timestamps of the last two seconds may be coarse ones that a write within the same
// tick leaves unchanged.
bool OldEnough(const FileIdentity& id)
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return id.modifiedNs < now - 2'000'000'000LL;
}

bool Keepable(const Copy& copy, const Records& records, const QString& snapshotDir)
{
    const auto found = records.find(copy.target);
    const FileIdentity sourceNow = IdentityOfFile(NativePath(copy.source));
    if (found == records.end() || sourceNow.size < 0)
        return false;
    const Recorded& entry = found->second;
    return entry.synced && entry.source == copy.source && entry.sourceIdentity == sourceNow && OldEnough(sourceNow)
           && IdentityOfFile(NativePath(Join(snapshotDir, copy.target))) == entry.copyIdentity;
}

// The balance table is about to be copied anew over the copy the recorded stock table was
// converted from: that table is kept aside (`earlier.stockTable`, also in `retired`) and
// the copy of its records into the new one begins now, beside the balance table's copy,
// in the layout of its template `stock`. Nothing when either cannot be had.
void BeginStockTable(const Copy& stock, const QString& snapshotDir, SnapshotCopy::Earlier& earlier,
                     std::vector<std::filesystem::path>& retired)
{
    const std::filesystem::path target = NativePath(Join(snapshotDir, stock.target));
    std::optional<std::filesystem::path> kept = RetireForLater(target, 0);
    if (!kept)
        return;
    earlier.stockTable = *kept;
    retired.push_back(*kept);
    try {
        const dbase::DbfTable layout = dbase::DbfTable::Open(NativePath(stock.source));
        std::vector<dbase::NewField> fields;
        for (const dbase::DbfField& field : layout.fields())
            fields.push_back({field.name, field.type, field.length, field.decimals});
        auto begun = std::make_shared<dbase::FromEarlierTable>(dbase::EarlierFiles{*kept, {}}, target,
                                                               std::move(fields), layout.codePage());
        if (begun->copying())
            earlier.begun = std::move(begun);
    } catch (const Error&) {
        // A template that cannot be read: the conversion says so, and begins its own copy.
    }
}

SnapshotCopy CopyTables(const QString& accountingDir, const QString& snapshotDir, const QString& templateDir,
                        const QDate& today, EventLog& log, UserMessages& messages, bool reuse,
                        const std::function<void(int done, int total)>& progress = {})
{
    SnapshotCopy result;
    if (const QString problem = AccountingDirProblem(accountingDir); !problem.isEmpty()) {
        log.WriteLog(problem);
        result.failure = problem;
        return result;
    }
    RemoveStaleCopies(NativePath(snapshotDir));
    const std::vector<Copy> copies = CopiesOf(accountingDir, templateDir, today, messages);
    Records records = reuse ? ReadRecords(snapshotDir) : Records();
    const Records before = records;
    bool allKept = reuse;
    // The working table of the balances as the record holds it, and the copy of the
    // balance table it was converted from: both synced and unchanged since.
    const auto synced = [&](const char* name) {
        const auto found = records.find(QString::fromLatin1(name));
        return found != records.end() && found->second.synced
               && IdentityOfFile(NativePath(Join(snapshotDir, QString::fromLatin1(name))))
                      == found->second.copyIdentity;
    };
    const bool earlierKnown =
        reuse && synced(TargetNames[BalanceIndex]) && Keepable(copies[StockTableIndex], records, snapshotDir);
    SnapshotCopy::Earlier earlier{NativePath(Join(snapshotDir, QString::fromLatin1(TargetNames[BalanceIndex]))), {}, {}};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Copy& copy = copies[i];
        // The working tables go together: one kept beside a fresh template of the other
        // would have the conversion add its rows to the kept ones.
        if (i == SourceCount && allKept)
            allKept = Keepable(copies[i], records, snapshotDir) && Keepable(copies[i + 1], records, snapshotDir);
        if (progress && i > 0)
            progress(int(i), int(copies.size()));
        if (reuse && (i < SourceCount ? Keepable(copy, records, snapshotDir) : allKept)) {
            result.tables.push_back({copy.target, true, i < SourceCount ? copy.source : QString()});
            continue;
        }
        allKept = false;
        const std::filesystem::path target = NativePath(Join(snapshotDir, copy.target));
        if (i == BalanceIndex && earlierKnown)
            BeginStockTable(copies[StockTableIndex], snapshotDir, earlier, result.retired);
        // The earlier balance copy and stock table are kept aside whatever their size: the
        // conversion may take the records that did not change from them.
        const bool earlierPart = earlierKnown && (i == BalanceIndex || i == StockTableIndex);
        std::optional<std::filesystem::path> retired;
        if (i != StockTableIndex || earlier.stockTable.empty())
            retired = earlierPart ? RetireForLater(target, 0) : RetireForLater(target);
        if (i == BalanceIndex)
            earlier.balance = retired.value_or(std::filesystem::path());
        else if (i == StockTableIndex && retired)
            earlier.stockTable = *retired;
        if (retired)
            result.retired.push_back(std::move(*retired));
        const CopyReport report = CopyFileConsistently(NativePath(copy.source), target);
        if (!report.ok()) {
            records.erase(copy.target);
            if (reuse)
                LogIfFailed(log, WriteRecords(snapshotDir, records));
            const QString line = FailureLine(copy, report, snapshotDir);
            log.WriteLog(line);
            // A copy the snapshot directory cannot take is the refresh's own message, the
            // template's too: the accounting directory is not at fault. Nor is it missing a
            // table when something else than a file stands in the table's place.
            struct stat source {};
            const bool notAFile = ::stat(NativeFileName(copy.source).constData(), &source) == 0
                                  && !S_ISREG(source.st_mode);
            if (report.failure == CopyFailure::Target || report.failure == CopyFailure::Changing || notAFile)
                result.failure = line;
            else if (copy.tellUser)
                messages.showMessage(line);
            return result;
        }
        // A fresh template is not yet a working table: kept only once a conversion has
        // written it and NoteWorkingTablesWritten recorded that.
        records[copy.target] = {copy.source, report.source, i < SourceCount ? report.copy : FileIdentity()};
        result.tables.push_back({copy.target, false, i < SourceCount ? copy.source : QString()});
    }
    // Without reuse nothing is recorded: whatever an earlier record says, the copies it
    // describes have been replaced, and it no longer matches them.
    if (reuse && !(records == before))
        LogIfFailed(log, WriteRecords(snapshotDir, records));
    result.copied = true;
    result.unchanged = allKept;
    if (earlierKnown && !allKept && !earlier.balance.empty() && !earlier.stockTable.empty())
        result.earlierStock = earlier;
    if (allKept)
        for (const char* name : WorkingTableNames)
            result.trustedTables << QString::fromLatin1(name).chopped(4);
    return result;
}

} // namespace

QString NamedAfterSources(const QString& text, const QString& snapshotDir, const std::vector<SnapshotTable>& tables)
{
    QString named = text;
    for (const SnapshotTable& table : tables) {
        const QString copy = Join(snapshotDir, table.target);
        if (!table.source.isEmpty() && named.contains(copy))
            named.replace(copy, table.source + QStringLiteral(" (копия ") + copy + u')');
    }
    return named;
}

QString SnapshotDirOf(const QString& programDir, int storeIndex)
{
    return Join(programDir, QStringLiteral("Temp") + QString::number(storeIndex + 1) + u'/');
}

QString PrepareSnapshotDir(const QString& wantedDir, const QString& programDir, EventLog& log)
{
    const QByteArray native = NativeFileName(wantedDir);
    struct stat info {};
    if ((::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)) || ::mkdir(native.constData(), 0777) == 0)
        return wantedDir;
    log.WriteLog(QStringLiteral("ОШИБКА! Немогу создать временную директорию! Копирую файлы в каталог программы!"));
    return programDir;
}

bool CopySourceTables(const QString& accountingDir, const QString& snapshotDir, const QString& templateDir,
                      const QDate& today, EventLog& log, UserMessages& messages, QString* failure)
{
    const SnapshotCopy copy = CopyTables(accountingDir, snapshotDir, templateDir, today, log, messages, false);
    RemoveRetired(copy.retired);
    if (failure)
        *failure = copy.failure;
    return copy.copied;
}

SnapshotCopy CopySourceTablesReusing(const QString& accountingDir, const QString& snapshotDir,
                                     const QString& templateDir, const QDate& today, EventLog& log,
                                     UserMessages& messages, const std::function<void(int done, int total)>& progress)
{
    return CopyTables(accountingDir, snapshotDir, templateDir, today, log, messages, true, progress);
}

QString NoteWorkingTablesWritten(const QString& snapshotDir)
{
    // Every copy and working table the record names goes to disk first, then the record
    // that says so: a power loss before the record is on disk leaves an older record (or
    // none), whose identities the new files do not have.
    Records records = ReadRecords(snapshotDir);
    std::vector<const char*> names;
    QStringList files;
    std::vector<std::filesystem::path> paths;
    for (const char* name : TargetNames) {
        if (records.count(QString::fromLatin1(name))) {
            names.push_back(name);
            files << Join(snapshotDir, QString::fromLatin1(name));
            paths.push_back(NativePath(files.back()));
        }
    }
    const std::vector<FileFlush> flushes = SyncFilesToDisk(paths);
    QString unsynced;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Recorded& entry = records[QString::fromLatin1(names[i])];
        const FileFlush& flush = flushes[i];
        const FileIdentity now = flush.opened ? IdentityOf(flush.status) : FileIdentity();
        if (IsWorkingTable(names[i]))
            entry.copyIdentity = now;
        entry.synced = flush.failure.isEmpty() && now == entry.copyIdentity;
        if (!flush.failure.isEmpty() && unsynced.isEmpty())
            unsynced = QStringLiteral("ВНИМАНИЕ! Не удалось сохранить на диске файл %1 (%2). Следующее обновление "
                                      "скопирует и преобразует таблицы заново.")
                           .arg(files[qsizetype(i)], flush.failure);
    }
    const QString unrecorded = WriteRecords(snapshotDir, records, FileSync::ToDisk);
    return unrecorded.isEmpty() ? unsynced : unrecorded;
}

QString ForgetWorkingTables(const QString& snapshotDir)
{
    Records records = ReadRecords(snapshotDir);
    bool noted = false;
    for (const char* name : WorkingTableNames)
        noted = records.erase(QString::fromLatin1(name)) > 0 || noted;
    return noted ? WriteRecords(snapshotDir, records) : QString();
}

std::vector<FileIdentity> SnapshotIdentities(const QString& snapshotDir)
{
    std::vector<FileIdentity> identities;
    for (const char* name : TargetNames)
        identities.push_back(IdentityOfFile(NativePath(Join(snapshotDir, QString::fromLatin1(name)))));
    return identities;
}

} // namespace tallomir
