#pragma once
// Where the program keeps its files. A program in a directory of its own (a build tree, a
// copy on a USB stick, a folder in the user's home) keeps everything beside itself. An
// installed one (under <prefix>/bin, templates under <prefix>/share/tallomir, or a
// directory the user cannot write) keeps the configuration, the log and the snapshots in
// the user's own directories, so that every user of the machine has their own.

#include <QString>

namespace tallomir {

struct ProgramPlaces {
    QString programDir;     // the directory of the executable
    bool besideProgram = true;
    QString configDir;      // tallomir.cfg
    QString logDir;         // tallomir.log
    QString snapshotBase;   // Temp<N> directories are made here
    QString templateDir;    // alx_ost.alx and alx_edizm.alx
    QString documentsDir;   // the export's default file; where the file choosers start

    // Everything in `dir`, as the program has always kept it. Every directory ends with "/".
    static ProgramPlaces Beside(const QString& dir);

    // The export's default workbook, "остатки.xlsx" in the documents directory.
    QString defaultExportFile() const;
};

// The places of a program whose executable lies in `programDir`.
ProgramPlaces PlacesOf(const QString& programDir);

// The same with the decision made by the caller: `ownDirUsable` false gives the user's
// directories (from QStandardPaths: configuration, cache, documents).
ProgramPlaces PlacesOf(const QString& programDir, bool ownDirUsable);

// The places of the running program (QCoreApplication::applicationDirPath()).
ProgramPlaces PlacesOfThisProgram();

// The user's guide: "guide/user-guide.md" in the templates' directory, where the build tree
// and the package put it, its pictures beside it.
QString UserGuideFile(const ProgramPlaces& places);

// Creates the configuration and snapshot directories when they are the user's own and do
// not exist yet. Returns "" or a Russian text naming the directory that could not be made.
QString CreateUserDirectories(const ProgramPlaces& places);

} // namespace tallomir
