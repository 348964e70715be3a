#include "stocklist/WorkbookRowWriter.h"

#include "common/Error.h"
#include "common/ReplaceFile.h"
#include "common/SystemErrorText.h"
#include "common/UserMessages.h"
#include "stocklist/SheetRowWriter.h"
#include "stocklist/WorkbookFileNames.h"
#include "workbook/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tallomir {

namespace {

QString Quoted(const QString& path)
{
    return QStringLiteral("«") + path + QStringLiteral("»");
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return ::stat(Native(a).constData(), &first) == 0 && ::stat(Native(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

struct WorkbookRowWriter::Open {
    Open(Workbook opened, const QString& sheetName, const ExportJob& job)
        : book(std::move(opened)), rows(book.addFirstSheet(sheetName), job.View, job.PriceKind, job.BalanceKind)
    {
    }
    Workbook book;
    SheetRowWriter rows;
};

WorkbookRowWriter::WorkbookRowWriter(UserMessages& messages, QString storeName, QString openDir, WorkbookOpener opener)
    : messages_(messages), storeName_(std::move(storeName)), openDir_(std::move(openDir)), opener_(std::move(opener))
{
}

WorkbookRowWriter::~WorkbookRowWriter()
{
    if (!backup_.isEmpty())
        restoreOriginal();
}

bool WorkbookRowWriter::begin(const PassStart& start)
{
    open_.reset();
    result_ = {};
    backup_.clear();
    const std::optional<OutputTarget>& output = start.job.Output;
    if (!output || output->format != OutputFormat::Workbook)
        return false;
    toFile_ = !output->shown;
    if (toFile_) {
        beginFile(start);
        return open_ != nullptr;
    }
    open_ = std::make_unique<Open>(Workbook::createNew(), start.balanceDate, start.job);
    return true;
}

void WorkbookRowWriter::beginFile(const PassStart& start)
{
    const QString fileName = XlsxFileName(start.job.Output->fileName);
    const QString& balanceDate = start.balanceDate;
    if (fileName.trimmed().isEmpty())
        throw Error(QStringLiteral("ОШИБКА! Не указано имя файла книги Excel! Выгрузка не произведена."));
    result_.path = fileName;
    const QFileInfo file(fileName);
    if (QFileInfo::exists(OfficeLockFileName(fileName)))
        messages_.showMessage(
            QStringLiteral("ВНИМАНИЕ! Книга Excel %1 открыта в LibreOffice (рядом с ней лежит файл %2). "
                           "Новый лист будет записан в файл, но если сохранить книгу в LibreOffice, он пропадет: "
                           "закройте ее там без сохранения и откройте снова.")
                .arg(Quoted(fileName), Quoted(OfficeLockFileName(fileName))));
    if (!file.exists()) {
        open_ = std::make_unique<Open>(Workbook::createNew(), balanceDate, start.job);
        return;
    }
    if (!file.isFile())
        throw Error(QStringLiteral("ОШИБКА! %1 не является файлом книги Excel! Выгрузка не произведена.")
                        .arg(Quoted(fileName)));
    Workbook book = Workbook::open(fileName);
    // One sheet per balance date: a file that has this date's sheet stays as it is.
    if (book.sheetNames().contains(balanceDate, Qt::CaseInsensitive)) {
        result_.dateFound = true;
        return;
    }
    // A link stays a link: the backup and its way back concern the file it names.
    original_ = file.isSymLink() ? file.canonicalFilePath() : fileName;
    makeBackup();
    open_ = std::make_unique<Open>(std::move(book), balanceDate, start.job);
}

void WorkbookRowWriter::makeBackup()
{
    const QString backup = BackupFileName(original_);
    // A backup left by an export that was cut off is older than the file it backs up.
    if (::unlink(Native(backup).constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw Error(QStringLiteral("ОШИБКА! Не удалось удалить старую резервную копию %1: %2! Выгрузка не произведена.")
                        .arg(Quoted(backup), SystemErrorText(error)));
    }
    // A second name for the same file costs nothing and leaves the original where it is;
    // where the file system has no such names, a copy written as every file is.
    if (::link(Native(original_).constData(), Native(backup).constData()) != 0) {
        QFile original(original_);
        QString reason;
        if (!original.open(QIODevice::ReadOnly))
            reason = original.errorString();
        else if (!ReplaceFile(backup, original.readAll(), &reason) && reason.isEmpty())
            reason = QStringLiteral("ошибка записи");
        if (!reason.isEmpty())
            throw Error(QStringLiteral("ОШИБКА! Не удалось сделать резервную копию книги %1 в %2: %3! "
                                       "Выгрузка не произведена, книга не изменена.")
                            .arg(Quoted(result_.path), Quoted(backup), reason));
    }
    backup_ = backup;
}

void WorkbookRowWriter::restoreOriginal() noexcept
{
    if (backup_.isEmpty())
        return;
    // Still the same file under both names: the save never got as far as the rename.
    if (SameFile(backup_, original_) || ::rename(Native(backup_).constData(), Native(original_).constData()) == 0)
        removeBackup();
    else
        backup_.clear();   // the original stays under the backup's name, which the error names
}

void WorkbookRowWriter::removeBackup() noexcept
{
    if (!backup_.isEmpty())
        ::unlink(Native(backup_).constData());
    backup_.clear();
}

void WorkbookRowWriter::WriteReportHeader() { open_->rows.WriteReportHeader(); }
void WorkbookRowWriter::WriteGroupHeader(const QString& groupName) { open_->rows.WriteGroupHeader(groupName); }
void WorkbookRowWriter::WriteSubgroupHeader(const QString& subgroupName) { open_->rows.WriteSubgroupHeader(subgroupName); }
void WorkbookRowWriter::WriteItemRow(bool shaded, const ItemTexts& item) { open_->rows.WriteItemRow(shaded, item); }

void WorkbookRowWriter::WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums)
{
    open_->rows.WriteSubgroupTotal(subgroupName, sums);
}

void WorkbookRowWriter::WriteGroupTotal(const QString& groupName, const RunningSums& sums)
{
    open_->rows.WriteGroupTotal(groupName, sums);
}

void WorkbookRowWriter::finish()
{
    open_->rows.formatNumberColumns();
    if (toFile_) {
        try {
            open_->book.saveAs(result_.path);
        } catch (...) {
            restoreOriginal();
            open_.reset();
            throw;
        }
        removeBackup();
        open_.reset();
        result_.sheetAdded = true;
        return;
    }
    // A name of its own every time: the user may still have the last one open.
    result_.path = UnusedWorkbookName(openDir_, storeName_, open_->book.sheetNames().value(0));
    open_->book.saveAs(result_.path);
    open_.reset();
    result_.sheetAdded = true;
    result_.opened = opener_ && opener_(result_.path);
    if (!result_.opened)
        messages_.showMessage(QStringLiteral("Книга Excel сохранена в файле %1, но открыть ее не удалось: "
                                             "не найдена программа для работы с таблицами. Откройте этот файл вручную.")
                                  .arg(Quoted(result_.path)));
}

void WorkbookRowWriter::abandon()
{
    open_.reset();
    restoreOriginal();
}

} // namespace tallomir
