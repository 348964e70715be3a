// A power loss at any moment of the refreshes of one snapshot directory: the next refresh,
// in a new process, shows the list of the sources as they are, never another.
//
// After a first conversion, whose directory is taken as on disk, three refreshes are
// watched call by call (each flush of a file or folder, each rename and link in the
// snapshot directory): a conversion after the balances changed, a refresh over unchanged
// sources, and a conversion after a group's name changed (the balance table's copy kept).
// After every prefix of those calls the directory may hold, for each name, any version the
// calls gave it since the folder was last flushed (the file system may keep the renames in
// any order), or the one it had then; and any set of the versions whose files were not
// flushed before may have lost their bytes while keeping their size, inode and time (a
// power loss before the data reached the disk: the worst case for a record of
// identities). Every such directory is built with the very inodes the refreshes wrote
// (hard links kept aside), and a fresh session refreshes over it.

#include "support/FaultInjection.h"
#include "app/support/SampleTask.h"
#include "stocklist/support/PassChain.h"

#include "app/StockRefresh.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"
#include "source/SourceSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Names the refresh reads; the hidden ones (".<name>.XXXXXX" temporaries and copies kept
// aside for freeing) it only removes.
bool Hidden(const std::string& name) { return name.empty() || name[0] == '.'; }

struct Event {
    enum Kind { SyncFile, SyncFolder, Rename, Link } kind;
    std::string from;     // a name in the snapshot directory (of a rename, link or flush)
    std::string to;
    int version = -1;     // of a rename or link: the version the target gets
    int phase = 0;        // the refresh it belongs to
};

// Every file a rename put under a name in the snapshot directory, kept by a link of its own.
struct Version {
    std::string kept;      // the link's path
    QByteArray bytes;
    struct timespec times[2] {};
};

// The directory after a crash: each name's version, and whether its bytes were lost.
struct NameState {
    int version = -1;   // -1: no such name
    bool lost = false;
    bool operator<(const NameState& o) const { return std::tie(version, lost) < std::tie(o.version, o.lost); }
    bool operator==(const NameState& o) const = default;
};
using DirectoryState = std::map<std::string, NameState>;

class PowerLoss : public ::testing::Test {
protected:
    // Hundreds of refreshes flush their files: in memory, where the disk is not waited for,
    // when there is such a place (the calls are what is watched, not the disk).
    static void SetUpTestSuite()
    {
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }

    void SetUp() override
    {
        FillSampleTask(tasks, chain.accountingDir);
        snapshot = SnapshotDirOf(chain.programDir, 0);
        ASSERT_TRUE(QDir().mkpath(snapshot));
        folder = QFileInfo(snapshot).canonicalFilePath().toStdString();
        kept = chain.temp.path() + QStringLiteral("/kept/");
        ASSERT_TRUE(QDir().mkpath(kept));
        // Templates installed long ago, as they are kept only when old enough.
        for (const char* name : {"alx_ost.alx", "alx_edizm.alx"}) {
            const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, Native(chain.programDir + QLatin1StringView(name)).c_str(), times, 0), 0);
        }
    }

    struct Outcome {
        bool done = false;
        QString message;
        std::vector<StockGridModel::Row> rows;
    };

    // A refresh as a new process makes it: a session of its own.
    Outcome refresh()
    {
        ExportSession session;
        RefreshContext context{chain.programDir, chain.programDir, tasks, chain.log, chain.messages, session,
                               [] { return TreeMonth; }};
        const RefreshResult result =
            StockRefresh(context).RefreshBtnClick(RefreshRequest{0, true, ViewMode::Simple, false});
        RemoveRetired(result.retiredCopies);
        return {result.done(), result.message, result.rows};
    }

    // The five accounting tables of one state of the sources, written `secondsAgo` in the
    // past (old enough to be kept) and kept aside, so that each state can be put back with
    // its very inodes and times.
    std::map<QString, QString> writeSources(const TinyTree& tree, int secondsAgo, const QString& name)
    {
        WriteTinyTree(chain.accountingDir, tree, TreeMonth);
        std::map<QString, QString> files;
        const QString aside = kept + name + u'/';
        EXPECT_TRUE(QDir().mkpath(aside));
        for (const QString& relative : SourceNames()) {
            const QString path = chain.accountingDir + relative;
            const struct timespec times[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, Native(path).c_str(), times, 0), 0) << Native(path);
            const QString copy = aside + QFileInfo(relative).fileName();
            EXPECT_EQ(::link(Native(path).c_str(), Native(copy).c_str()), 0);
            files[relative] = copy;
        }
        return files;
    }

    void putSources(const std::map<QString, QString>& files)
    {
        for (const auto& [relative, copy] : files) {
            const std::string path = Native(chain.accountingDir + relative);
            ::unlink(path.c_str());
            ASSERT_EQ(::link(Native(copy).c_str(), path.c_str()), 0);
        }
    }

    QStringList SourceNames() const
    {
        const QString balance = QFileInfo(chain.balanceFile).fileName();
        return {u"dbf_ck/"_s + balance, u"dbf_s/sc_pdr.dbf"_s, u"dbf_s/mc_gr.dbf"_s, u"dbf_s/mc_pgr.dbf"_s,
                u"dbf_ck/ck_nspr.dbf"_s};
    }

    // The name of `path` when it lies in the snapshot directory, else "".
    std::optional<std::string> NameIn(std::string path) const
    {
        for (std::size_t at; (at = path.find("//")) != std::string::npos;)
            path.erase(at, 1);
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || path.substr(0, slash) != folder)
            return std::nullopt;
        return path.substr(slash + 1);
    }

    // The file `path` kept aside as a new version, its inode and all; its index.
    int Keep(const std::string& path)
    {
        Version version;
        version.kept = Native(kept) + "v" + std::to_string(versions.size());
        EXPECT_EQ(::link(path.c_str(), version.kept.c_str()), 0) << path;
        QFile file(QString::fromStdString(version.kept));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        version.bytes = file.readAll();
        struct stat info {};
        EXPECT_EQ(::stat(version.kept.c_str(), &info), 0);
        version.times[0] = info.st_atim;
        version.times[1] = info.st_mtim;
        versions.push_back(std::move(version));
        return int(versions.size()) - 1;
    }

    // The directory as the first conversion left it, taken as on disk: the start of every
    // crash below.
    void TakeAsOnDisk()
    {
        for (const QString& entry : QDir(snapshot).entryList(QDir::Files | QDir::System)) {
            if (entry == u"tallomir.lock"_s)
                continue;   // made by whichever refresh comes, never replaced
            initial[entry.toStdString()] = Keep(Native(snapshot + entry));
        }
    }

    // Runs `phase` of the refreshes with every call recorded.
    Outcome watched(int phase)
    {
        FaultPlan plan;
        plan.counts = InFolder(folder);
        plan.observe = [this, phase](const FileEvent& event) {
            const std::optional<std::string> from = NameIn(event.path);
            if (event.call == FaultCall::Sync) {
                if (event.folder && event.path == folder)
                    events.push_back({Event::SyncFolder, {}, {}, -1, phase});
                else if (from)
                    events.push_back({Event::SyncFile, *from, {}, -1, phase});
                return;
            }
            const std::optional<std::string> to = NameIn(event.other);
            if (!from || !to)
                return;
            Event recorded{event.call == FaultCall::Rename ? Event::Rename : Event::Link, *from, *to, -1, phase};
            if (!Hidden(*to))
                recorded.version = Keep(event.path);   // the file that gets the name, as it is now
            events.push_back(recorded);
        };
        FaultInjection journal(std::move(plan));
        return refresh();
    }

    // What the calls up to `crash` (exclusive) may have left on disk.
    std::set<DirectoryState> StatesAt(std::size_t crash)
    {
        // The names as the calls made them, and as the last flush of the folder made them
        // durable; a temporary's flush before its rename counts for the version it became.
        std::map<std::string, int> live = initial;
        std::map<std::string, int> durable = initial;
        std::map<std::string, int> temporarySynced;
        std::vector<int> syncedAt(versions.size(), -1);
        for (const auto& [name, version] : initial)
            syncedAt[std::size_t(version)] = 0;
        std::size_t lastFolderSync = 0;   // events before it are durable names
        for (std::size_t i = 0; i < crash; ++i) {
            const Event& e = events[i];
            switch (e.kind) {
            case Event::SyncFile:
                if (Hidden(e.from))
                    temporarySynced[e.from] = int(i);
                else if (live.count(e.from) && syncedAt[std::size_t(live[e.from])] < 0)
                    syncedAt[std::size_t(live[e.from])] = int(i);
                break;
            case Event::SyncFolder:
                durable = live;
                lastFolderSync = i + 1;
                break;
            case Event::Rename:
            case Event::Link: {
                int version = e.version;
                if (e.kind == Event::Rename && version >= 0 && temporarySynced.count(e.from))
                    syncedAt[std::size_t(version)] = temporarySynced[e.from];
                if (e.kind == Event::Rename)
                    live.erase(e.from);
                if (version >= 0)
                    live[e.to] = version;
                break;
            }
            }
        }
        // Per name: the durable version, or any one an unflushed call gave it (or took).
        std::map<std::string, std::set<int>> choices;
        for (const auto& [name, version] : durable)
            choices[name].insert(version);
        for (std::size_t i = lastFolderSync; i < crash; ++i) {
            const Event& e = events[i];
            if (e.kind != Event::Rename && e.kind != Event::Link)
                continue;
            if (!Hidden(e.to)) {
                choices[e.to].insert(e.version);
                if (!durable.count(e.to))
                    choices[e.to].insert(-1);
            }
            if (e.kind == Event::Rename && !Hidden(e.from))
                choices[e.from].insert(-1);
        }
        std::set<DirectoryState> states{DirectoryState()};
        for (const auto& [name, versionsOfName] : choices) {
            std::set<DirectoryState> more;
            for (const DirectoryState& state : states)
                for (const int version : versionsOfName) {
                    DirectoryState whole = state;
                    whole[name] = {version, false};
                    more.insert(whole);
                    if (version >= 0 && syncedAt[std::size_t(version)] < 0) {
                        DirectoryState lost = state;
                        lost[name] = {version, true};
                        more.insert(lost);
                    }
                }
            states = std::move(more);
        }
        return states;
    }

    void Build(const DirectoryState& state)
    {
        for (const QString& entry : QDir(snapshot).entryList(QDir::Files | QDir::Hidden | QDir::System))
            ASSERT_TRUE(QFile::remove(snapshot + entry));
        for (const auto& [name, file] : state) {
            if (file.version < 0)
                continue;
            const Version& version = versions[std::size_t(file.version)];
            if (file.lost) {
                // The second half of the bytes never reached the disk: zeros, the same
                // size, inode and time.
                QByteArray spoilt = version.bytes;
                std::fill(spoilt.begin() + spoilt.size() / 2, spoilt.end(), '\0');
                Overwrite(version, spoilt);
            }
            ASSERT_EQ(::link(version.kept.c_str(), Native(snapshot + QString::fromStdString(name)).c_str()), 0);
        }
    }

    void Restore(const DirectoryState& state)
    {
        for (const auto& [name, file] : state)
            if (file.lost)
                Overwrite(versions[std::size_t(file.version)], versions[std::size_t(file.version)].bytes);
    }

    static void Overwrite(const Version& version, const QByteArray& bytes)
    {
        const int fd = ::open(version.kept.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0), bytes.size());
        ASSERT_EQ(::futimens(fd, version.times), 0);
        ::close(fd);
    }

    static std::string Describe(const DirectoryState& state)
    {
        std::string text;
        for (const auto& [name, file] : state)
            text += name + "=" + (file.version < 0 ? "none" : "v" + std::to_string(file.version))
                    + (file.lost ? "(lost)" : "") + " ";
        return text;
    }

    TinyTree tree = SampleTree();
    PassChain chain{tree};
    TaskTable tasks;
    QString snapshot;
    std::string folder;
    QString kept;
    std::vector<Event> events;
    std::vector<Version> versions;
    std::map<std::string, int> initial;   // the names on disk before the watched calls
};

TEST_F(PowerLoss, AtEveryCallTheNextRefreshShowsTheListOfTheSourcesOrConvertsAgain)
{
    // The sources of each phase, and the list a refresh over them shows.
    struct Phase {
        std::map<QString, QString> sources;
        std::vector<StockGridModel::Row> rows;
        std::size_t start = 0, end = 0;   // its calls
    };
    std::vector<Phase> phases(4);
    const QString balance = SourceNames().front();
    const QString groups = u"dbf_s/mc_gr.dbf"_s;

    phases[0].sources = writeSources(tree, 180, u"first"_s);
    const Outcome first = refresh();
    ASSERT_TRUE(first.done) << first.message.toStdString();
    phases[0].rows = first.rows;
    TakeAsOnDisk();

    // A posting: the balance table alone changes.
    TinyTree posted = tree;
    for (StockRow& row : posted.rows)
        row.kolvs += 1;
    phases[1].sources = phases[0].sources;
    phases[1].sources[balance] = writeSources(posted, 120, u"posted"_s)[balance];
    phases[2].sources = phases[1].sources;
    // A group renamed: the balance table's copy is kept, the working tables made again.
    TinyTree renamed = posted;
    renamed.groups.front().name += u" и грунтовки"_s;
    phases[3].sources = phases[1].sources;
    phases[3].sources[groups] = writeSources(renamed, 60, u"renamed"_s)[groups];

    std::vector<std::uint64_t> taken(phases.size());
    for (std::size_t p = 1; p < phases.size(); ++p) {
        putSources(phases[p].sources);
        phases[p].start = events.size();
        const std::uint64_t before = dbase::RecordsTakenFromEarlier();
        const Outcome run = watched(int(p));
        taken[p] = dbase::RecordsTakenFromEarlier() - before;
        ASSERT_TRUE(run.done) << run.message.toStdString();
        phases[p].rows = run.rows;
        phases[p].end = events.size();
    }
    ASSERT_NE(phases[1].rows, phases[0].rows);
    ASSERT_EQ(phases[2].rows, phases[1].rows);
    ASSERT_NE(phases[3].rows, phases[1].rows);
    EXPECT_EQ(phases[2].start, phases[2].end) << "a refresh over kept tables writes nothing";
    // The stock table made again from the one before with only the changed records
    // converted: none after a group was renamed; after the posting every record changed,
    // but the earlier files were taken all the same (none of their records).
    EXPECT_EQ(taken[3], dbase::DbfTable::Open(Native(snapshot + u"ost.dbf"_s)).recordCount())
        << "the stock table after a group was renamed";
    for (const std::size_t p : {1u, 3u}) {
        // Each conversion ends with the folder's flush after its record's rename.
        ASSERT_GT(phases[p].end, phases[p].start);
        EXPECT_EQ(events[phases[p].end - 1].kind, Event::SyncFolder);
    }

    int states = 0, keptTables = 0, fromEarlier = 0;
    std::set<std::pair<std::size_t, DirectoryState>> tried;
    for (std::size_t crash = 0; crash <= events.size(); ++crash) {
        for (const DirectoryState& state : StatesAt(crash)) {
            // The sources at that moment: those of every phase the moment lies in (at the
            // border of two, the change of the sources may have come or not).
            for (std::size_t p = 0; p < phases.size(); ++p) {
                if (crash < phases[p].start || crash > phases[p].end || !tried.insert({p, state}).second)
                    continue;
                if (p > 0 && phases[p].sources == phases[p - 1].sources && tried.count({p - 1, state}))
                    continue;
                ++states;
                putSources(phases[p].sources);
                Build(state);
                const std::string stockTable = Native(snapshot + u"alx_ost.dbf"_s);
                struct stat was {};
                const bool hadTable = ::stat(stockTable.c_str(), &was) == 0;
                const std::uint64_t before = dbase::RecordsTakenFromEarlier();
                const Outcome next = refresh();
                fromEarlier += dbase::RecordsTakenFromEarlier() > before;
                Restore(state);
                ASSERT_TRUE(next.done) << "crash before call " << crash << ": " << Describe(state) << "\n"
                                       << next.message.toStdString();
                ASSERT_EQ(next.rows, phases[p].rows)
                    << "a wrong list after a crash before call " << crash << ": " << Describe(state);
                struct stat is {};
                if (hadTable && ::stat(stockTable.c_str(), &is) == 0 && is.st_ino == was.st_ino)
                    ++keptTables;
            }
        }
    }
    std::printf("%zu calls watched, %d directories after a power loss: %d kept their working tables, the "
                "others converted again (%d of them taking the unchanged balances from the stock table before)\n",
                events.size(), states, keptTables, fromEarlier);
}

} // namespace
