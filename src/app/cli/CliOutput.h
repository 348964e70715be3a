#pragma once
// What tallomir-cli writes: UTF-8 on standard output and standard error, the program's
// messages on standard error; the cells of a list as linear TSV (AppendTsvCell, common).

#include "common/TextHelpers.h"
#include "common/UserMessages.h"

#include <QString>
#include <cstdio>

namespace tallomir::cli {

void Print(FILE* stream, const QString& text);
void Print(FILE* stream, const QByteArray& utf8);
void PrintLine(FILE* stream, const QString& text);

// Standard output is buffered: a full disk or a closed pipe shows only once it is flushed.
// A list that did not reach its reader must not end with success.
bool OutputWritten();
QString OutputFailure();

class StderrMessages : public UserMessages {
public:
    void showMessage(const QString& text) override { PrintLine(stderr, text); }
};

} // namespace tallomir::cli
