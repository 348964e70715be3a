/*
 * Writes the stock list as a sheet named after the balance date, either into a workbook file the
 * job names or into a new workbook that is opened for the user. begin() chooses between them and
 * sets open_ only when the writer takes part; the row calls go straight to the sheet, and the file
 * is saved only in finish(). For a named file the lock is taken before the workbook is read and
 * the backup is made before any row is written. At the end the backup is settled first and the
 * lock given up last.
 */
#include "stocklist/WorkbookRowWriter.h"

#include "common/Error.h"
#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/SystemErrorText.h"
#include "common/TextHelpers.h"
#include "common/UserMessages.h"
#include "stocklist/SheetRowWriter.h"
#include "stocklist/WorkbookFileNames.h"
#include "workbook/Workbook.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tallomir {

// The workbook in memory and the writer of its new sheet. book must stay declared before rows:
// members are initialised in that order, and the sheet has to come from book, not from the
// moved-from argument.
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
    // After finish() or abandon() this finds no backup and does nothing; if neither ran, the
    // workbook still gets its old state back.
    restoreOriginal();
    lock_.release();
}

bool WorkbookRowWriter::begin(const PassStart& start)
{
    // Clears what an earlier pass left. The backup goes while the lock is still held.
    open_.reset();
    result_ = {};
    backup_.remove();
    lock_.release();
    const std::optional<OutputTarget>& output = start.job.Output;
    if (!output || output->format != OutputFormat::Workbook)
        return false;
    toFile_ = !output->shown;
    if (toFile_) {
        beginFile(start);
        // False when beginFile() found the date's sheet already there.
        return open_ != nullptr;
    }
    open_ = std::make_unique<Open>(Workbook::createNew(), start.balanceDate, start.job);
    return true;
}

void WorkbookRowWriter::beginFile(const PassStart& start)
{
    const QString fileName = ExistingFileName(XlsxFileName(start.job.Output->fileName));
    const QString& balanceDate = start.balanceDate;
    // Checked before the lock, so a blank name leaves no lock file behind.
    if (fileName.trimmed().isEmpty())
        throw Error(QStringLiteral("ОШИБКА! Не указано имя файла книги Excel! Выгрузка не произведена."));
    result_.path = fileName;
    const QByteArray native = NativeFileName(fileName);
    lock_ = WorkbookLock::Acquire(fileName, lockWait_);
    // Without the lock (a folder closed to writing, or a file system without locks) the export
    // goes on, but another one may be running, so its temporaries are left alone.
    if (lock_.held())
        RemoveStaleTemporaries(fileName);
    struct stat named {};
    if (::stat(NativeFileName(OfficeLockFileName(fileName)).constData(), &named) == 0)
        messages_.showMessage(
            QStringLiteral("ВНИМАНИЕ! Книга Excel %1 открыта в LibreOffice (рядом с ней лежит файл %2). "
                           "Новый лист будет записан в файл, но если сохранить книгу в LibreOffice, он пропадет: "
                           "закройте ее там без сохранения и откройте снова.")
                .arg(InQuotes(fileName), InQuotes(OfficeLockFileName(fileName))));
    if (::stat(native.constData(), &named) != 0) {
        // Only a missing file means a new workbook. Any other error stops here, or a file that is
        // merely out of reach would be taken for absent.
        if (errno != ENOENT) {
            const int error = errno;
            throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 недоступна: %2! Выгрузка не произведена.")
                            .arg(InQuotes(fileName), SystemErrorText(error)));
        }
        open_ = std::make_unique<Open>(Workbook::createNew(), balanceDate, start.job);
        return;
    }
    // stat follows links, so a link to an ordinary file passes, while a folder or a device is
    // refused before it is opened.
    if (!S_ISREG(named.st_mode))
        throw Error(QStringLiteral("ОШИБКА! %1 не является файлом книги Excel (это %2)! Выгрузка не произведена.")
                        .arg(InQuotes(fileName), FileKindText(named.st_mode)));
    Workbook book = Workbook::open(fileName);
    // A link stays a link: the backup and its way back concern the file it names.
    original_ = FileNameFromNative(ResolvedLinkTarget(native));
    // One sheet per balance date: a file that has this date's sheet stays as it is, and
    // a backup an export that was cut off left beside it has nothing left to keep.
    if (book.sheetNames().contains(balanceDate, Qt::CaseInsensitive)) {
        // Done before the lock is given up: afterwards a backup of this name could belong to the
        // next export. open_ stays null, so begin() returns false.
        RemoveLeftoverBackup(original_);
        lock_.release();
        result_.dateFound = true;
        return;
    }
    // Replacing the file would turn it into this user's, writable: what its owner did
    // not allow stays as it is.
    if (named.st_uid != ::geteuid())
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 принадлежит другому пользователю: дописать в нее лист "
                                   "нельзя. Выгрузка не произведена, книга не изменена.")
                        .arg(InQuotes(fileName)));
    // Tests the owner's write bit itself, because a rename over the file asks only for rights to
    // the folder: 0644 passes, 0444 is refused.
    if ((named.st_mode & S_IWUSR) == 0)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 доступна только для чтения: дописать в нее лист нельзя. "
                                   "Выгрузка не произведена, книга не изменена.")
                        .arg(InQuotes(fileName)));
    // Comes after every check that can refuse, so a refused workbook never gets a backup.
    backup_ = WorkbookBackup::Make(original_, fileName);
    open_ = std::make_unique<Open>(std::move(book), balanceDate, start.job);
}

void WorkbookRowWriter::restoreOriginal(QString* told) noexcept
{
    // The file is put back before the lock goes, so an export waiting for it reads the restored
    // workbook.
    const QString said = backup_.restore();
    lock_.release();
    if (told)
        *told = said;
}

// This and the row calls below use open_ unchecked: they are valid only between a begin() that
// returned true and finish() or abandon().
bool WorkbookRowWriter::Shows(StockValue value) const { return open_->rows.Shows(value); }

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
        } catch (const Error& error) {
            QString told;
            restoreOriginal(&told);
            open_.reset();
            // Nothing to add: the old workbook is in place, or there was none to back up. The
            // error goes on unchanged; otherwise the sentence saying where the old workbook is
            // follows its text.
            if (told.isEmpty())
                throw;
            throw Error(error.text() + u' ' + told);
        } catch (...) {
            // Errors of other types carry no text to extend, but the workbook is put back all the
            // same.
            restoreOriginal();
            open_.reset();
            throw;
        }
        // Before the lock is released, since the next export makes its backup under the same name.
        backup_.remove();
        lock_.release();
        open_.reset();
        result_.sheetAdded = true;
        return;
    }
    // A name of its own every time: the user may still have the last one open.
    result_.path = UnusedWorkbookName(openDir_, storeName_, open_->book.sheetNames().value(0));
    open_->book.saveAs(result_.path);
    open_.reset();
    result_.sheetAdded = true;
    // An empty opener_ counts as a failure to open; the saved file stays and the user is told its
    // name.
    result_.opened = opener_ && opener_(result_.path);
    if (!result_.opened)
        messages_.showMessage(QStringLiteral("Книга Excel сохранена в файле %1, но открыть ее не удалось: "
                                             "не найдена программа для работы с таблицами. Откройте этот файл вручную.")
                                  .arg(InQuotes(result_.path)));
}

void WorkbookRowWriter::abandon()
{
    // The rows exist only in memory, so dropping them leaves the file as it was, and restoring
    // normally just removes the backup.
    open_.reset();
    restoreOriginal();
}

} // namespace tallomir
