#include "source/SourceSnapshot.h"

#include "common/EventLog.h"
#include "common/CaseInsensitivePath.h"
#include "common/UserMessages.h"
#include "source/FileCopy.h"
#include "source/WorkingTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tallomir {

namespace {

// Directories of the task table end with "/"; one without it is joined all the same.
QString Join(const QString& directory, const QString& name)
{
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory + name;
    return directory + u'/' + name;
}

std::filesystem::path NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromNative(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// The file's real name when the tree holds it in whatever case, else the name as built.
QString FindInAccountingTree(const QString& accountingDir, const QString& relative)
{
    if (auto found = FindCaseInsensitive(NativePath(accountingDir), QFile::encodeName(relative).toStdString()))
        return FromNative(*found);
    return Join(accountingDir, relative);
}

struct Period {
    QString mm, yy;   // the month of `today`
    QString pm, py;   // the month before it
};

Period PeriodsOf(const QDate& today)
{
    Period p;
    p.mm = today.toString(QStringLiteral("MM"));
    p.yy = today.toString(QStringLiteral("yy"));
    const int month = p.mm.toInt();
    const int year = p.yy.toInt();
    if (month <= 1) {
        p.pm = QStringLiteral("12");
        p.py = year <= 0 ? QStringLiteral("99") : QString::number(year - 1);
    } else {
        p.pm = QString::number(month - 1);
        p.py = p.yy;
    }
    p.pm = p.pm.rightJustified(2, u'0');
    p.py = p.py.rightJustified(2, u'0');
    return p;
}

QString BalanceFile(const QString& mmyy) { return QStringLiteral("dbf_ck/ost_") + mmyy + QStringLiteral(".dbf"); }

// The balance table of the month, or the previous month's after the warning that says why.
QString ChooseBalanceFile(const QString& accountingDir, const QDate& today, UserMessages& messages)
{
    const Period p = PeriodsOf(today);
    const QString current = FindInAccountingTree(accountingDir, BalanceFile(p.mm + p.yy));
    const QFileInfo info(current);
    if (info.isFile() && info.size() >= 2048)
        return current;
    const QString tail = QStringLiteral("! Из-за этого будут отображены данные за предыдущий период (") + p.pm
                         + u'.' + p.py
                         + QStringLiteral(")! Для исправления данной ситуации необходимо, в ФинЭко, осуществить "
                                          "переход на текущий месяц!");
    if (info.isFile())
        messages.showMessage(QStringLiteral("ВНИМАНИЕ! Данные за ") + p.mm + u'.' + p.yy
                             + QStringLiteral(" в файле отсутствуют") + tail);
    else
        messages.showMessage(QStringLiteral("ВНИМАНИЕ! Файл данных за ") + p.mm + u'.' + p.yy
                             + QStringLiteral(" не найден") + tail);
    return FindInAccountingTree(accountingDir, BalanceFile(p.pm + p.py));
}

struct Copy {
    QString source;
    QString target;   // name in the snapshot directory
    QString suffix;   // of the log line when the copy fails
    bool tellUser;
};

} // namespace

QString SnapshotDirOf(const QString& programDir, int storeIndex)
{
    return Join(programDir, QStringLiteral("Temp") + QString::number(storeIndex + 1) + u'/');
}

QString PrepareSnapshotDir(const QString& wantedDir, const QString& programDir, EventLog& log)
{
    if (QFileInfo(wantedDir).isDir() || QDir().mkdir(wantedDir))
        return wantedDir;
    log.WriteLog(QStringLiteral("ОШИБКА! Немогу создать временную директорию! Копирую файлы в каталог программы!"));
    return programDir;
}

bool CopySourceTables(const QString& accountingDir, const QString& snapshotDir, const QString& templateDir,
                      const QDate& today, EventLog& log, UserMessages& messages)
{
    const QString lost = QStringLiteral(" выделение остатков невозможно!");
    const Copy copies[] = {
        {ChooseBalanceFile(accountingDir, today, messages), QStringLiteral("ost.dbf"),
         QStringLiteral(" (Остатки)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/sc_pdr.dbf")), QStringLiteral("sc_pdr.dbf"),
         QStringLiteral(" (Список подразделений)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/mc_gr.dbf")), QStringLiteral("mc_gr.dbf"),
         QStringLiteral(" (Список групп)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_s/mc_pgr.dbf")), QStringLiteral("mc_pgr.dbf"),
         QStringLiteral(" (Список подгрупп)") + lost, false},
        {FindInAccountingTree(accountingDir, QStringLiteral("dbf_ck/ck_nspr.dbf")), QStringLiteral("ck_nspr.dbf"),
         QStringLiteral(" (Номенкулатурный справочник)") + lost, false},
        {Join(templateDir, QString::fromLatin1(StockTemplateName)), QStringLiteral("alx_ost.dbf"), lost, true},
        {Join(templateDir, QString::fromLatin1(UnitTemplateName)), QStringLiteral("alx_edizm.dbf"), lost, true},
    };
    for (const Copy& copy : copies) {
        if (CopyFileReplacing(NativePath(copy.source), NativePath(Join(snapshotDir, copy.target))))
            continue;
        const QString line = QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Немогу скопировать файл ") + copy.source + copy.suffix;
        log.WriteLog(line);
        if (copy.tellUser)
            messages.showMessage(line);
        return false;
    }
    return true;
}

} // namespace tallomir
