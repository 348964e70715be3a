#pragma once
// What tallomir-cli writes: UTF-8 on standard output and standard error, the program's
// messages on standard error, and the cells of a list as linear TSV.

#include "common/UserMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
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

// A cell of linear TSV, appended in UTF-8: a tab or line break inside a name must not
// split its row, so tab, line feed, carriage return and backslash are written \t, \n, \r
// and \\.
void AppendTsvCell(QByteArray& utf8, QStringView text);

} // namespace tallomir::cli
