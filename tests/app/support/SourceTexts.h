#pragma once
// The Russian texts of the program's sources, as a test reads them: every string literal
// (adjacent ones joined, escapes decoded) that holds a Cyrillic letter, with where it
// stands and what it is handed to.

#include <QString>
#include <vector>

namespace tallomir::testing {

struct SourceText {
    QString file;      // relative to the sources' root
    int line = 0;
    QString text;
    // What the text is handed to: the function or constructor whose argument it is
    // (wrappers like QStringLiteral looked through), else the variable or member it is
    // assigned to, else the enclosing initializer's name; "if" and "switch" for a
    // condition, "" at the top of a statement ("return", "throw").
    QString context;
};

// The texts of one source file's contents.
std::vector<SourceText> SourceTextsOf(const QString& file, const QString& contents);

// The texts of every .cpp and .h below `root`, in the order of their files' names.
std::vector<SourceText> SourceTextsBelow(const QString& root);

} // namespace tallomir::testing
