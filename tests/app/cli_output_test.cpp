// Every command and option of tallomir-cli, run on the demo tree: standard output,
// standard error and the exit code, byte for byte as recorded in data/cli/. Scripts
// depend on all three, so a change here is a change for its users.
//
// The records hold the temporary directory as @TMP@, the program's own directory as
// @BIN@ and the balance date as @DATE@. TALLOMIR_RECORD_CLI=1 writes them anew from the
// program as it is built now.

#include "DemoProgram.h"

#include "config/Configuration.h"
#include "config/TaskTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

struct Case {
    const char* name;   // the record's file name in data/cli/
    QStringList args;   // @DIR@ the program directory, @EMPTY@ one without tallomir.cfg,
                        // @NOTASKS@ one whose tallomir.cfg holds no task
};

// In this order: the exports find the workbooks the earlier ones wrote.
const Case Cases[] = {
    {"no-command", {}},
    {"help", {"--help"}},
    {"help-short", {"-h"}},
    {"help-ignores-the-rest", {"--help", "--bogus"}},
    {"unknown-command", {"list"}},
    {"option-for-a-command", {"--dir", "@DIR@"}},
    {"show-help", {"show", "--help"}},
    {"show-help-short", {"show", "-h"}},
    {"show-help-names-the-dir", {"show", "--help", "--dir", "@DIR@"}},
    {"show-help-after-the-dir", {"show", "--dir", "@DIR@", "--help"}},
    {"stores-help", {"stores", "--help"}},
    {"export-help", {"export", "--help"}},
    {"export-help-names-the-dir", {"export", "--dir", "@DIR@", "-h"}},
    {"show", {"show", "--dir", "@DIR@"}},
    {"show-store-2", {"show", "--dir", "@DIR@", "--store", "2"}},
    {"show-store-3-extended", {"show", "--store", "3", "--dir", "@DIR@", "--extended"}},
    {"show-simple", {"show", "--dir", "@DIR@", "--simple"}},
    {"show-hidden", {"show", "--dir", "@DIR@", "--show-hidden"}},
    {"show-zero", {"show", "--dir", "@DIR@", "--show-zero"}},
    {"show-everything-extended", {"show", "--dir", "@DIR@", "--extended", "--show-zero", "--show-hidden", "--store", "2"}},
    {"show-extended-twice", {"show", "--dir", "@DIR@", "--extended", "--extended"}},
    {"show-last-store-wins", {"show", "--dir", "@DIR@", "--store", "3", "--store", "2"}},
    {"show-dir-with-slash", {"show", "--dir", "@DIR@/"}},
    // No balance moves between these runs: each prints the caption row alone, the first
    // for want of a previous list, the others finding nothing changed.
    {"show-changes-first", {"show", "--dir", "@DIR@", "--changes"}},
    {"show-changes-again", {"show", "--changes", "--dir", "@DIR@"}},
    {"show-changes-store-2-extended", {"show", "--dir", "@DIR@", "--store", "2", "--extended", "--changes"}},
    {"show-changes-zero-rows-too", {"show", "--dir", "@DIR@", "--changes", "--show-zero"}},
    {"show-changes-twice", {"show", "--dir", "@DIR@", "--changes", "--changes"}},
    {"show-changes-with-a-value", {"show", "--dir", "@DIR@", "--changes=1"}},
    {"show-changes-store-4-of-3", {"show", "--dir", "@DIR@", "--store", "4", "--changes"}},
    {"show-extended-and-simple", {"show", "--extended", "--simple"}},
    {"show-simple-and-extended", {"show", "--dir", "@DIR@", "--simple", "--extended"}},
    {"show-store-0", {"show", "--store", "0"}},
    {"show-store-negative", {"show", "--store", "-1"}},
    {"show-store-not-a-number", {"show", "--store", "x"}},
    {"show-store-missing", {"show", "--store"}},
    {"show-store-takes-the-next-option", {"show", "--store", "--extended"}},
    {"show-dir-missing", {"show", "--dir"}},
    {"show-dir-empty", {"show", "--dir", ""}},
    {"show-unknown-option", {"show", "--bogus"}},
    {"show-short-unknown-option", {"show", "-x"}},
    {"show-argument", {"show", "--dir", "@DIR@", "somefile"}},
    {"show-store-4-of-3", {"show", "--dir", "@DIR@", "--store", "4"}},
    {"show-without-tallomir-cfg", {"show", "--dir", "@EMPTY@"}},
    {"show-without-tasks", {"show", "--dir", "@NOTASKS@"}},
    {"stores", {"stores", "--dir", "@DIR@"}},
    {"stores-without-tasks", {"stores", "--dir", "@NOTASKS@"}},
    {"stores-without-tallomir-cfg", {"stores", "--dir", "@EMPTY@"}},
    {"stores-store", {"stores", "--store", "1"}},
    {"stores-extended", {"stores", "--extended"}},
    {"stores-argument", {"stores", "x"}},
    {"export-store-2", {"export", "--dir", "@DIR@", "--store", "2"}},
    {"export-store-2-again", {"export", "--store", "2", "--dir", "@DIR@"}},
    {"export-named-xls", {"export", "--dir", "@DIR@", "@TMP@/остатки.xls"}},
    {"export-relative-name", {"export", "--dir", "@DIR@", "relative.xlsx"}},
    {"export-store-4-of-3", {"export", "--dir", "@DIR@", "--store", "4"}},
    {"export-without-tasks", {"export", "--dir", "@NOTASKS@"}},
    {"export-two-files", {"export", "a.xlsx", "b.xlsx"}},
    {"export-empty-file-name", {"export", ""}},
    {"export-dash", {"export", "-"}},
    {"export-extended-and-simple", {"export", "--extended", "--simple"}},
    {"export-csv-extended-show-zero", {"export", "--dir", "@DIR@", "--store", "2", "--extended", "--show-zero", "@TMP@/остатки.csv"}},
    {"export-pdf-by-its-extension", {"export", "--dir", "@DIR@", "--show-hidden", "@TMP@/остатки.PDF"}},
    {"export-format-pdf", {"export", "--dir", "@DIR@", "--format", "pdf", "@TMP@/остатки.xlsx"}},
    {"export-format-csv-by-the-task", {"export", "--dir", "@DIR@", "--store", "3", "--format", "CSV"}},
    {"export-format-unknown", {"export", "--format", "odt"}},
    {"export-format-missing", {"export", "--format"}},
    {"export-csv-not-in-a-folder", {"export", "--dir", "@DIR@", "@DIR@/tallomir.cfg/остатки.csv"}},
    {"export-store-not-a-number", {"export", "--store", "x"}},
    {"export-dir-missing", {"export", "--dir"}},
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no record>");
}

// The record of one run: exit code, then each stream with its length, so that every
// byte (a missing final line feed too) is part of the comparison.
QByteArray Record(int exitCode, const QByteArray& out, const QByteArray& err)
{
    return "exit " + QByteArray::number(exitCode) + "\nstdout " + QByteArray::number(out.size()) + '\n' + out
           + "\nstderr " + QByteArray::number(err.size()) + '\n' + err;
}

class CliOutputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    CliOutputTest()
    {
        root = QDir(temp.path()).canonicalPath();
        programDir = root + QStringLiteral("/program");
        accountingDir = root + QStringLiteral("/finecko/");
        const demo::DemoTreeSummary summary = DemoProgram::generate(accountingDir, 60, 3, 11);
        demo::WriteDemoConfiguration(programDir + u'/', accountingDir, summary);
        balanceDate = QFileInfo(summary.currentBalanceFile).lastModified().toString(QStringLiteral("dd.MM.yyyy"));

        QDir().mkpath(root + QStringLiteral("/empty"));
        const QString noTasks = root + QStringLiteral("/notasks/");
        QDir().mkpath(noTasks);
        SaveConfiguration(noTasks, TaskTable(), ViewSettings{});
    }

    QStringList Arguments(const QStringList& args) const
    {
        QStringList out;
        for (QString arg : args)
            out.append(arg.replace(QStringLiteral("@DIR@"), programDir)
                           .replace(QStringLiteral("@EMPTY@"), root + QStringLiteral("/empty"))
                           .replace(QStringLiteral("@NOTASKS@"), root + QStringLiteral("/notasks"))
                           .replace(QStringLiteral("@TMP@"), root));
        return out;
    }

    QByteArray Normalised(QByteArray bytes) const
    {
        return bytes.replace(root.toUtf8(), "@TMP@")
            .replace(QDir(QStringLiteral(TALLOMIR_BIN_DIR)).canonicalPath().toUtf8(), "@BIN@")
            .replace(balanceDate.toUtf8(), "@DATE@");
    }

    QByteArray Run(const QStringList& args) const
    {
        QProcess process;
        process.setWorkingDirectory(root);
        process.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"), Arguments(args));
        if (!process.waitForStarted() || !process.waitForFinished(120000))
            return "did not run";
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        return Record(code, Normalised(out), Normalised(err));
    }

    QTemporaryDir temp;
    QString root;
    QString programDir;   // without the final "/", as a user types it
    QString accountingDir;
    QString balanceDate;
};

TEST_F(CliOutputTest, EveryCommandAndOptionGivesTheRecordedOutputAndExitCode)
{
    const bool record = qEnvironmentVariableIntValue("TALLOMIR_RECORD_CLI") == 1;
    for (const Case& c : Cases) {
        const QString file = QStringLiteral(CLI_RECORDS_DIR "/") + QString::fromLatin1(c.name) + QStringLiteral(".txt");
        const QByteArray got = Run(c.args);
        if (record) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
            out.write(got);
            continue;
        }
        EXPECT_EQ(got.toStdString(), ReadAll(file).toStdString())
            << c.name << ": tallomir-cli " << c.args.join(u' ').toStdString();
    }
}

} // namespace
