/*
 * Exercises the copying of seven tables into a task's snapshot directory: five come from the
 * accounting tree and two are templates from the program directory. A typical test arranges files
 * in a temporary tree, runs the copy with a fixed date, then compares the snapshot's files, the
 * messages shown to the user and the log lines. Which of those two channels receives a text is
 * part of what is checked. Two parameterised suites cover the choice of month and a failure at
 * different tables; later tests cover the replacing of a single file and the making of snapshot
 * directories.
 */
#include "common/EventLog.h"
#include "common/UserMessages.h"
#include "source/FileCopy.h"
#include "source/SourceSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include "source/QtPrinting.h"
#include "SnapshotFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

QByteArray Bytes(int size, char fill) { return QByteArray(size, fill); }

// Every file below `dir` with its content hash and last-write time.
QStringList Fingerprint(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        // The time goes in down to the nanosecond, so a file rewritten with the same bytes still
        // changes its entry.
        out.append(QDir(dir).relativeFilePath(path) + u' '
                   + QString::fromLatin1(QCryptographicHash::hash(Read(path), QCryptographicHash::Sha256).toHex())
                   + u' ' + QString::number(st.st_mtim.tv_sec) + u'.' + QString::number(st.st_mtim.tv_nsec));
    }
    // QDirIterator promises no order, so two listings of the same tree compare equal only once
    // sorted.
    out.sort();
    return out;
}

// Fixture that adds a log and a message recorder to the temporary tree. The date is passed in by
// each test, so the month chosen never depends on the clock.
class Snapshot : public SnapshotTree {
protected:
    bool copy(const QDate& today)
    {
        return CopySourceTables(accounting, snapshot, program, today, log, messages);
    }

    // The base class is constructed before this member, so `root` already exists when the log path
    // is built from it.
    EventLog log{root.filePath(u"tallomir.log"_s)};
    RecordedMessages messages;
};

// The reason that ends a logged copy failure when the source file does not exist.
const QString Missing = u" Причина: нет такого файла или каталога."_s;
// Common ending of the month warnings; the part before it names the wanted month and the one used
// instead.
const QString Tail = u"! Для исправления данной ситуации необходимо, в ФинЭко, осуществить переход на текущий месяц!"_s;

TEST_F(Snapshot, CopiesTheSevenFilesOfTheCurrentMonth)
{
    // 2048 bytes is the smallest size the month cases below accept for a current month. The
    // February file is larger and has another fill byte, so picking by size or by the wrong month
    // would show in ost.dbf.
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(2048, 'c'));
    Write(accounting + u"dbf_ck/ost_0226.dbf"_s, Bytes(4000, 'p'));
    const QStringList before = Fingerprint(accounting);

    ASSERT_TRUE(copy(QDate(2026, 3, 15)));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), Bytes(2048, 'c'));
    EXPECT_EQ(Read(snapshot + u"sc_pdr.dbf"_s), "table dbf_s/sc_pdr.dbf");
    EXPECT_EQ(Read(snapshot + u"mc_gr.dbf"_s), "table dbf_s/mc_gr.dbf");
    EXPECT_EQ(Read(snapshot + u"mc_pgr.dbf"_s), "table dbf_s/mc_pgr.dbf");
    EXPECT_EQ(Read(snapshot + u"ck_nspr.dbf"_s), "table dbf_ck/ck_nspr.dbf");
    // The two templates change extension on the way: alx_ost.alx and alx_edizm.alx in the program
    // directory become .dbf files here.
    EXPECT_EQ(Read(snapshot + u"alx_ost.dbf"_s), "stock template");
    EXPECT_EQ(Read(snapshot + u"alx_edizm.dbf"_s), "unit template");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also
    // raise the count above seven.
    EXPECT_EQ(QDir(snapshot).entryList(QDir::Files | QDir::Hidden).size(), 7) << "no temporary file is left";
    EXPECT_EQ(Fingerprint(accounting), before) << "the accounting directory is only read";
}

// One date with the state of its month's file. Names are month then two-digit year, so March 2026
// is ost_0326.dbf. Size 0 means the file is absent, which gives a different warning from a file
// that is present but too short.
struct MonthCase {
    QDate today;
    QString current;       // the month's file, created with `currentSize` bytes unless 0
    int currentSize;
    QString used;          // the file that must become ost.dbf
    QString warning;       // "" when none
};

// GoogleTest finds this overload by argument type and uses it to print the parameter, so a failing
// case shows its date instead of raw bytes.
void PrintTo(const MonthCase& c, std::ostream* os) { *os << c.today.toString(Qt::ISODate).toStdString(); }

class MonthChoice : public Snapshot, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(MonthChoice, FallsBackOneMonthWithAWarning)
{
    const MonthCase& c = GetParam();
    if (c.currentSize > 0)
        Write(accounting + u"dbf_ck/"_s + c.current, Bytes(c.currentSize, 'c'));
    // The previous month's file is written only where the fallback is expected. It holds just 14
    // bytes, so these cases also show that the 2048-byte minimum applies to the current month and
    // not to the fallback.
    if (c.used != c.current)
        Write(accounting + u"dbf_ck/"_s + c.used, "previous month");

    // Falling back is still a success: the caller gets true and the user gets the warning.
    ASSERT_TRUE(copy(c.today));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), c.used == c.current ? Bytes(c.currentSize, 'c') : "previous month");
    EXPECT_EQ(messages.shown, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    EXPECT_TRUE(log.lines().isEmpty()) << "month warnings are not logged";
}

// The first two rows sit on either side of the size limit: 2048 bytes is used, 2047 falls back.
// The January rows step into December of the year before, with the year kept to two digits: 0104
// gives 1203, 0110 gives 1209, and 0100 wraps to 1299. October to 09 checks that the month keeps
// its leading zero.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthChoice,
    ::testing::Values(
        MonthCase{QDate(2026, 3, 15), u"ost_0326.dbf"_s, 2048, u"ost_0326.dbf"_s, QString()},
        MonthCase{QDate(2026, 3, 15), u"ost_0326.dbf"_s, 2047, u"ost_0226.dbf"_s,
                  u"ВНИМАНИЕ! Данные за 03.26 в файле отсутствуют! Из-за этого будут отображены данные за предыдущий "
                  u"период (02.26)"_s + Tail},
        MonthCase{QDate(2004, 1, 20), u"ost_0104.dbf"_s, 0, u"ost_1203.dbf"_s,
                  u"ВНИМАНИЕ! Файл данных за 01.04 не найден! Из-за этого будут отображены данные за предыдущий "
                  u"период (12.03)"_s + Tail},
        MonthCase{QDate(2000, 1, 3), u"ost_0100.dbf"_s, 10, u"ost_1299.dbf"_s,
                  u"ВНИМАНИЕ! Данные за 01.00 в файле отсутствуют! Из-за этого будут отображены данные за предыдущий "
                  u"период (12.99)"_s + Tail},
        MonthCase{QDate(2010, 1, 31), u"ost_0110.dbf"_s, 0, u"ost_1209.dbf"_s,
                  u"ВНИМАНИЕ! Файл данных за 01.10 не найден! Из-за этого будут отображены данные за предыдущий "
                  u"период (12.09)"_s + Tail},
        MonthCase{QDate(2025, 10, 1), u"ost_1025.dbf"_s, 0, u"ost_0925.dbf"_s,
                  u"ВНИМАНИЕ! Файл данных за 10.25 не найден! Из-за этого будут отображены данные за предыдущий "
                  u"период (09.25)"_s + Tail},
        MonthCase{QDate(2025, 12, 1), u"ost_1225.dbf"_s, 0, u"ost_1125.dbf"_s,
                  u"ВНИМАНИЕ! Файл данных за 12.25 не найден! Из-за этого будут отображены данные за предыдущий "
                  u"период (11.25)"_s + Tail}));

// The fallback file is not looked for before the warning is given, so the user reads about March
// while the log names the February file that could not be copied. That failure is logged without a
// second message, and as the balance table is copied first the snapshot stays empty.
TEST_F(Snapshot, NoFileForEitherMonthWarnsThenFailsOnTheBalanceTable)
{
    ASSERT_FALSE(copy(QDate(2026, 3, 15)));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith(u"ВНИМАНИЕ! Файл данных за 03.26 не найден!"_s));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].endsWith(u"   КРИТИЧЕСКАЯ ОШИБКА! Немогу скопировать файл "_s + accounting
                                        + u"dbf_ck/ost_0226.dbf (Остатки) выделение остатков невозможно!"_s + Missing))
        << log.lines()[0].toStdString();
    EXPECT_EQ(QDir(snapshot).entryList(QDir::Files | QDir::Hidden), QStringList()) << "later copies are not tried";
}

// The accounting directory itself missing, not named, not a directory or not readable:
// said first and alone, naming it, before anything about the month.
TEST_F(Snapshot, AnAccountingDirectoryThatCannotBeReadIsSaidFirstAndAlone)
{
    // A good file for the month is in place, so a failure below can only be due to the directory
    // that was passed.
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(3000, 'c'));
    const QString gone = root.filePath(u"gone"_s) + u'/';
    const QString file = root.filePath(u"file"_s);
    Write(file, "not a directory");
    const QString notDone = u"! Обновление данных не произведено!"_s;
    // The text quotes the path exactly as given, final slash included, even when it is a parent
    // that is missing. A regular file is reported as not a directory when named plainly, but as
    // not found with a slash after it, because path lookup then fails.
    const struct {
        QString directory;
        QString failure;
    } cases[] = {
        {gone, u"ОШИБКА! Каталог базы данных ФинЭко \""_s + gone + u"\" не найден"_s + notDone},
        {gone + u"dbf_s/"_s, u"ОШИБКА! Каталог базы данных ФинЭко \""_s + gone + u"dbf_s/\" не найден"_s + notDone},
        {u""_s, u"ОШИБКА! Не указан каталог базы данных ФинЭко"_s + notDone},
        {file, u"ОШИБКА! Путь к базе данных ФинЭко \""_s + file + u"\" указывает не на каталог"_s + notDone},
        {file + u"/"_s, u"ОШИБКА! Каталог базы данных ФинЭко \""_s + file + u"/\" не найден"_s + notDone},
    };
    for (const auto& c : cases) {
        // Messages are cleared for each case but the log keeps growing, which is why the check
        // below looks at its last line.
        messages.shown.clear();
        // This variant returns the failure text to its caller; nothing is shown as a message.
        const SnapshotCopy copied = CopySourceTablesReusing(c.directory, snapshot, program, QDate(2026, 3, 15), log, messages);
        EXPECT_FALSE(copied.copied) << c.directory.toStdString();
        EXPECT_EQ(copied.failure, c.failure);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(u'\n').toStdString();
        ASSERT_FALSE(log.lines().isEmpty());
        EXPECT_TRUE(log.lines().last().endsWith(c.failure)) << log.lines().last().toStdString();
        EXPECT_EQ(QDir(snapshot).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.directory.toStdString();
    }

    // One the user may not read: a child that is not root (who reads anything) tries.
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    ::chmod(QFile::encodeName(accounting).constData(), 0300);
    // The checks run in a forked child, whose change of user cannot affect the other tests and
    // whose result comes back only as an exit code: 0 for the expected refusal, 2 if the user
    // could not be changed, 3 for a wrong result. The temporary root was opened to 0755 because
    // another user could not otherwise reach the directory inside it. Mode 0300 leaves the owner
    // search permission but no reading, and it must be undone afterwards so that the tree can be
    // listed and removed.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(2);
            RecordedMessages quiet;
            EventLog childLog(QString(), {}, [](const QString&) {});
            const SnapshotCopy copied =
                CopySourceTablesReusing(accounting, snapshot, program, QDate(2026, 3, 15), childLog, quiet);
            const QString wanted = u"ОШИБКА! Каталог базы данных ФинЭко \""_s + accounting + u"\" недоступен: нет прав доступа"_s + notDone;
            std::_Exit(!copied.copied && copied.failure == wanted && quiet.shown.isEmpty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(QFile::encodeName(accounting).constData(), 0755);
}

// An accounting directory whose name is Windows-1251 bytes on disk, named in tallomir.cfg
// (Windows-1251 itself) and so read as letters: it is found, and copied from.
TEST_F(Snapshot, AnAccountingDirectoryNamedInWindows1251BytesIsFound)
{
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(3000, 'c'));
    // One byte per letter, and not valid UTF-8, so looking up the name as Qt encodes it would not
    // match this entry.
    const QByteArray legacy = QFile::encodeName(root.path()) + "/\xf4\xe8\xed\xfd\xea\xee";   // "финэко"
    // Plain rename() takes the raw bytes as they are. `accounting` ends in a slash, which is cut
    // off here, and after this call the path it holds no longer exists.
    ASSERT_EQ(::rename(QFile::encodeName(accounting).chopped(1).constData(), legacy.constData()), 0);
    const QString named = root.filePath(u"финэко"_s) + u'/';
    const SnapshotCopy copied = CopySourceTablesReusing(named, snapshot, program, QDate(2026, 3, 15), log, messages);
    EXPECT_TRUE(copied.copied) << copied.failure.toStdString();
    EXPECT_EQ(copied.failure, QString());
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), Bytes(3000, 'c'));
}

// One table removed before the copy, with what must be reported and how far the copy got.
struct FailureCase {
    QString missing;   // removed before the copy
    QString logged;    // the log line after the time stamp
    bool shown;        // also as a message
    int copiedBefore;  // files already in the snapshot when it stops
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.missing.toStdString(); }

class FailedCopy : public Snapshot, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedCopy, StopsAtTheFirstFailureAndSaysWhichTable)
{
    const FailureCase& c = GetParam();
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(3000, 'c'));
    // Names starting with "dbf" belong to the accounting tree; the others are templates in the
    // program directory.
    const QString missing = (c.missing.startsWith(u"dbf"_s) ? accounting : program) + c.missing;
    // Asserted, because a misspelt name in a case would otherwise remove nothing and the copy
    // would succeed.
    ASSERT_TRUE(QFile::remove(missing));

    ASSERT_FALSE(copy(QDate(2026, 3, 15)));
    const QString line = u"КРИТИЧЕСКАЯ ОШИБКА! Немогу скопировать файл "_s + missing + c.logged + Missing;
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].endsWith(u"   "_s + line)) << log.lines()[0].toStdString();
    // A missing template is shown to the user as well as logged, with the same text; a missing
    // accounting table is only logged.
    EXPECT_EQ(messages.shown, c.shown ? QStringList{line} : QStringList());
    EXPECT_EQ(QDir(snapshot).entryList(QDir::Files | QDir::Hidden).size(), c.copiedBefore);
}

// The rows follow the order of copying, with ost.dbf before them all. Removing mc_pgr.dbf, for
// example, leaves ost, sc_pdr and mc_gr, hence 3. A change to the order or number of tables must
// change these counts.
INSTANTIATE_TEST_SUITE_P(
    Tables, FailedCopy,
    ::testing::Values(
        FailureCase{u"dbf_s/sc_pdr.dbf"_s, u" (Список подразделений) выделение остатков невозможно!"_s, false, 1},
        FailureCase{u"dbf_s/mc_gr.dbf"_s, u" (Список групп) выделение остатков невозможно!"_s, false, 2},
        FailureCase{u"dbf_s/mc_pgr.dbf"_s, u" (Список подгрупп) выделение остатков невозможно!"_s, false, 3},
        FailureCase{u"dbf_ck/ck_nspr.dbf"_s, u" (Номенкулатурный справочник) выделение остатков невозможно!"_s, false,
                    4},
        FailureCase{u"alx_ost.alx"_s, u" выделение остатков невозможно!"_s, true, 5},
        FailureCase{u"alx_edizm.alx"_s, u" выделение остатков невозможно!"_s, true, 6}));

TEST_F(Snapshot, NamesInTheAccountingTreeAreFoundWhateverTheirCase)
{
    // The lower-case files are removed first, so that an exact match cannot hide a failed search.
    QDir(accounting).removeRecursively();
    Write(accounting + u"DBF_CK/OST_0326.DBF"_s, Bytes(2048, 'u'));
    Write(accounting + u"DBF_CK/Ck_Nspr.DBF"_s, "units");
    // Each file contains its own name as spelt on disk, so the copy shows which file it came from.
    // The names in the snapshot are lower case whatever the source's spelling.
    for (const char* name : {"Dbf_S/SC_PDR.DBF", "Dbf_S/MC_GR.dbf", "Dbf_S/mc_PGR.DBF"})
        Write(accounting + QString::fromLatin1(name), name);

    ASSERT_TRUE(copy(QDate(2026, 3, 1)));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), Bytes(2048, 'u'));
    EXPECT_EQ(Read(snapshot + u"ck_nspr.dbf"_s), "units");
    EXPECT_EQ(Read(snapshot + u"mc_pgr.dbf"_s), "Dbf_S/mc_PGR.DBF");
}

TEST_F(Snapshot, AnAccountingDirectoryWithoutItsFinalSlashServesAsWell)
{
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(2048, 'c'));
    // Changes the fixture's own member, which copy() reads on the next line.
    accounting.chop(1);
    ASSERT_TRUE(copy(QDate(2026, 3, 15)));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), Bytes(2048, 'c'));
}

TEST_F(Snapshot, ACopyKeepsTheLastWriteTimeAndOverwritesTheOldCopy)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    Write(source, Bytes(5000, 'n'));
    // The first entry is the access time and the second the last write. They share the second and
    // differ in nanoseconds, so copying the wrong one, or dropping the fraction, fails the check
    // below.
    const struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
    // Set after the file is written, since writing would replace the time. The change of mode that
    // follows leaves it alone.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    ::chmod(QFile::encodeName(source).constData(), 0444);
    Write(snapshot + u"ost.dbf"_s, "yesterday's copy");
    Write(snapshot + u"alx_ost.dbf"_s, "yesterday's rows");

    ASSERT_TRUE(copy(QDate(2026, 3, 15)));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), Bytes(5000, 'n'));
    EXPECT_EQ(Read(snapshot + u"alx_ost.dbf"_s), "stock template");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(snapshot + u"ost.dbf"_s).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "a read-only source must not make the next copy fail";
    // The second run replaces files the first one made, which is where a copied read-only mode
    // could get in the way.
    ASSERT_TRUE(copy(QDate(2026, 3, 15))) << "copying again over the copies";
}

// A copy cut short (here: the file size limit, as a full disk would) never leaves a
// partial file under the real name, nor its temporary file.
TEST_F(Snapshot, AHalfCopiedTableNeverStandsUnderTheRealName)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    // Four times the 64 KiB limit set below, and written before the limit applies, as this write
    // would be cut short too.
    Write(source, Bytes(256 * 1024, 'n'));
    Write(snapshot + u"ost.dbf"_s, "yesterday's copy");

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Crossing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the copy can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const bool copied = CopyFileReplacing(QFile::encodeName(source).toStdString(),
                                          QFile::encodeName(snapshot + u"ost.dbf"_s).toStdString(), &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler goes back after the limit, so the low limit never meets the default action. Both
    // are restored before the checks, whose failure output could itself go to a file.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(copied);
    EXPECT_FALSE(why.isEmpty());
    // The old copy must survive whole: the real name may change hands only once the new content is
    // complete.
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), "yesterday's copy");
    EXPECT_EQ(QDir(snapshot).entryList(QDir::Files | QDir::Hidden), QStringList{u"ost.dbf"_s});
}

TEST_F(Snapshot, ANonRegularSourceIsAFailedCopy)
{
    // On Linux a directory can be opened for reading, so a successful open does not prove that
    // there is a file to copy.
    QDir().mkpath(accounting + u"dbf_ck/ost_0326.dbf"_s);   // a directory of that name
    QString why;
    EXPECT_FALSE(CopyFileReplacing(QFile::encodeName(accounting + u"dbf_ck/ost_0326.dbf"_s).toStdString(),
                                   QFile::encodeName(snapshot + u"ost.dbf"_s).toStdString(), &why));
    EXPECT_FALSE(QFile::exists(snapshot + u"ost.dbf"_s));
}

// Uses no fixture, so it builds its own tree. Tasks count from 0 and directories from 1: task 0
// gets Temp1, and -1 gets Temp0.
TEST(SnapshotDir, EveryTaskHasItsOwnDirectory)
{
    QTemporaryDir root;
    const QString program = root.path() + u'/';
    EventLog log(root.filePath(u"tallomir.log"_s));
    EXPECT_EQ(SnapshotDirOf(program, 0), program + u"Temp1/"_s);
    EXPECT_EQ(SnapshotDirOf(program, 1), program + u"Temp2/"_s);
    EXPECT_EQ(SnapshotDirOf(program, -1), program + u"Temp0/"_s);   // a task being added

    const QString accounting = root.filePath(u"acc/"_s);
    Write(accounting + u"dbf_ck/ost_0326.dbf"_s, Bytes(2048, 'c'));
    for (const char* name : {"dbf_s/sc_pdr.dbf", "dbf_s/mc_gr.dbf", "dbf_s/mc_pgr.dbf", "dbf_ck/ck_nspr.dbf"})
        Write(accounting + QString::fromLatin1(name), name);
    Write(program + u"alx_ost.alx"_s, "s");
    Write(program + u"alx_edizm.alx"_s, "u");

    RecordedMessages messages;
    for (int task : {0, 1}) {
        const QString dir = PrepareSnapshotDir(SnapshotDirOf(program, task), program, log);
        // The returned path is the one to copy into. Equality with the requested path shows that
        // there was no fallback to the program directory.
        EXPECT_EQ(dir, SnapshotDirOf(program, task));
        ASSERT_TRUE(CopySourceTables(accounting, dir, program, QDate(2026, 3, 2), log, messages));
    }
    // Changing the first task's table must leave the second's as it was, which would fail if both
    // used one directory.
    Write(program + u"Temp1/ost.dbf"_s, "changed in the first");
    EXPECT_EQ(Read(program + u"Temp2/ost.dbf"_s), Bytes(2048, 'c'));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(SnapshotDir, ExistingIsUsedAndOneThatCannotBeMadeFallsBackToTheProgramDirectory)
{
    QTemporaryDir root;
    const QString program = root.path() + u'/';
    EventLog log(root.filePath(u"tallomir.log"_s));
    // Made beforehand, so an existing directory must be accepted without an error in the log.
    QDir().mkdir(program + u"Temp3"_s);
    EXPECT_EQ(PrepareSnapshotDir(program + u"Temp3/"_s, program, log), program + u"Temp3/"_s);
    EXPECT_TRUE(log.lines().isEmpty());

    // One level only: a missing parent is not made.
    EXPECT_EQ(PrepareSnapshotDir(program + u"missing/Temp1/"_s, program, log), program);
    // A file in the way.
    Write(program + u"Temp4"_s, "not a directory");
    EXPECT_EQ(PrepareSnapshotDir(program + u"Temp4/"_s, program, log), program);
    // One line for each of the two fallbacks, both with the same text. The caller still gets a
    // usable directory, the program's own.
    ASSERT_EQ(log.lines().size(), 2);
    for (const QString& line : log.lines())
        EXPECT_TRUE(line.endsWith(u"   ОШИБКА! Немогу создать временную директорию! Копирую файлы в каталог программы!"_s));
    EXPECT_FALSE(QFileInfo::exists(program + u"missing"_s));
}

} // namespace
