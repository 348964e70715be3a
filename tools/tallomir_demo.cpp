// tallomir-demo: writes a made-up accounting directory (and, when asked, a tallomir.cfg
// pointing at it) to try the program and its benchmarks on.

#include "DemoTree.h"

#include "common/Error.h"
#include "common/ProgramPlaces.h"

#include <QDir>
#include <QFileInfo>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// On request (--help) the usage goes to standard output and is a success; after a
// mistake it goes to standard error.
int Usage(bool asked = false)
{
    std::fputs("usage: tallomir-demo --out DIR [--items N] [--stores K] [--seed S] [--date YYYY-MM-DD]\n"
               "                     [--config PROGRAMDIR]\n"
               "  Writes DIR/dbf_ck/ost_MMYY.dbf for the month of --date (default today) and the month\n"
               "  before, DIR/dbf_ck/ck_nspr.dbf, DIR/dbf_s/sc_pdr.dbf, mc_gr.dbf and mc_pgr.dbf.\n"
               "  With --config, also PROGRAMDIR/tallomir.cfg with one task per store, unless it exists.\n"
               "  The installed program reads ~/.config/tallomir/tallomir.cfg: give --config ~/.config/tallomir.\n",
               asked ? stdout : stderr);
    // Exit status 2 marks a command-line mistake; main keeps 1 for a tallomir::Error raised while
    // the files are being written.
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // arguments() needs the QCoreApplication above to exist; its first entry is the program name,
    // dropped so that the loop sees just the options.
    QStringList args = app.arguments();
    args.removeFirst();

    demo::DemoTreeOptions options;
    QString configDir;
    // Options come as key and value pairs, so each turn consumes two entries. A repeated option
    // overwrites the earlier value, and nothing is written to disk until the whole line has been
    // parsed.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        // Tested before a value is demanded, because help takes none. It is recognised only where
        // a key is expected: in "--out --help" the second word becomes the directory name.
        if (key == u"--help"_s || key == u"-h"_s)
            return Usage(true);
        if (i + 1 >= args.size())
            return Usage();
        const QString value = args[++i];
        // Stays true for the plain text options; the number and date branches clear it when the
        // value does not parse, e.g. "--items ten" or "--date 2024-02-30".
        bool ok = true;
        if (key == u"--out"_s)
            options.outDir = value;
        else if (key == u"--items"_s)
            options.items = value.toInt(&ok);
        else if (key == u"--stores"_s)
            options.stores = value.toInt(&ok);
        else if (key == u"--seed"_s)
            options.seed = value.toULongLong(&ok);
        else if (key == u"--date"_s)
            ok = (options.date = QDate::fromString(value, Qt::ISODate)).isValid();
        else if (key == u"--config"_s)
            configDir = value;
        else
            return Usage();
        if (!ok) {
            std::fprintf(stderr, "tallomir-demo: bad value for %s: %s\n", qPrintable(key), qPrintable(value));
            return 2;
        }
    }
    // Catches both a missing --out and an empty one; the other options may be left out.
    if (options.outDir.isEmpty())
        return Usage();

    try {
        // The tables come first because the configuration step needs the summary. If that later
        // step throws, the tables are already on disk and the exit status is still 1.
        const demo::DemoTreeSummary summary = demo::GenerateDemoTree(options);
        std::printf("%s: %lld balance rows, %zu stores\n", qPrintable(summary.currentBalanceFile),
                    static_cast<long long>(summary.balanceRows), summary.stores.size());
        if (!configDir.isEmpty()) {
            // The configuration directory of the installed program gets workbooks in the
            // user's documents, not among the settings.
            const ProgramPlaces places = PlacesOfThisProgram();
            // cleanPath drops a trailing slash, so one is added back to compare with configDir:
            // "/home/u/x" and "/home/u/x/" both become "/home/u/x/". Symbolic links are not
            // resolved, so a linked path counts as a different directory.
            const bool own = QDir::cleanPath(QFileInfo(configDir).absoluteFilePath()) + u'/' == places.configDir;
            // A false result means an existing tallomir.cfg was kept, which is reported but still
            // ends with status 0.
            if (demo::WriteDemoConfiguration(configDir, options.outDir, summary, own ? places.documentsDir : QString()))
                std::printf("%s/tallomir.cfg written\n", qPrintable(configDir));
            else
                std::printf("%s/tallomir.cfg exists, left as it is\n", qPrintable(configDir));
        }
    } catch (const Error& error) {
        std::fprintf(stderr, "tallomir-demo: %s\n", error.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
