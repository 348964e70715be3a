/*
 * Checks the Russian message for a system error number, and whether the error is blamed on the
 * side being written. The first test walks a table through SystemErrorText and IsWriteSideError;
 * the second covers numbers without a message of their own.
 */
#include "common/SystemErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace tallomir;

TEST(SystemErrorText, NamesTheCauseInRussianAndSaysWhichSideIsAtFault)
{
    const struct {
        int error;
        const char* text;
        // Full disk, quota, rights and size limits count as the writer's fault; a missing file, an
        // I/O error or a directory do not.
        bool writeSide;
    } cases[] = {
        {ENOSPC, "нет места на диске", true},
        {EDQUOT, "нет места на диске: исчерпана дисковая квота", true},
        {EACCES, "нет прав доступа", true},
        {EPERM, "нет прав доступа", true},
        {EROFS, "файловая система доступна только для чтения", true},
        {EFBIG, "нет места на диске: файл превысил допустимый размер", true},
        {ENOENT, "нет такого файла или каталога", false},
        {EIO, "ошибка ввода-вывода", false},
        {EISDIR, "это каталог, а не файл", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SystemErrorText(c.error).toStdString(), c.text);
        EXPECT_EQ(IsWriteSideError(c.error), c.writeSide);
    }
}

TEST(SystemErrorText, AnErrorWithoutATextOfItsOwnKeepsItsNumber)
{
    // The number stays in the text so the cause can still be looked up: where EPROTO is 71, it
    // begins "системная ошибка 71 (".
    EXPECT_TRUE(SystemErrorText(EPROTO).startsWith(QStringLiteral("системная ошибка %1 (").arg(EPROTO)));
    EXPECT_FALSE(SystemErrorText(0).contains(QStringLiteral("Unknown")));
}
