// tallomir-cli export as a whole process on a failing disk: the fault injector is put in
// front of the process with LD_PRELOAD and fails its N-th write, fsync, close, rename or
// link in the workbook's folder, for every N, with ENOSPC, EIO, EDQUOT and EFBIG in turn.
// The process then ends with a message on its standard error that names the workbook and
// the cause (or succeeds, when the call did not matter), the workbook is the old one or
// completely the new one, and the next run succeeds.

#include "DemoProgram.h"
#include "workbook/WorkbookTestSupport.h"

#include "common/SystemErrorText.h"
#include "workbook/Package.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const int Errors[] = {ENOSPC, EIO, EDQUOT, EFBIG};

struct Exit {
    int exitCode = -1;
    QString err;
    int calls = 0;
    bool fired = false;
};

class FaultShim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    FaultShim()
    {
        demo.ageSources();
        QDir().mkpath(folder);
        RunScript(QStringLiteral("make_workbook.py"), {book});
        before = FileBytes(book);
    }

    // tallomir-cli export into the book; with `failAt` >= 0 under the injector.
    Exit exportBook(int failAt, int error, int linkError)
    {
        QProcess process;
        if (failAt >= 0) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TALLOMIR_FAULT_SHIM));
            env.insert(QStringLiteral("TALLOMIR_FAULT_PATH"),
                       QRegularExpression::escape(QFileInfo(folder).canonicalFilePath()) + QStringLiteral("(/.*)?"));
            env.insert(QStringLiteral("TALLOMIR_FAULT_AT"), QString::number(failAt));
            env.insert(QStringLiteral("TALLOMIR_FAULT_ERRNO"), QString::number(error));
            env.insert(QStringLiteral("TALLOMIR_FAULT_LINK_ERRNO"), QString::number(linkError));
            env.insert(QStringLiteral("TALLOMIR_FAULT_REPORT"), report);
            // The injector comes before the sanitizers' runtime in the debug build.
            env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
            process.setProcessEnvironment(env);
        }
        QFile::remove(report);
        process.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"),
                      {QStringLiteral("export"), QStringLiteral("--dir"), demo.programDir, book});
        Exit run;
        if (!process.waitForFinished(120000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.err = QString::fromUtf8(process.readAllStandardError());
        const QList<QByteArray> counted = FileBytes(report).trimmed().split(' ');
        if (counted.size() == 2) {
            run.calls = counted[0].toInt();
            run.fired = counted[1] == "1";
        }
        return run;
    }

    std::map<std::string, std::string> parts() const
    {
        std::map<std::string, std::string> all;
        try {
            const Package package = Package::open(book);
            for (const char* name : {"xl/workbook.xml", "[Content_Types].xml", "xl/_rels/workbook.xml.rels",
                                     "xl/styles.xml", "xl/worksheets/sheet4.xml", "xl/worksheets/sheet2.xml",
                                     "xl/worksheets/sheet1.xml"})
                all[name] = package.read(name);
        } catch (const Error&) {
        }
        return all;
    }

    void injectEveryCall(const char* name, int linkError)
    {
        WriteBytes(book, before);
        const Exit counting = exportBook(0, 0, linkError);
        ASSERT_EQ(counting.exitCode, 0) << counting.err.toStdString();
        ASSERT_GT(counting.calls, 0) << "the injector saw no call";
        const auto expected = parts();
        // The export's sheet (the fourth part) is the one selected; the sheet that was
        // (the second) lost its flag in the new file.
        ASSERT_NE(expected.at("xl/worksheets/sheet4.xml").find("tabSelected=\"1\""), std::string::npos);
        ASSERT_EQ(expected.at("xl/worksheets/sheet2.xml").find("tabSelected=\"1\""), std::string::npos);
        ASSERT_NE(expected.at("xl/worksheets/sheet2.xml").find("tabSelected=\"0\""), std::string::npos);
        for (int n = 1; n <= counting.calls; ++n) {
            const int error = Errors[n % std::size(Errors)];
            SCOPED_TRACE(std::string(name) + ", call " + std::to_string(n) + ", " + std::strerror(error));
            WriteBytes(book, before);
            const Exit run = exportBook(n, error, linkError);
            EXPECT_TRUE(run.fired);
            const bool isOld = FileBytes(book) == before;
            const bool isNew = parts() == expected;
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "ended by a signal: " << run.exitCode;
            if (run.exitCode == 0) {
                EXPECT_TRUE(isNew) << "told done, and the workbook is not the new one";
            } else {
                EXPECT_TRUE(isOld || isNew) << "the workbook is neither the old one nor the new one";
                EXPECT_TRUE(run.err.contains(book)) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains(SystemErrorText(error))) << run.err.toStdString();
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("остатки.xlsx")});
            const Exit next = exportBook(-1, 0, 0);
            EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
            EXPECT_EQ(parts(), expected);
        }
        std::printf("[ faults   ] tallomir-cli export, %s: %d calls, %d failures injected\n", name, counting.calls,
                    counting.calls);
    }

    DemoProgram demo{150, 1};
    QString folder = demo.temp.path() + QStringLiteral("/книги");
    QString book = folder + QStringLiteral("/остатки.xlsx");
    QString report = demo.temp.path() + QStringLiteral("/faults.txt");
    QByteArray before;
};

TEST_F(FaultShim, ExportIntoAWorkbookWithALinkAsItsBackup)
{
    injectEveryCall("hard-link backup", 0);
}

TEST_F(FaultShim, ExportIntoAWorkbookWithACopyAsItsBackup)
{
    injectEveryCall("copy backup", EPERM);
}

} // namespace
