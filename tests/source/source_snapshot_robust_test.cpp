// The snapshot under the conditions of an office: tables written while they are copied,
// things that are not files, copies killed midway, a full or read-only program
// directory, a second refresh of the same directory, and sources that did not change.

#include "common/EventLog.h"
#include "common/Error.h"
#include "common/FileName.h"
#include "support/FileSizeLimit.h"
#include "common/UserMessages.h"
#include "source/FileCopy.h"
#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"
#include "source/QtPrinting.h"
#include "SnapshotFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

std::filesystem::path Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Last-write time `secondsAgo` in the past, to the nanosecond given.
// Gives `path` the last-write (and last-access) time `seconds` since the epoch.
void SetTime(const QString& path, std::time_t seconds, long nanoseconds = 0)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void Age(const QString& path, int secondsAgo, long nanoseconds = 0)
{
    SetTime(path, time(nullptr) - secondsAgo, nanoseconds);
}

// Hidden files are included because the temporaries of a copy start with a dot, and the tests must
// see whether one was left.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// An accounting directory, a program directory and a snapshot directory, with the sources and
// templates made to look a minute old. The age matters: a file written within the last two seconds
// is copied again whatever the record says, and tests of unchanged sources would fail at random.
class Office : public SnapshotTree {
protected:
    void SetUp() override
    {
        SnapshotTree::SetUp();
        Write(accounting + u"dbf_ck/ost_0326.dbf"_s, QByteArray(4096, 'o'));
        for (const char* name : {"dbf_ck/ost_0326.dbf", "dbf_s/sc_pdr.dbf", "dbf_s/mc_gr.dbf", "dbf_s/mc_pgr.dbf",
                                 "dbf_ck/ck_nspr.dbf"})
            Age(accounting + QString::fromLatin1(name), 60, 123456789);
        Age(program + u"alx_ost.alx"_s, 60);
        Age(program + u"alx_edizm.alx"_s, 60);
    }

    // The plain copy, which keeps nothing from before; reuse() below goes by the record of the
    // last one.
    bool copy() { return CopySourceTables(accounting, snapshot, program, Today, log, messages); }
    SnapshotCopy reuse() { return CopySourceTablesReusing(accounting, snapshot, program, Today, log, messages); }

    // The targets that were left in place, in the order of the result.
    static QStringList Kept(const SnapshotCopy& result)
    {
        QStringList kept;
        for (const SnapshotTable& table : result.tables)
            if (table.unchanged)
                kept.append(table.target);
        return kept;
    }

    const QDate Today{2026, 3, 15};
    EventLog log{root.filePath(u"tallomir.log"_s)};
    RecordedMessages messages;
};

// --- things that are not files ---------------------------------------------------------

TEST_F(Office, AFifoOrADeviceAsASourceIsRefusedWithoutBlocking)
{
    // With no writer, opening a FIFO for reading blocks, and /dev/zero has no end. A copy that
    // simply opened and read its source would not come back from either.
    const QString fifo = accounting + u"dbf_ck/fifo.dbf"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString source;
        QString kind;
    } cases[] = {{fifo, u"канал (FIFO)"_s}, {u"/dev/zero"_s, u"символьное устройство"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // Run in another thread so that a blocked copy becomes a failed test and not a hung one.
        auto copying = std::async(std::launch::async, [&] {
            return CopyFileConsistently(Native(c.source), Native(snapshot + u"ost.dbf"_s));
        });
        if (copying.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Opening the write end releases a reader stuck in open(). O_NONBLOCK keeps this call
            // from hanging in its turn when nobody is reading.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            copying.wait();
            ::close(writer);
            FAIL() << "the copy blocked";
        }
        const CopyReport report = copying.get();
        // The fault lies with the source; a failure blamed on the snapshot directory would send
        // the user to the wrong place.
        EXPECT_EQ(report.failure, CopyFailure::Source);
        EXPECT_EQ(report.why, u"не является файлом, это "_s + c.kind);
        EXPECT_EQ(Entries(snapshot), QStringList()) << "nothing is left behind";
    }
}

// The month's balance table replaced by a FIFO or a folder is no missing month: the
// previous month's list would be shown as if nothing were wrong. The copy fails and says
// what stands in the table's place.
TEST_F(Office, SomethingElseThanAFileAsTheMonthsBalanceTableIsNamedNotPassedOver)
{
    const QString balance = accounting + u"dbf_ck/ost_0326.dbf"_s;
    // February's table is there, so falling back to it would be possible and would go unnoticed.
    Write(accounting + u"dbf_ck/ost_0226.dbf"_s, QByteArray(4096, 'p'));
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        ASSERT_TRUE(QFile::remove(balance) || QDir().rmdir(balance));
        ASSERT_TRUE(fifo ? ::mkfifo(QFile::encodeName(balance).constData(), 0600) == 0 : QDir().mkdir(balance));
        // Log and messages are emptied so that the second pass is judged by its own output.
        log.clear();
        messages.shown.clear();
        const SnapshotCopy result = reuse();
        EXPECT_FALSE(result.copied);
        EXPECT_TRUE(messages.shown.isEmpty()) << "no warning of a missing month: " << messages.shown.join(u'\n').toStdString();
        // The path must be in the text, since the user has to find the object that took the
        // table's place.
        EXPECT_TRUE(result.failure.contains(balance)) << result.failure.toStdString();
        EXPECT_TRUE(result.failure.contains(u"не является файлом, это "_s + (fifo ? u"канал (FIFO)"_s : u"каталог"_s)))
            << result.failure.toStdString();
    }
}

TEST_F(Office, AFifoInPlaceOfTheBalanceTableFailsTheSnapshotWithItsCause)
{
    // The table replaced here is the list of stores, so the message carries that table's
    // description.
    const QString stores = accounting + u"dbf_s/sc_pdr.dbf"_s;
    ASSERT_TRUE(QFile::remove(stores));
    ASSERT_EQ(::mkfifo(QFile::encodeName(stores).constData(), 0600), 0);
    auto copying = std::async(std::launch::async, [&] { return copy(); });
    ASSERT_EQ(copying.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    EXPECT_FALSE(copying.get());
    // One failure, one line: the copy stops at this table and does not report more.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].endsWith(u"КРИТИЧЕСКАЯ ОШИБКА! Немогу скопировать файл "_s + stores
                                        + u" (Список подразделений) выделение остатков невозможно! Причина: не является "
                                          u"файлом, это канал (FIFO)."_s))
        << log.lines()[0].toStdString();
}

// --- a table written while it is copied ------------------------------------------------

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The accounting program rewrites the table in place, in pieces, again and again. Every
// copy holds the old version or the new one whole, or the copy is refused: never a mixture
// that the copy could have seen. One it cannot see is a file that stands still halfway
// through a rewrite: a writer held up between two pieces (by the scheduler, or in the
// kernel by the disk's journal or the writeback of dirty pages) for longer than the copy
// distrusts a young file leaves a mixture that looks like a finished version, its time and
// size unchanged while it is read. So the writer times each of its writes, and a mixture
// passes only where the writer was held up that long at the very pieces where its two
// versions meet; anything else is a fault of the copy.
TEST_F(Office, ASourceRewrittenDuringTheCopyGivesOneVersionOrTheMessage)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    constexpr int Size = 4 << 20;
    constexpr int Piece = 64 << 10;
    constexpr int Pieces = Size / Piece;
    // Every 32-bit word of version v holds v: a copy shows the version of each word.
    const auto version = [](std::uint32_t v, int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int at = 0; at < size; at += 4)
            std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    Write(source, version(0, Size));
    // When each write of each version began and ended (steady clock, ns); filled by the
    // writer alone, read once it has stopped.
    struct Timed {
        std::int64_t began = 0, ended = 0;
    };
    std::vector<std::vector<Timed>> writes(1);   // version 0: written above, long before any copy
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        for (std::uint32_t v = 1; !stop; ++v) {
            const QByteArray piece = version(v, Piece);
            writes.emplace_back(Pieces);
            for (int i = 0; i < Pieces && !stop; ++i) {
                writes[v][i].began = SteadyNs();
                (void)::pwrite(fd, piece.constData(), Piece, off_t(i) * Piece);
                writes[v][i].ended = SteadyNs();
                if (i % 16 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(v % 3 == 0 ? 60 : 2));
        }
        ::close(fd);
    });
    // Each copy taken, as the lowest and highest version of each piece.
    using Versions = std::array<std::pair<std::uint32_t, std::uint32_t>, Pieces>;
    std::vector<Versions> copies;
    int refused = 0;
    for (int i = 0; i < 30; ++i) {
        const CopyReport report = CopyFileConsistently(Native(source), Native(snapshot + u"ost.dbf"_s),
                                                       CopyAttempts{.attempts = 2, .pause = std::chrono::milliseconds(5), .afterReading = {}});
        if (!report.ok()) {
            EXPECT_EQ(report.failure, CopyFailure::Changing);
            ++refused;
            continue;
        }
        const QByteArray copied = Read(snapshot + u"ost.dbf"_s);
        ASSERT_EQ(copied.size(), Size);
        Versions& pieces = copies.emplace_back();
        for (int p = 0; p < Pieces; ++p) {
            std::uint32_t low = UINT32_MAX, high = 0;
            for (int at = p * Piece; at < (p + 1) * Piece; at += 4) {
                std::uint32_t v = 0;
                std::memcpy(&v, copied.constData() + at, 4);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            pieces[p] = {low, high};
        }
    }
    stop = true;
    writer.join();

    // A time stamped on a write may be up to one tick of the kernel's clock (10 ms at the
    // most) older than the write.
    constexpr std::int64_t HeldUpNs = std::chrono::nanoseconds(YoungFileWindow - std::chrono::milliseconds(10)).count();
    int standingStill = 0;
    std::int64_t shortestHoldNs = INT64_MAX;
    for (const Versions& pieces : copies) {
        const std::uint32_t newer = pieces[0].second;
        const auto isNewer = [&](const auto& p) { return p.first == newer && p.second == newer; };
        if (std::all_of(pieces.begin(), pieces.end(), isNewer))
            continue;   // one version whole
        // What a rewrite halted at piece k leaves: pieces before k new, after k old, and k
        // either old or partly written.
        const int k = int(std::find_if_not(pieces.begin(), pieces.end(), isNewer) - pieces.begin());
        const std::uint32_t older = newer - 1;
        const bool halted = newer >= 1 && newer < writes.size() && pieces[k].first == older && pieces[k].second <= newer
                            && std::all_of(pieces.begin() + k + 1, pieces.end(), [&](const auto& p) {
                                   return p.first == older && p.second == older;
                               });
        // The writes from the one before piece k to the one after it: one of them was the
        // last the copy saw stamped, the next had not stamped the file until the copy ended.
        const std::vector<Timed>& times = writes[std::min<std::size_t>(newer, writes.size() - 1)];
        const std::int64_t from = times[std::max(k - 1, 0)].began;
        const Timed* next = k + 1 < Pieces ? &times[k + 1] : newer + 1 < writes.size() ? &writes[newer + 1][0] : nullptr;
        const std::int64_t heldUpNs = next == nullptr || next->ended == 0 ? INT64_MAX : next->ended - from;
        QString seen;
        for (const auto& [low, high] : pieces)
            seen += low == high ? QString::number(low) + u' ' : u"%1-%2 "_s.arg(low).arg(high);
        const bool stoodStill = halted && heldUpNs >= HeldUpNs;
        EXPECT_TRUE(stoodStill) << "a mixture the copy could have seen: versions by piece " << seen.toStdString()
                                << "; the writer took " << (heldUpNs == INT64_MAX ? -1 : heldUpNs / 1000)
                                << " us over pieces " << std::max(k - 1, 0) << " to " << k + 1 << " of version "
                                << newer;
        standingStill += stoodStill;
        if (stoodStill)
            shortestHoldNs = std::min(shortestHoldNs, heldUpNs);
    }
    if (standingStill > 0)
        std::cout << standingStill << " of " << copies.size()
                  << " copies took the file as it stood still halfway through a rewrite, the writer held up "
                  << (shortestHoldNs == INT64_MAX ? std::string("until it stopped") : std::to_string(shortestHoldNs / 1'000'000) + " ms or more") << "\n";
    EXPECT_EQ(int(copies.size()) + refused, 30);
    EXPECT_EQ(Entries(snapshot).filter(u".ost.dbf."_s), QStringList()) << "no temporary is left";
}

// Rewritten in place with the same size while it is read, and its last-write time then
// set to another time long past: nothing but that time tells the versions apart (the
// file is too old for the copy to distrust it on its age alone).
TEST_F(Office, ASourceRewrittenWithTheSameSizeAndAnOldTimeIsNotTakenForTheSame)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    const QString target = snapshot + u"ost.dbf"_s;
    const QByteArray before = QByteArray(4096, 'o'), after = QByteArray(4096, 'n');
    // Each rewrite's time its own, an hour and more ago, whatever the clock does meanwhile.
    const std::time_t hourAgo = time(nullptr) - 3600;
    int rewrites = 0;
    const auto rewrite = [&] {
        Write(source, after);   // in place: the same inode and size
        SetTime(source, hourAgo - rewrites, 987654321);
        ++rewrites;
    };
    ASSERT_EQ(IdentityOfFile(Native(source)).size, before.size());

    // Rewritten during every attempt: refused as changing, no copy made.
    CopyReport report = CopyFileConsistently(Native(source), Native(target),
                                             CopyAttempts{3, std::chrono::milliseconds(1), rewrite});
    EXPECT_EQ(report.failure, CopyFailure::Changing);
    EXPECT_EQ(rewrites, 3);
    EXPECT_FALSE(QFile::exists(target));

    // Rewritten during the first attempt only: the next one copies the new version whole.
    Write(source, before);
    Age(source, 60);
    rewrites = 0;
    report = CopyFileConsistently(Native(source), Native(target), CopyAttempts{3, std::chrono::milliseconds(1), [&] {
                                      if (rewrites == 0)
                                          rewrite();
                                  }});
    ASSERT_TRUE(report.ok()) << report.why.toStdString();
    EXPECT_EQ(Read(target), after);
    EXPECT_EQ(report.source, IdentityOfFile(Native(source)));
    EXPECT_EQ(Entries(snapshot).filter(u".ost.dbf."_s), QStringList()) << "no temporary is left";
}

TEST_F(Office, ATableThatNeverStopsChangingIsAMessageNamingIt)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        // One byte at offset 100 changes about once a millisecond, so size and nearly all contents
        // stay the same and there is no quiet stretch.
        for (char c = 'a'; !stop; c = c == 'z' ? 'a' : char(c + 1)) {
            (void)::pwrite(fd, &c, 1, 100);
            ++writes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    // The thread may start late; three writes prove that it is running before the copy begins.
    while (writes < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool copied = copy();
    // The writer is stopped and joined before the fatal checks. Returning from the test with a
    // joinable thread would end the whole process.
    stop = true;
    writer.join();
    EXPECT_FALSE(copied);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].endsWith(u"КРИТИЧЕСКАЯ ОШИБКА! Файл "_s + source
                                        + u" изменяется во время копирования, повторите обновление позже! (Остатки) "
                                          u"выделение остатков невозможно!"_s))
        << log.lines()[0].toStdString();
    // Neither a partial table nor a temporary is left, so nothing can be taken for a finished
    // snapshot.
    EXPECT_EQ(Entries(snapshot), QStringList());
}

// --- copies killed midway ----------------------------------------------------------------

TEST_F(Office, TemporariesOfAKilledCopyAreRemovedByTheNextAndNothingElse)
{
    // A temporary is a dot, a table name, a dot and six characters. The upper-case name shows that
    // case does not matter.
    const QStringList stale = {u".ost.dbf.Ab12Cd"_s, u".alx_ost.dbf.zzzzzz"_s, u".CK_NSPR.DBF.000000"_s};
    // Near misses: a longer tail, no table name, no leading dot, another extension. Such files may
    // belong to somebody else.
    const QStringList foreign = {u".ost.dbf.toolong7"_s, u".profile"_s, u"notes.txt"_s, u"ost.dbf.Ab12Cd"_s,
                                 u".ost.txt.Ab12Cd"_s};
    for (const QString& name : stale + foreign)
        Write(snapshot + name, "left");
    ASSERT_TRUE(copy());
    QStringList expected = foreign + QStringList{u"alx_edizm.dbf"_s, u"alx_ost.dbf"_s, u"ck_nspr.dbf"_s,
                                                 u"mc_gr.dbf"_s, u"mc_pgr.dbf"_s, u"ost.dbf"_s, u"sc_pdr.dbf"_s};
    // Both lists are sorted by the same plain comparison, as the directory listing has an order of
    // its own.
    expected.sort();
    QStringList entries = Entries(snapshot);
    entries.sort();
    EXPECT_EQ(entries, expected);
}

// A big copy replaced by the next one keeps its space under a second, stale-looking name
// until it is freed after the list is shown, or by the next copy after a crash.
TEST_F(Office, ReplacedBigCopiesAreFreedLaterOrByTheNextCopy)
{
    const QString ost = snapshot + u"ost.dbf"_s;
    // An earlier copy of 3 MB; the source that replaces it has 4096 bytes.
    Write(ost, QByteArray(3 << 20, 'x'));
    // The second argument is the size from which a file is put aside: 3 MB is below 4 MB, so
    // nothing is done.
    EXPECT_FALSE(RetireForLater(Native(ost), 4 << 20)) << "a small file is replaced at once";
    EXPECT_FALSE(RetireForLater(Native(snapshot + u"missing.dbf"_s), 0));
    SnapshotCopy copied = reuse();
    ASSERT_TRUE(copied.copied);
    ASSERT_EQ(copied.retired.size(), 1u) << "the old 3 MB ost.dbf; the rest is small";
    const QString retired = QFile::decodeName(copied.retired[0].c_str());
    EXPECT_EQ(QFileInfo(retired).absolutePath() + u'/', snapshot);
    // The old bytes are intact under the second name while ost.dbf already holds the new ones;
    // freeing them is a separate step.
    EXPECT_EQ(Read(retired), QByteArray(3 << 20, 'x'));
    EXPECT_EQ(Read(ost), QByteArray(4096, 'o'));
    // The caller's duty after a copy, put off until the list is on the screen.
    RemoveRetired(copied.retired);
    EXPECT_FALSE(QFileInfo::exists(retired));

    // Not freed (the program was killed): the next copy takes it for a stale temporary.
    Write(ost, QByteArray(3 << 20, 'y'));
    ASSERT_TRUE(RetireForLater(Native(ost)).has_value());
    // Its name has the form of a temporary, which is what lets the next copy clean it up.
    ASSERT_EQ(Entries(snapshot).filter(u".ost.dbf."_s).size(), 1);
    ASSERT_TRUE(copy());
    EXPECT_EQ(Entries(snapshot).filter(u".ost.dbf."_s), QStringList());
}

// --- the snapshot directory at fault ---------------------------------------------------

// A small file system mounted over the snapshot directory (needs root and the right to
// mount; the cases that need it are skipped otherwise).
class Mounted {
public:
    Mounted(const QString& dir, const char* options)
    {
        // Without root nothing is mounted and ok() stays false, so the test can skip instead of
        // fail.
        if (::geteuid() != 0)
            return;
        path_ = QFile::encodeName(dir);
        mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, options) == 0;
    }
    void remountReadOnly()
    {
        // The file system is mounted writable first and then switched. If either step fails, ok()
        // turns false.
        mounted_ = mounted_ && ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~Mounted()
    {
        // The detaching form works even while a file there is open. The directory that was covered
        // becomes visible again.
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};

TEST_F(Office, ACopyThatCannotBeWrittenBlamesTheSnapshotDirectoryAndSaysWhy)
{
    const QString source = accounting + u"dbf_ck/ost_0326.dbf"_s;
    // 256 KB is more than the 64 KB limit and the 128 KB file system below, so both stop the copy
    // midway.
    Write(source, QByteArray(256 * 1024, 'o'));
    Age(source, 60);
    // The place marked %1 takes the cause; the rest of the message is the same for all four
    // causes.
    const QString blamed = u"КРИТИЧЕСКАЯ ОШИБКА! Немогу записать копию файла "_s + source + u" в каталог "_s + snapshot
                           + u": %1! (Остатки) выделение остатков невозможно!"_s;

    {
        SCOPED_TRACE("file size limit");
        bool copied = true;
        {
            // Confined to this block, so the checks and their output run without the limit.
            tallomir::testing::FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.active());
            copied = copy();
        }
        EXPECT_FALSE(copied);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].endsWith(blamed.arg(u"нет места на диске: файл превысил допустимый размер"_s))) << log.lines()[0].toStdString();
    }
    // Permission bits do not stop root, so this case is for ordinary users and the mounted ones
    // below are for root.
    if (::geteuid() != 0) {
        SCOPED_TRACE("no permission");
        ::chmod(QFile::encodeName(snapshot).constData(), 0555);
        EXPECT_FALSE(copy());
        ::chmod(QFile::encodeName(snapshot).constData(), 0755);
        // The log is not cleared between the cases, so its length grows by one with each of them.
        ASSERT_EQ(log.lines().size(), 2);
        EXPECT_TRUE(log.lines()[1].endsWith(blamed.arg(u"нет прав доступа"_s))) << log.lines()[1].toStdString();
        GTEST_SKIP() << "a full and a read-only file system need root to mount";
    }
    {
        SCOPED_TRACE("full disk");
        Mounted small(snapshot, "size=128k");
        if (!small.ok())
            GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_FALSE(copy());
        ASSERT_EQ(log.lines().size(), 2);
        EXPECT_TRUE(log.lines()[1].endsWith(blamed.arg(u"нет места на диске"_s))) << log.lines()[1].toStdString();
        // Checked while the small file system is still mounted, since that is where the partial
        // copy would be.
        EXPECT_EQ(Entries(snapshot), QStringList()) << "the partial copy is gone";
    }
    {
        SCOPED_TRACE("read-only");
        // 1 MB is room enough, so being read-only is the one thing left to fail on.
        Mounted readOnly(snapshot, "size=1m");
        readOnly.remountReadOnly();
        if (!readOnly.ok())
            GTEST_SKIP() << "no file system can be remounted read-only here";
        EXPECT_FALSE(copy());
        ASSERT_EQ(log.lines().size(), 3);
        EXPECT_TRUE(log.lines()[2].endsWith(blamed.arg(u"файловая система доступна только для чтения"_s)))
            << log.lines()[2].toStdString();
    }
}

// --- sources that did not change -----------------------------------------------------

TEST_F(Office, UnchangedSourcesAreKeptAndTheWorkingTablesOnceRecorded)
{
    const QStringList sources = {u"ost.dbf"_s, u"sc_pdr.dbf"_s, u"mc_gr.dbf"_s, u"mc_pgr.dbf"_s, u"ck_nspr.dbf"_s};
    SnapshotCopy first = reuse();
    ASSERT_TRUE(first.copied);
    EXPECT_FALSE(first.unchanged);
    EXPECT_EQ(Kept(first), QStringList());
    ASSERT_EQ(first.tables.size(), 7u);

    // No conversion has followed: nothing says the copies reached the disk (a power loss
    // may have emptied them and kept their identities), and no working table is made.
    SnapshotCopy second = reuse();
    ASSERT_TRUE(second.copied);
    EXPECT_EQ(Kept(second), QStringList());
    EXPECT_FALSE(second.unchanged);
    EXPECT_TRUE(second.trustedTables.isEmpty());

    Write(snapshot + u"alx_ost.dbf"_s, "converted stock rows");
    Write(snapshot + u"alx_edizm.dbf"_s, "converted units");
    EXPECT_EQ(NoteWorkingTablesWritten(snapshot), QString());
    SnapshotCopy third = reuse();
    EXPECT_TRUE(third.copied);
    EXPECT_TRUE(third.unchanged);
    EXPECT_EQ(Kept(third).size(), 7);
    EXPECT_EQ(third.trustedTables, QStringList({u"alx_ost"_s, u"alx_edizm"_s}));
    EXPECT_EQ(Read(snapshot + u"alx_ost.dbf"_s), "converted stock rows");

    // One posted document: the same size, a later time.
    const QString ost = accounting + u"dbf_ck/ost_0326.dbf"_s;
    Write(ost, QByteArray(4096, 'n'));
    Age(ost, 30);
    SnapshotCopy fourth = reuse();
    EXPECT_TRUE(fourth.copied);
    EXPECT_FALSE(fourth.unchanged);
    EXPECT_EQ(Kept(fourth), sources.mid(1)) << "the templates are copied for the new conversion";
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), QByteArray(4096, 'n'));
    EXPECT_EQ(Read(snapshot + u"alx_ost.dbf"_s), "stock template");
    EXPECT_TRUE(log.lines().isEmpty());
    // The balance copy the recorded stock table was converted from, and that table, kept
    // aside for the conversion to take the unchanged records from (none before: the
    // first copies, no record of a conversion, nothing to convert).
    for (const SnapshotCopy* before : {&first, &second, &third})
        EXPECT_FALSE(before->earlierStock.has_value());
    ASSERT_TRUE(fourth.earlierStock.has_value());
    EXPECT_EQ(Read(FileNameOf(fourth.earlierStock->balance)), QByteArray(4096, 'o'));
    EXPECT_EQ(Read(FileNameOf(fourth.earlierStock->stockTable)), "converted stock rows");
    RemoveRetired(fourth.retired);

    // Another posting before the stock table of the last one was recorded: it is a template.
    Write(ost, QByteArray(4096, 'm'));
    Age(ost, 20);
    const SnapshotCopy fifth = reuse();
    EXPECT_TRUE(fifth.copied);
    EXPECT_FALSE(fifth.earlierStock.has_value());

    // A group renamed after a recorded conversion: the balance copy is kept, and is itself
    // the earlier one.
    Write(snapshot + u"alx_ost.dbf"_s, "converted again");
    Write(snapshot + u"alx_edizm.dbf"_s, "converted units");
    EXPECT_EQ(NoteWorkingTablesWritten(snapshot), QString());
    const QString groups = accounting + u"dbf_s/mc_gr.dbf"_s;
    Write(groups, QByteArray(4096, 'g'));
    Age(groups, 10);
    const SnapshotCopy sixth = reuse();
    EXPECT_FALSE(sixth.unchanged);
    ASSERT_TRUE(sixth.earlierStock.has_value());
    EXPECT_EQ(FileNameOf(sixth.earlierStock->balance), snapshot + u"ost.dbf"_s);
    EXPECT_EQ(Read(FileNameOf(sixth.earlierStock->stockTable)), "converted again");
    RemoveRetired(sixth.retired);
}

TEST_F(Office, OnlyAWholeRecordOfFilesOnDiskKeepsThem)
{
    const QString record = snapshot + QLatin1StringView(SnapshotSourcesFileName);
    const auto converted = [&] {
        EXPECT_TRUE(reuse().copied);
        Write(snapshot + u"alx_ost.dbf"_s, "converted stock rows");
        Write(snapshot + u"alx_edizm.dbf"_s, "converted units");
        EXPECT_EQ(NoteWorkingTablesWritten(snapshot), QString());
        return Read(record);
    };
    const QByteArray whole = converted();
    ASSERT_TRUE(reuse().unchanged);

    // What a power loss may leave of a record not yet on disk, and a record whose lines
    // say their files were only written: all of it is copied and converted again.
    QByteArray zeroed = whole;
    zeroed.replace(zeroed.size() / 2, 16, QByteArray(16, '\0'));
    QByteArray lines = whole.left(whole.lastIndexOf("end\t"));
    lines.replace("\tsynced\n", "\twritten\n");
    const QByteArray written =
        lines + "end\t" + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\n';
    const std::vector<std::pair<const char*, QByteArray>> spoilt = {
        {"cut in its last line", whole.chopped(2)},
        {"cut after its first line", whole.left(whole.indexOf('\n') + 1)},
        {"zeroed in the middle", zeroed},
        {"of files only written", written},
        {"empty", QByteArray()},
    };
    for (const auto& [what, bytes] : spoilt) {
        converted();
        Write(record, bytes);
        const SnapshotCopy copy = reuse();
        EXPECT_TRUE(copy.copied) << what;
        EXPECT_FALSE(copy.unchanged) << what;
        EXPECT_EQ(Kept(copy), QStringList()) << what;
        EXPECT_TRUE(copy.trustedTables.isEmpty()) << what;
    }
}

TEST_F(Office, ASourceOrCopyThatMayHaveChangedIsCopiedAgain)
{
    const QString mcGr = accounting + u"dbf_s/mc_gr.dbf"_s;
    ASSERT_TRUE(reuse().copied);
    // Brings the snapshot to the state in which everything would be kept, so that what is copied
    // below is due to the one change made.
    Write(snapshot + u"alx_ost.dbf"_s, "converted");
    NoteWorkingTablesWritten(snapshot);

    // Written within the last two seconds (a coarse clock may not show the next write): copied.
    struct timespec now[2] = {{time(nullptr) - 1, 0}, {time(nullptr) - 1, 0}};
    // One second old falls inside the two-second span in which a time is not relied on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(mcGr).constData(), now, 0), 0);
    ASSERT_TRUE(reuse().copied);   // records the young time
    // The time is now the same as the recorded one, and still the file is copied because it is too
    // young.
    SnapshotCopy young = reuse();
    EXPECT_FALSE(young.unchanged);
    EXPECT_FALSE(Kept(young).contains(u"mc_gr.dbf"_s));
    EXPECT_TRUE(Kept(young).contains(u"ost.dbf"_s));

    // A copy spoilt in the snapshot directory: copied again.
    Age(mcGr, 60);
    // Here the source is unchanged and the copy is not, so the copies must be checked against the
    // record too.
    Write(snapshot + u"ost.dbf"_s, "spoilt");
    SnapshotCopy spoilt = reuse();
    EXPECT_FALSE(Kept(spoilt).contains(u"ost.dbf"_s));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), QByteArray(4096, 'o'));

    // Another month's file: copied.
    Write(accounting + u"dbf_ck/ost_0426.dbf"_s, QByteArray(4096, 'a'));
    Age(accounting + u"dbf_ck/ost_0426.dbf"_s, 60, 123456789);
    // April's table goes to the same target name and has the size of March's, so neither can tell
    // the two sources apart.
    SnapshotCopy april = CopySourceTablesReusing(accounting, snapshot, program, QDate(2026, 4, 2), log, messages);
    EXPECT_FALSE(Kept(april).contains(u"ost.dbf"_s));
    EXPECT_EQ(Read(snapshot + u"ost.dbf"_s), QByteArray(4096, 'a'));
}

// --- one refresh of a directory at a time --------------------------------------------

// A child process that takes the lock, says so through a pipe and holds it.
pid_t HoldInChild(const QString& dir, int holdMs, int& ready)
{
    // Tells the parent when the lock is really held; sleeping for a while would be a guess.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child leaves through _exit in every branch, so it neither runs the parent's exit
    // handlers nor returns into the test run. Code 2 means that it did not get the lock.
    if (child == 0) {
        ::close(pipeFds[0]);
        try {
            SnapshotLock lock = SnapshotLock::Acquire(dir, std::chrono::seconds(5));
            (void)::write(pipeFds[1], "L", 1);
            // The lock lives to the end of the try block, so it is held for this long and then
            // released.
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char c = 0;
    // If the child dies before it writes, the pipe closes, read() returns 0 and ready becomes 0.
    // This works because the parent closed its own write end first.
    ready = ::read(pipeFds[0], &c, 1) == 1 && c == 'L';
    ::close(pipeFds[0]);
    // The caller must wait for this process. A failed pipe or fork gives -1, which the tests
    // check.
    return child;
}

TEST_F(Office, ASecondProcessWaitsItsTurnOrSkips)
{
    int ready = 0;
    const pid_t child = HoldInChild(snapshot, 400, ready);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(ready);

    EXPECT_FALSE(SnapshotLock::TryAcquire(snapshot).has_value()) << "the timer's tick skips";
    try {
        // Far less than the 400 ms of the holder, so it must time out. The message gives whole
        // seconds, and 50 ms reads as 1.
        SnapshotLock::Acquire(snapshot, std::chrono::milliseconds(50));
        ADD_FAILURE() << "acquired a held lock";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), u"ВНИМАНИЕ! Каталог "_s + snapshot
                                    + u" занят другим обновлением остатков дольше 1 с. Повторите обновление позже!"_s);
    }
    const auto start = std::chrono::steady_clock::now();
    // Waits out what is left of the 400 ms.
    SnapshotLock lock = SnapshotLock::Acquire(snapshot, std::chrono::seconds(10));
    EXPECT_TRUE(lock.held());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 confirms that the child held the lock and ended by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Half of the time allowed: the waiter must notice the release soon and not sleep until its
    // deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Ours now: another process cannot have it, until we let go.
    const pid_t tryer = ::fork();
    // The answer comes back as the exit code, 1 for a lock taken. _exit also skips the destructor
    // of the child's copy of lock, which belongs to the parent.
    if (tryer == 0)
        ::_exit(SnapshotLock::TryAcquire(snapshot).has_value() ? 1 : 0);
    ASSERT_EQ(::waitpid(tryer, &status, 0), tryer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a held lock was taken by another process";
    lock.release();
    // The released lock can be had again; this one is a temporary and is let go at the end of the
    // line.
    EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value());
}

TEST_F(Office, AKilledHolderLeavesNoLockBehind)
{
    int ready = 0;
    // A minute is far longer than the test needs, so the child cannot have ended before it is
    // killed.
    const pid_t child = HoldInChild(snapshot, 60000, ready);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(ready);
    EXPECT_FALSE(SnapshotLock::TryAcquire(snapshot).has_value());
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value());
}

TEST_F(Office, ALockFileThatCannotBeMadeNamesTheDirectory)
{
    // The directory was not created, and locking must not create it but name the lock file, the
    // directory and the cause.
    const QString missing = program + u"Temp9/"_s;
    try {
        SnapshotLock::TryAcquire(missing);
        ADD_FAILURE() << "locked a missing directory";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), u"ОШИБКА! Не удается создать файл блокировки "_s + missing + u"tallomir.lock в каталоге "_s
                                    + missing + u": нет такого файла или каталога!"_s);
    }
}

} // namespace
