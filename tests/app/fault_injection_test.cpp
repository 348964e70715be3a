// Every write path of the program on a failing disk, in the manner of SQLite's I/O-error
// tests: the N-th write, fsync, close, rename or link of the path's files fails with
// ENOSPC, EIO, EDQUOT or EFBIG, for N = 1 up to the last call the path makes. After each
// failure the file is byte for byte what it was or completely the new one, a failure is
// told in words that name the file and the cause, nothing of ours is left beside it, and
// the next run, with the disk well again, does the whole job.
//
// Small fixtures get a failure at every call; the big ones at calls spread over the
// whole run. Each path prints how many calls it makes and how many failures it took.

#include "support/FaultInjection.h"
#include "app/support/SampleTask.h"
#include "stocklist/support/PassChain.h"
#include "workbook/WorkbookTestSupport.h"

#include "DemoTree.h"
#include "app/StockExport.h"
#include "app/StockRefresh.h"
#include "common/EventLog.h"
#include "common/SystemErrorText.h"
#include "config/Configuration.h"
#include "source/SourceSnapshot.h"
#include "source/WorkingTables.h"
#include "stocklist/PreviousList.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <chrono>
#include <cstdio>
#include <map>
#include <zip.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const int Errors[] = {ENOSPC, EIO, EDQUOT, EFBIG};

struct Outcome {
    bool ok = false;
    QString message;   // what the user was told of a failure
};

// One write path: how its files are put back as they were before every run, the run,
// and what must hold afterwards ("" when all is well).
struct WritePath {
    std::string name;
    FaultPlan plan;   // which calls count; failAt and error are set for each run
    std::function<void()> reset;
    std::function<Outcome()> run;
    // After a run with the given errno injected (0: none): what is wrong, "" when nothing.
    std::function<std::string(const Outcome&, int error)> check;
    // A failure at every step-th call (and the last one); with a step above 1 (a big
    // fixture) each of those calls fails with one of the errors in turn, not with each.
    int step = 1;
};

std::string Text(const QString& text) { return text.toStdString(); }

// A message that says which file and why.
std::string NamesFileAndCause(const Outcome& run, const QStringList& names, int error)
{
    if (run.ok)
        return {};
    if (!run.message.contains(SystemErrorText(error)))
        return "the message does not give the cause \"" + Text(SystemErrorText(error)) + "\": " + Text(run.message);
    for (const QString& name : names)
        if (run.message.contains(name))
            return {};
    return "the message names none of " + Text(names.join(u", ")) + ": " + Text(run.message);
}

struct Injected {
    int calls = 0;
    int failures = 0;
};

Injected InjectEveryCall(const WritePath& path)
{
    Injected report;
    path.reset();
    {
        FaultPlan counting = path.plan;
        counting.failAt = 0;
        FaultInjection injection(counting);
        const Outcome run = path.run();
        report.calls = injection.calls();
        EXPECT_TRUE(run.ok) << path.name << ": the run without failures failed: " << Text(run.message);
    }
    EXPECT_GT(report.calls, 0) << path.name << ": no call was seen";
    std::vector<int> points;
    for (int n = 1; n <= report.calls; n += path.step)
        points.push_back(n);
    if (points.empty() || points.back() != report.calls)
        points.push_back(report.calls);
    for (std::size_t point = 0; point < points.size(); ++point) {
        const int n = points[point];
        std::vector<int> errors(std::begin(Errors), std::end(Errors));
        if (path.step > 1)
            errors = {Errors[point % std::size(Errors)]};
        for (const int error : errors) {
            path.reset();
            FaultPlan plan = path.plan;
            plan.failAt = n;
            plan.error = error;
            Outcome run;
            std::string call;
            {
                FaultInjection injection(plan);
                run = path.run();
                call = injection.firedCall();
                EXPECT_TRUE(injection.fired()) << path.name << ": call " << n << " never came";
            }
            ++report.failures;
            const std::string at = path.name + ", " + call + " failing with " + std::strerror(error) + ": ";
            if (const std::string wrong = path.check(run, error); !wrong.empty())
                ADD_FAILURE() << at << wrong;
            const Outcome next = path.run();
            EXPECT_TRUE(next.ok) << at << "the next run failed: " << Text(next.message);
            if (const std::string wrong = path.check(next, 0); !wrong.empty())
                ADD_FAILURE() << at << "after the next run: " << wrong;
        }
    }
    std::printf("[ faults   ] %s: %d calls, %d failures injected\n", path.name.c_str(), report.calls,
                report.failures);
    return report;
}

std::string Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath().toStdString();
}

// Every part of a workbook, uncompressed; empty when it is no zip.
std::map<std::string, std::string> PartsOf(const QString& path)
{
    std::map<std::string, std::string> parts;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const bool read = file && zip_fread(file, content.data(), st.size) == zip_int64_t(st.size);
        if (file)
            zip_fclose(file);
        if (!read) {
            zip_discard(archive);
            return {};
        }
        parts[st.name] = std::move(content);
    }
    zip_discard(archive);
    return parts;
}

// A part's text, read in its encoding: UTF-16 by its mark or its first characters, else UTF-8.
QString TextOf(const std::string& part)
{
    const QByteArray bytes = QByteArray::fromStdString(part);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArrayView("<\0?\0", 4)))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArrayView("\0<\0?", 4)))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes);
    return QString::fromUtf8(bytes);
}

bool InUtf16(const std::string& part)
{
    return part.rfind("\xFF\xFE", 0) == 0 || part.rfind("\xFE\xFF", 0) == 0
           || part.rfind(std::string("<\0?\0", 4), 0) == 0 || part.rfind(std::string("\0<\0?", 4), 0) == 0;
}

// The worksheets whose view is selected.
std::vector<std::string> SelectedSheets(const std::map<std::string, std::string>& parts)
{
    static const QRegularExpression flag(QStringLiteral("<(\\w+:)?sheetView\\s[^>]*tabSelected\\s*=\\s*[\"'](1|true)[\"']"));
    std::vector<std::string> selected;
    for (const auto& [name, text] : parts)
        if (name.rfind("xl/worksheets/", 0) == 0 && TextOf(text).contains(flag))
            selected.push_back(name);
    return selected;
}

// A part whose declaration names another width than its bytes have; "" when none does.
std::string DeclarationAgainstBytes(const std::map<std::string, std::string>& parts)
{
    static const QRegularExpression declared(QStringLiteral("^\\x{FEFF}?<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)"));
    for (const auto& [name, text] : parts) {
        const QRegularExpressionMatch match = declared.match(TextOf(text));
        if (match.hasMatch() && match.captured(1).startsWith(u"utf-16", Qt::CaseInsensitive) != InUtf16(text))
            return name + " declares " + Text(match.captured(1)) + (InUtf16(text) ? " in UTF-16" : " in 8 bits");
    }
    return {};
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void EmptyFolder(const QString& folder)
{
    for (const QString& name : Entries(folder))
        QFile::remove(folder + u'/' + name);
}

std::map<QString, QByteArray> FolderBytes(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : Entries(folder))
        files[name] = FileBytes(folder + u'/' + name);
    return files;
}

void PutFolderBack(const QString& folder, const std::map<QString, QByteArray>& files)
{
    EmptyFolder(folder);
    for (const auto& [name, bytes] : files)
        WriteBytes(folder + u'/' + name, bytes);
}

class WritePaths : public ::testing::Test {
protected:
    explicit WritePaths(TinyTree tree = SampleTree()) : tree_(std::move(tree)), chain(tree_) {}

    void SetUp() override
    {
        FillSampleTask(tasks, chain.accountingDir);
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Sources and templates old enough to be kept from the next run on: every run after it
    // keeps the working tables (or converts again after a failure, before the next counted
    // run), so each makes the same calls on the snapshot folder, which a conversion's
    // record flushes.
    void AgeSourcesAndTemplates()
    {
        QStringList old;
        for (QDirIterator it(chain.accountingDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            old << it.next();
        old << chain.programDir + QLatin1StringView(StockTemplateName)
            << chain.programDir + QLatin1StringView(UnitTemplateName);
        for (const QString& file : old) {
            QFile source(file);
            ASSERT_TRUE(source.open(QIODevice::ReadWrite));
            ASSERT_TRUE(source.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
    }

    RefreshContext context()
    {
        return RefreshContext{chain.programDir, chain.programDir, tasks, chain.log, chain.messages,
                              chain.session, [] { return TreeMonth; }};
    }

    Outcome exportTo(const QString& file, OutputFormat format = OutputFormat::Workbook)
    {
        StockExport exporter(context());
        if (!exporter.prepare(0))
            return {false, chain.messages.said.value(0)};
        const ExportResult result =
            exporter.run(OutputTarget::File(format, file, ListView{ViewMode::Extended, true, true}));
        return {result.done, result.message};
    }

    // An export of the list as shown into `list`, which holds an older list before every
    // run. `isWhole` tells a finished file of the format from anything less.
    WritePath listPath(std::string name, OutputFormat format, std::function<bool(const QByteArray&)> isWhole)
    {
        const QByteArray before("an older list\r\n");
        const auto reset = [this, before] {
            EmptyFolder(folder);
            WriteBytes(list, before);
        };
        reset();
        const Outcome reference = exportTo(list, format);
        EXPECT_TRUE(reference.ok) << Text(reference.message);
        const QByteArray expected = FileBytes(list);
        EXPECT_TRUE(isWhole(expected)) << name;
        WritePath path;
        path.name = std::move(name);
        path.plan.counts = InFolder(Canonical(folder));
        path.reset = reset;
        path.run = [this, format] { return exportTo(list, format); };
        path.check = [this, before, expected, isWhole](const Outcome& run, int error) -> std::string {
            const QByteArray now = FileBytes(list);
            // A PDF says when it was made: a minute later, its digits and size may differ a little.
            const bool isNew = isWhole(now) && std::abs(now.size() - expected.size()) * 100 <= expected.size();
            if (run.ok && !isNew)
                return "told done, and the file is not the new one";
            if (!isNew && now != before)
                return "the file is neither the old one nor the new one";
            if (Entries(folder) != QStringList{QFileInfo(list).fileName()})
                return "left beside the file: " + Text(Entries(folder).join(u' '));
            return NamesFileAndCause(run, {list}, error);
        };
        return path;
    }

    // An export into a new workbook shown to the user, saved beside the snapshot.
    Outcome exportShown(QString* shown)
    {
        StockExport exporter(context());
        if (!exporter.prepare(0))
            return {false, chain.messages.said.value(0)};
        ExportHooks hooks;
        hooks.openWorkbook = [shown](const QString& path) {
            *shown = path;
            return true;
        };
        const ExportResult result = exporter.run(OutputTarget::Shown(OutputFormat::Workbook), hooks);
        return {result.done, result.message};
    }

    // An export into `file`, which holds `before` (nothing when null) before every run.
    WritePath workbookPath(std::string name, const QByteArray& before, int linkError, int step = 1)
    {
        const auto reset = [this, before] {
            EmptyFolder(folder);
            if (!before.isNull())
                WriteBytes(file, before);
        };
        reset();
        const std::map<std::string, std::string> old = PartsOf(file);
        const Outcome reference = exportTo(file);
        EXPECT_TRUE(reference.ok) << Text(reference.message);
        const std::map<std::string, std::string> expected = PartsOf(file);
        EXPECT_FALSE(expected.empty());
        // The new workbook, which every run below must leave whole or not at all: the
        // export's sheet alone selected, the old sheets' flags changed in their parts,
        // every part's declaration true to its bytes.
        const std::vector<std::string> selected = SelectedSheets(expected);
        EXPECT_TRUE(selected.size() == 1 && !old.count(selected.front()))
            << name << ": the selected sheets are " << ::testing::PrintToString(selected);
        EXPECT_EQ(DeclarationAgainstBytes(expected), "") << name;
        WritePath path;
        path.name = std::move(name);
        path.plan.counts = InFolder(Canonical(folder));
        path.plan.linkError = linkError;
        path.reset = reset;
        path.run = [this] { return exportTo(file); };
        path.step = step;
        path.check = [this, before, expected](const Outcome& run, int error) -> std::string {
            const bool isNew = PartsOf(file) == expected;
            const bool isOld = before.isNull() ? !QFile::exists(file) : FileBytes(file) == before;
            if (run.ok && !isNew)
                return "told done, and the workbook is not the new one";
            if (!isNew && !isOld)
                return "the workbook is neither the old one nor the new one";
            if (Entries(folder) != (QFile::exists(file) ? QStringList{QFileInfo(file).fileName()} : QStringList{}))
                return "left beside the workbook: " + Text(Entries(folder).join(u' '));
            return NamesFileAndCause(run, {file}, error);
        };
        return path;
    }

    // A refresh whose files in the snapshot directory named `names` are the path's: before
    // every run the directory holds what an earlier refresh of older balances left.
    // `whole` says whether a file of the path holds a version a run may leave: the old one,
    // the new one, or one the run writes on its way (a working table's empty template).
    using Whole = std::function<bool(const QString& file, const QByteArray& now, const QByteArray& before,
                                     const QByteArray& after)>;
    WritePath snapshotPath(std::string name, const QStringList& names, Whole whole, int step = 1)
    {
        const QString snapshot = SnapshotDirOf(chain.programDir, 0);
        const auto refresh = [this] {
            const RefreshResult result =
                StockRefresh(context()).RefreshBtnClick(RefreshRequest{0, true, ViewMode::Simple, false});
            RemoveRetired(result.retiredCopies);   // as the window does once the list is shown
            return std::make_pair(Outcome{result.done(), result.message}, result.rows);
        };
        EXPECT_TRUE(refresh().first.ok);
        const std::map<QString, QByteArray> before = FolderBytes(snapshot);
        // The balances change: every copy, working table and record is written anew.
        TinyTree changed = tree_;
        for (StockRow& row : changed.rows)
            row.kolvs += 1;
        EXPECT_TRUE(WriteTinyTreeWrittenAt(chain.accountingDir, changed, TreeMonth,
                                           QDateTime::currentDateTime().addSecs(-60)));
        const auto [reference, rows] = refresh();
        EXPECT_TRUE(reference.ok) << Text(reference.message);
        const std::map<QString, QByteArray> after = FolderBytes(snapshot);

        auto counted = std::make_shared<std::vector<std::function<bool(std::string_view)>>>();
        for (const QString& file : names)
            counted->push_back(FileAndItsTemporaries(Canonical(snapshot) + '/' + file.toStdString()));
        WritePath path;
        path.name = std::move(name);
        path.plan.counts = [counted](std::string_view file) {
            for (const auto& counts : *counted)
                if (counts(file))
                    return true;
            return false;
        };
        path.reset = [snapshot, before] { PutFolderBack(snapshot, before); };
        path.step = step;
        auto lastRows = std::make_shared<std::vector<StockGridModel::Row>>();
        path.run = [this, refresh, lastRows] {
            chain.log.clear();
            auto [run, rows] = refresh();
            *lastRows = std::move(rows);
            return run;
        };
        path.check = [=, this](const Outcome& run, int error) -> std::string {
            if (run.ok && *lastRows != rows)
                return "told done, and the list is not the new one";
            for (const QString& file : names) {
                if (!whole(file, FileBytes(snapshot + file), before.at(file), after.at(file)))
                    return Text(file) + " is neither its old nor its new self";
            }
            for (const QString& entry : Entries(snapshot))
                if (!before.count(entry))
                    return "left in the snapshot directory: " + Text(entry);
            QStringList named = names;
            for (const QString& file : names)
                named << snapshot + file;
            named << snapshot;
            if (run.ok && error != 0 && names.contains(QLatin1StringView(SnapshotSourcesFileName))) {
                // The record is no part of the list: its loss is written to the log.
                Outcome logged{false, chain.log.lines().join(u'\n')};
                return NamesFileAndCause(logged, named, error);
            }
            return NamesFileAndCause(run, named, error);
        };
        return path;
    }

    TinyTree tree_;
    PassChain chain;
    TaskTable tasks;
    QString folder = chain.temp.path() + QStringLiteral("/книги");
    QString file = folder + QStringLiteral("/остатки.xlsx");
    QString list = folder + QStringLiteral("/остатки.list");
};

TEST_F(WritePaths, ANewWorkbook)
{
    InjectEveryCall(workbookPath("workbook, new", QByteArray(), 0));
}

TEST_F(WritePaths, AWorkbookExtendedWithALinkAsItsBackup)
{
    RunScript(QStringLiteral("make_workbook.py"), {file});
    InjectEveryCall(workbookPath("workbook, extended, hard-link backup", FileBytes(file), 0));
}

TEST_F(WritePaths, AWorkbookExtendedWithACopyAsItsBackup)
{
    RunScript(QStringLiteral("make_workbook.py"), {file});
    // A file system without hard links (FAT, many SMB mounts): every link fails.
    InjectEveryCall(workbookPath("workbook, extended, copy backup", FileBytes(file), EPERM));
}

// Parts another writer stored in UTF-16: the workbook's own is written back in UTF-8, the
// selected sheet's keeps its encoding and loses its flag.
TEST_F(WritePaths, AWorkbookInUtf16ExtendedWithALinkAsItsBackup)
{
    const QString made = chain.temp.path() + QStringLiteral("/made.xlsx");
    RunScript(QStringLiteral("make_workbook.py"), {made});
    RunScript(QStringLiteral("recode_parts.py"), {made, file, QStringLiteral("utf-16-le-bom"),
                                                  QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/worksheets/sheet2.xml")});
    ASSERT_EQ(SelectedSheets(PartsOf(file)), std::vector<std::string>{"xl/worksheets/sheet2.xml"});
    ASSERT_TRUE(InUtf16(PartsOf(file).at("xl/worksheets/sheet2.xml")));
    InjectEveryCall(workbookPath("workbook in UTF-16, extended, hard-link backup", FileBytes(file), 0));
}

TEST_F(WritePaths, ABigWorkbookExtendedWithACopyAsItsBackup)
{
    // Thirty sheets of a big store's list: several megabytes, written in many pieces.
    {
        Workbook book = Workbook::createNew();
        for (int day = 1; day <= 30; ++day)
            FillExportSheet(book.addFirstSheet(QStringLiteral("%1.02.2024").arg(day, 2, 10, QLatin1Char('0'))), 6, 6,
                            40);
        book.saveAs(file);
    }
    const QByteArray before = FileBytes(file);
    EXPECT_GT(before.size(), 1 << 20);
    InjectEveryCall(workbookPath("workbook, big, copy backup (sampled)", before, EPERM, 3));
}

// The shown workbook takes a name of its own beside the snapshot: after a failure no part
// of it is there (only the whole one, when just the folder's flush after the rename
// failed), it is not opened, and the user is told which file and why.
TEST_F(WritePaths, AWorkbookShownToTheUser)
{
    const QString snapshot = SnapshotDirOf(chain.programDir, 0);
    AgeSourcesAndTemplates();
    QString shown;
    ASSERT_TRUE(exportShown(&shown).ok);
    ASSERT_FALSE(shown.isEmpty());
    const std::map<std::string, std::string> expected = PartsOf(shown);
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(QFile::remove(shown));
    const QStringList before = Entries(snapshot);
    // What the runs added to the snapshot directory.
    const auto added = [snapshot, before] {
        QStringList entries = Entries(snapshot);
        for (const QString& entry : before)
            entries.removeOne(entry);
        return entries;
    };
    auto opened = std::make_shared<QString>();

    WritePath path;
    path.name = "workbook, shown";
    path.plan.counts = FileAndItsTemporaries(Canonical(snapshot) + '/' + QFileInfo(shown).fileName().toStdString());
    path.reset = [snapshot, added, opened] {
        for (const QString& entry : added())
            QFile::remove(snapshot + entry);
        opened->clear();
    };
    path.run = [this, opened] { return exportShown(opened.get()); };
    path.check = [=](const Outcome& run, int error) -> std::string {
        if (run.ok && !added().contains(QFileInfo(*opened).fileName()))
            return "told done, and no new workbook was opened: " + Text(*opened);
        if (!run.ok && !opened->isEmpty())
            return "a failed export opened " + Text(*opened);
        for (const QString& entry : added())
            if (entry.startsWith(u'.') || PartsOf(snapshot + entry) != expected)
                return "left in the snapshot directory: " + Text(entry);
        return NamesFileAndCause(run, {shown}, error);
    };
    InjectEveryCall(path);
    path.reset();
}

TEST_F(WritePaths, ACsvFile)
{
    InjectEveryCall(listPath("CSV", OutputFormat::Csv, [](const QByteArray& bytes) {
        return bytes.startsWith("\xEF\xBB\xBF") && bytes.endsWith("\r\n") && bytes.count("\r\n") > 3;
    }));
}

TEST_F(WritePaths, APdfFile)
{
    // The PDF's time makes each file its own; its ends are the same, its size nearly.
    InjectEveryCall(listPath("PDF", OutputFormat::Pdf, [](const QByteArray& bytes) {
        return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
    }));
}

TEST_F(WritePaths, TheConfiguration)
{
    const QString dir = chain.temp.path() + QStringLiteral("/настройки/");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString cfg = dir + QLatin1StringView(ConfigFileName);
    ViewSettings settings;
    SaveConfiguration(dir, tasks, settings);
    const QByteArray before = FileBytes(cfg);
    TaskTable changed;
    changed.setRows(3);
    for (int row = 1; row <= 2; ++row)
        for (int column = TaskTable::ColName; column <= TaskTable::ColHiddenGroups; ++column)
            changed.setCell(column, row, QStringLiteral("значение %1.%2").arg(row).arg(column));
    SaveConfiguration(dir, changed, settings);
    const QByteArray after = FileBytes(cfg);

    WritePath path;
    path.name = "tallomir.cfg";
    path.plan.counts = FileAndItsTemporaries(Canonical(cfg));
    path.reset = [&] { WriteBytes(cfg, before); };
    path.run = [&] {
        try {
            SaveConfiguration(dir, changed, settings);
            return Outcome{true, {}};
        } catch (const Error& error) {
            return Outcome{false, error.text()};
        }
    };
    path.check = [&](const Outcome& run, int error) -> std::string {
        const QByteArray now = FileBytes(cfg);
        if (run.ok && now != after)
            return "told saved, and the file is not the new one";
        if (now != before && now != after)
            return "the file is neither the old one nor the new one";
        if (Entries(dir) != QStringList{QLatin1StringView(ConfigFileName)})
            return "left beside it: " + Text(Entries(dir).join(u' '));
        if (!run.ok && run.message.contains(QStringLiteral("Прежний файл остался")) && now != before)
            return "told the old file stayed, and it is the new one";
        return NamesFileAndCause(run, {cfg}, error);
    };
    InjectEveryCall(path);
}

TEST_F(WritePaths, TheEventLog)
{
    const QString dir = chain.temp.path() + QStringLiteral("/журнал/");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString logFile = dir + QLatin1StringView(LogFileName);
    const auto clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 30)); };
    {
        EventLog earlier(logFile, clock);
        for (int line = 1; line <= 20; ++line)
            earlier.WriteLog(QStringLiteral("Строка прошлого сеанса %1").arg(line));
    }
    const QByteArray before = FileBytes(logFile);
    const QString line = QStringLiteral("ВНИМАНИЕ! Данные за 03.24 в файле отсутствуют");
    {
        EventLog probe(dir + QStringLiteral("probe.log"), clock);
        probe.WriteLog(line);
    }
    const QByteArray after = FileBytes(dir + QStringLiteral("probe.log"));
    QFile::remove(dir + QStringLiteral("probe.log"));

    WritePath path;
    path.name = "tallomir.log";
    path.plan.counts = FileAndItsTemporaries(Canonical(logFile));
    path.reset = [&] { WriteBytes(logFile, before); };
    path.run = [&] {
        Outcome run{true, {}};
        EventLog log(logFile, clock, [&](const QString& text) { run = Outcome{false, text}; });
        log.WriteLog(line);
        return run;
    };
    path.check = [&](const Outcome& run, int error) -> std::string {
        const QByteArray now = FileBytes(logFile);
        if (run.ok && now != after)
            return "no failure told, and the log is not the new one";
        if (now != before && now != after)
            return now.isEmpty() ? "the log is empty" : "the log is neither the old one nor the new one";
        if (Entries(dir) != QStringList{QLatin1StringView(LogFileName)})
            return "left beside it: " + Text(Entries(dir).join(u' '));
        return NamesFileAndCause(run, {logFile}, error);
    };
    InjectEveryCall(path);
}

bool OldOrNew(const QString&, const QByteArray& now, const QByteArray& before, const QByteArray& after)
{
    return now == before || now == after;
}

TEST_F(WritePaths, TheSnapshotCopies)
{
    InjectEveryCall(snapshotPath("snapshot copies",
                                 {QStringLiteral("ost.dbf"), QStringLiteral("sc_pdr.dbf"), QStringLiteral("mc_gr.dbf"),
                                  QStringLiteral("mc_pgr.dbf"), QStringLiteral("ck_nspr.dbf")},
                                 OldOrNew));
}

TEST_F(WritePaths, TheWorkingTables)
{
    // Copied from its template, then filled: the empty template is a version of its own.
    const QByteArray stockTemplate = FileBytes(chain.programDir + QLatin1StringView(StockTemplateName));
    const QByteArray unitTemplate = FileBytes(chain.programDir + QLatin1StringView(UnitTemplateName));
    InjectEveryCall(snapshotPath("working tables", {QStringLiteral("alx_ost.dbf"), QStringLiteral("alx_edizm.dbf")},
                                 [&](const QString& file, const QByteArray& now, const QByteArray& before,
                                     const QByteArray& after) {
                                     return OldOrNew(file, now, before, after)
                                            || now == (file.startsWith(u"alx_ost") ? stockTemplate : unitTemplate);
                                 }));
}

TEST_F(WritePaths, TheSnapshotsRecords)
{
    // Device and inode numbers of fresh copies differ from run to run: whole records are
    // lines of eleven fields, every one ended, and the line with the hash of them.
    InjectEveryCall(snapshotPath("snapshot records", {QLatin1StringView(SnapshotSourcesFileName)},
                                 [](const QString&, const QByteArray& now, const QByteArray& before, const QByteArray&) {
                                     if (now == before)
                                         return true;
                                     const qsizetype end = now.lastIndexOf("end\t");
                                     if (end < 0 || !now.endsWith('\n'))
                                         return false;
                                     const QByteArray lines = now.left(end);
                                     if (now.sliced(end) != "end\t" + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\n')
                                         return false;
                                     for (const QByteArray& line : lines.chopped(1).split('\n'))
                                         if (line.count('\t') != 10)
                                             return false;
                                     return true;
                                 }));
}

// The record of the list the next refresh compares with: after a failure it is the old
// record or the new one, whole, never a mixture that would mark the wrong rows; the list
// and its changes are shown all the same, and the failure is told (in the log) with the
// file and the cause.
TEST_F(WritePaths, TheRecordOfTheListForTheNextComparison)
{
    const QString snapshot = SnapshotDirOf(chain.programDir, 0);
    const QString record = snapshot + PreviousListFileName(ViewMode::Simple);
    auto last = std::make_shared<RefreshResult>();
    const auto refresh = [this, last] {
        RefreshRequest request{0, true, ViewMode::Simple, false};
        request.recordChanges = true;
        *last = StockRefresh(context()).RefreshBtnClick(request);
        RemoveRetired(last->retiredCopies);
        const bool recorded = last->done() && last->changesFailure.isEmpty();
        return Outcome{recorded, last->done() ? last->changesFailure : last->message};
    };
    ASSERT_TRUE(refresh().ok);
    const QByteArray before = FileBytes(record);
    TinyTree changed = tree_;
    for (StockRow& row : changed.rows)
        row.kolvs += 1;
    ASSERT_TRUE(WriteTinyTreeWrittenAt(chain.accountingDir, changed, TreeMonth, QDateTime::currentDateTime().addSecs(-60)));
    AgeSourcesAndTemplates();
    ASSERT_TRUE(refresh().ok);
    const int changes = last->changes.count();
    EXPECT_GT(changes, 3);
    const std::optional<BalanceList> expected = DecodePreviousList(FileBytes(record));
    ASSERT_TRUE(expected);

    WritePath path;
    path.name = "record of the list for the next comparison";
    path.plan.counts = FileAndItsTemporaries(Canonical(snapshot) + '/' + QFileInfo(record).fileName().toStdString());
    path.reset = [record, before] { WriteBytes(record, before); };
    path.run = [this, refresh] {
        chain.log.clear();
        return refresh();
    };
    path.check = [=, this](const Outcome& run, int error) -> std::string {
        const QByteArray now = FileBytes(record);
        const std::optional<BalanceList> read = DecodePreviousList(now);
        const bool isOld = now == before;
        const bool isNew = !isOld && read && read->items == expected->items;
        if (run.ok && !isNew)
            return "told done, and the record is not the new one";
        if (!isOld && !isNew)
            return "the record is neither the old one nor the new one";
        if (!last->done() || last->changes.count() != changes)
            return "the list and its changes were not shown as without a failure";
        for (const QString& entry : Entries(snapshot))
            if (entry.startsWith(QStringLiteral(".previous")))
                return "left in the snapshot directory: " + Text(entry);
        if (!run.ok && !chain.log.lines().join(u'\n').contains(run.message))
            return "the failure is not in the log: " + Text(run.message);
        return NamesFileAndCause(run, {record}, error);
    };
    InjectEveryCall(path);
}

// A store of twenty thousand items: the copies are big enough to be kept aside for later
// freeing (a link each), and the working table is written in many pieces.
TinyTree BigTree()
{
    TinyTree tree = SampleTree();
    const std::vector<StockRow> sample = tree.rows;
    tree.rows.clear();
    for (int copy = 0; copy < 2000; ++copy)
        for (StockRow row : sample) {
            row.in += QString::number(copy);
            row.name += QString::number(copy);
            tree.rows.push_back(row);
        }
    return tree;
}

class BigWritePaths : public WritePaths {
protected:
    BigWritePaths() : WritePaths(BigTree()) {}
};

TEST_F(BigWritePaths, TheSnapshotCopiesAndWorkingTablesOfABigStore)
{
    const QByteArray stockTemplate = FileBytes(chain.programDir + QLatin1StringView(StockTemplateName));
    const QByteArray unitTemplate = FileBytes(chain.programDir + QLatin1StringView(UnitTemplateName));
    InjectEveryCall(snapshotPath("snapshot copies and working tables, big store (sampled)",
                                 {QStringLiteral("ost.dbf"), QStringLiteral("ck_nspr.dbf"), QStringLiteral("alx_ost.dbf"),
                                  QStringLiteral("alx_edizm.dbf")},
                                 [&](const QString& file, const QByteArray& now, const QByteArray& before,
                                     const QByteArray& after) {
                                     return OldOrNew(file, now, before, after)
                                            || now == (file.startsWith(u"alx_ost") ? stockTemplate : unitTemplate);
                                 },
                                 3));
}

} // namespace
