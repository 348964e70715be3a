// tallomir-make-templates DIR: writes the empty working-table templates alx_ost.alx and
// alx_edizm.alx that are installed beside the program.

#include "common/Error.h"
#include "source/WorkingTables.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tallomir-make-templates DIR\n", stderr);
        return 2;
    }
    try {
        tallomir::WriteWorkingTableTemplates(QString::fromLocal8Bit(argv[1]));
    } catch (const tallomir::Error& error) {
        std::fprintf(stderr, "tallomir-make-templates: %s\n", error.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
