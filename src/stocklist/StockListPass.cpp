#include "stocklist/StockListPass.h"

#include "common/Error.h"
#include "common/FileName.h"
#include "common/SystemErrorText.h"
#include "common/TextHelpers.h"
#include "dbase/SqlDatabase.h"
#include "source/GroupDirectory.h"
#include "source/StockQueryColumns.h"

#include <QDateTime>
#include <QDir>
#include <QVariant>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace tallomir {

namespace {

// "alx_ost.'IN'" and "IN" name the same field: drop the table and the quoting.
QString BareFieldName(QString name)
{
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    name = name.trimmed();
    while (!name.isEmpty() && QStringView(u"'\"`[").contains(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && QStringView(u"'\"`]").contains(name.back()))
        name.chop(1);
    return name;
}

// The pass reads by position, so a query whose select list differs would put prices into
// quantities without a word; it is refused before any row is written.
void CheckStockQueryFields(const dbase::Query& query)
{
    if (query.fieldCount() < StockQueryFieldCount)
        throw Error(QStringLiteral("ОШИБКА! Запрос остатков вернул ") + QString::number(query.fieldCount())
                    + QStringLiteral(" полей вместо ") + QString::number(StockQueryFieldCount)
                    + QStringLiteral("! Список остатков не построен."));
    for (int position = 0; position < StockQueryFieldCount; ++position) {
        const QString expected = StockQueryFieldName(StockQueryField(position));
        const QString found = query.fieldName(position);
        if (BareFieldName(found).compare(expected, Qt::CaseInsensitive) != 0)
            throw Error(QStringLiteral("ОШИБКА! В запросе остатков на месте поля \"") + expected
                        + QStringLiteral("\" (позиция ") + QString::number(position)
                        + QStringLiteral(") стоит поле \"") + found
                        + QStringLiteral("\"! Список остатков не построен."));
    }
}

// A blank numeric field reads as 0, as the dBASE engine gives a float field.
double NumberAt(const dbase::Query& query, int position)
{
    return query.fieldAsDouble(position);
}

QString TextAt(const dbase::Query& query, int position)
{
    return query.fieldAsString(position);
}

// The calculated fields of the current record: group, subgroup and unit names, cut to
// the widths the stock list was laid out for. The rows come ordered by group and
// subgroup, so the names of the last numbers met are kept for the rows that follow.
class RowNames {
public:
    explicit RowNames(const GroupDirectory& groups) : groups_(groups) {}

    const StockRowNames& At(const dbase::Query& query)
    {
        const QVariant group = query.field(FieldNG);
        const QVariant subgroup = query.field(FieldNPG);
        if (!known_ || !Same(group, group_) || !Same(subgroup, subgroup_)) {
            names_ = groups_.NamesOf(NumberText(group), NumberText(subgroup), QString());
            group_ = group;
            subgroup_ = subgroup;
            known_ = true;
        }
        names_.unitName = UnitName(query);
        return names_;
    }

private:
    // Items share a handful of units: the names made for the first few are kept by the
    // unit's bytes.
    QString UnitName(const dbase::Query& query)
    {
        const std::optional<QByteArrayView> unit = query.fieldUtf8(FieldED);
        if (!unit)
            return GroupDirectory::UnitNameOf(TextAt(query, FieldED));
        for (const auto& [bytes, name] : units_)
            if (*unit == bytes)
                return name;
        QString name = GroupDirectory::UnitNameOf(QString::fromUtf8(*unit));
        if (units_.size() < KeptUnits)
            units_.emplace_back(unit->toByteArray(), name);
        return name;
    }

    // The same value, so the same text (a NaN is never the same).
    static bool Same(const QVariant& a, const QVariant& b)
    {
        return a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b;
    }

    const GroupDirectory& groups_;
    QVariant group_, subgroup_;
    StockRowNames names_;
    bool known_ = false;
    static constexpr std::size_t KeptUnits = 16;
    std::vector<std::pair<QByteArray, QString>> units_;
};

// The writers that take part in this pass. A pass that ends by an error abandons them
// all, so none of them is left holding a half-made target.
class Targets {
public:
    Targets(const std::vector<RowWriter*>& writers, const PassStart& start)
    {
        try {
            for (RowWriter* writer : writers) {
                if (!writer)
                    continue;
                // Counted before begin(), which may have started something when it throws.
                begun_.push_back(writer);
                if (!writer->begin(start))
                    begun_.pop_back();
            }
        } catch (...) {
            abandonAll();
            throw;
        }
    }
    ~Targets()
    {
        if (!finished_)
            abandonAll();
    }
    Targets(const Targets&) = delete;
    Targets& operator=(const Targets&) = delete;

    bool anyShows(StockValue value) const
    {
        for (const RowWriter* writer : begun_)
            if (writer->Shows(value))
                return true;
        return false;
    }

    template <typename Call>
    void each(Call&& call)
    {
        for (RowWriter* writer : begun_)
            call(*writer);
    }

    // A writer whose finish() throws is abandoned with those not yet finished; the ones
    // finished before it keep what they made.
    void finish()
    {
        while (!begun_.empty()) {
            begun_.front()->finish();
            begun_.erase(begun_.begin());
        }
        finished_ = true;
    }

private:
    void abandonAll() noexcept
    {
        for (RowWriter* writer : begun_) {
            try {
                writer->abandon();
            } catch (...) {
                // The pass's own error is the one to report.
            }
        }
    }

    std::vector<RowWriter*> begun_;
    bool finished_ = false;
};

} // namespace

QString BalanceDateLabel(const QString& balanceDate)
{
    return QStringLiteral("Остатки на ") + balanceDate;
}

QString BalanceDateOf(const QString& snapshotDir)
{
    const QString path = QDir(snapshotDir).filePath(QStringLiteral("ost.dbf"));
    struct stat info {};
    if (::stat(NativeFileName(path).constData(), &info) != 0) {
        const int error = errno;
        throw Error(QStringLiteral("ОШИБКА! Невозможно определить дату остатков: файл \"") + path
                    + QStringLiteral("\" недоступен (") + SystemErrorText(error)
                    + QStringLiteral(")! Список остатков не построен."));
    }
    const QDateTime written = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    if (!written.isValid())
        throw Error(QStringLiteral("ОШИБКА! Невозможно определить дату остатков: у файла \"") + path
                    + QStringLiteral("\" нет даты изменения! Список остатков не построен."));
    return written.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

PassOutcome RunStockListPass(dbase::Query& query1, const GroupDirectory& groups,
                             const ExportJob& job, const QString& snapshotDir,
                             const std::vector<RowWriter*>& writers, const PassProgress& progress)
{
    CheckStockQueryFields(query1);

    PassOutcome outcome;
    outcome.recordCount = query1.recordCount();
    const int count = outcome.recordCount;
    query1.first();

    // The first headers are named after the first record; an empty result gives empty names.
    RowNames rowNames(groups);
    QString groupName, subgroupName;
    if (count > 0) {
        const StockRowNames first = rowNames.At(query1);
        groupName = first.groupName;
        subgroupName = first.subgroupName;
    }

    outcome.BalanceDate = BalanceDateOf(snapshotDir);

    Targets targets(writers, PassStart{job, count, outcome.BalanceDate});
    targets.each([](RowWriter& w) { w.WriteReportHeader(); });
    targets.each([&](RowWriter& w) { w.WriteGroupHeader(groupName); });
    targets.each([&](RowWriter& w) { w.WriteSubgroupHeader(subgroupName); });

    // A subgroup or group is open while items have been written into it since it was
    // opened or last totalled; so each one with items gets exactly one total, whatever
    // its sums come to.
    RunningSums subgroupSums, groupSums;
    int subgroupItems = 0, groupItems = 0;
    bool shaded = false;

    const auto closeSubgroup = [&] {
        if (subgroupItems == 0)
            return;
        targets.each([&](RowWriter& w) { w.WriteSubgroupTotal(subgroupName, subgroupSums); });
        groupSums += subgroupSums;
        subgroupSums = {};
        subgroupItems = 0;
    };
    const auto closeGroup = [&] {
        if (groupItems == 0)
            return;
        targets.each([&](RowWriter& w) { w.WriteGroupTotal(groupName, groupSums); });
        groupSums = {};
        subgroupSums = {};
        groupItems = 0;
    };

    // Each value formatted only when a target shows it.
    const auto shown = [&targets](StockValue value) { return targets.anyShows(value); };
    const bool showsListPrice = shown(StockValue::ListPrice), showsManufacturerPrice = shown(StockValue::ManufacturerPrice),
               showsAveragePrice = shown(StockValue::AveragePrice), showsNorm = shown(StockValue::Norm),
               showsQuantity = shown(StockValue::Quantity), showsWrittenOut = shown(StockValue::WrittenOut),
               showsFreeBalance = shown(StockValue::FreeBalance);
    const auto textOf = [](bool shows, double value) { return shows ? FormatThreeDecimals(value) : QString(); };

    ItemTexts item;
    for (int j = 0; j < count; ++j) {
        if (progress)
            progress(j, count);

        const StockRowNames& names = rowNames.At(query1);
        // Breaks compare names: boundary subgroups of two groups that share a name run on
        // under the new group without a header of their own.
        if (names.groupName != groupName) {
            closeSubgroup();
            closeGroup();
            groupName = names.groupName;
            targets.each([&](RowWriter& w) { w.WriteGroupHeader(groupName); });
            shaded = false;
        }
        if (names.subgroupName != subgroupName) {
            closeSubgroup();
            subgroupName = names.subgroupName;
            targets.each([&](RowWriter& w) { w.WriteSubgroupHeader(subgroupName); });
            shaded = false;
        }

        const double listPrice = NumberAt(query1, FieldPRREAL);
        const double manufacturerPrice = NumberAt(query1, FieldPRICE_IZG);
        const double averagePrice = NumberAt(query1, FieldPRICE);
        const double writtenOut = NumberAt(query1, FieldKOLSH);
        const double quantity = NumberAt(query1, FieldKOLVS) + NumberAt(query1, FieldKOLPRIH)
                                - NumberAt(query1, FieldKOLRASH);
        const double freeBalance = quantity - writtenOut;
        const double norm = NumberAt(query1, FieldKOLNORM);

        item.number = TextAt(query1, FieldIN);
        item.name = TextAt(query1, FieldNAME);
        item.unit = names.unitName;
        item.listPrice = textOf(showsListPrice, listPrice);
        item.manufacturerPrice = textOf(showsManufacturerPrice, manufacturerPrice);
        item.averagePrice = textOf(showsAveragePrice, averagePrice);
        item.norm = textOf(showsNorm, norm);
        item.quantity = textOf(showsQuantity, quantity);
        item.writtenOut = textOf(showsWrittenOut, writtenOut);
        item.freeBalance = textOf(showsFreeBalance, freeBalance);
        item.numbers = {listPrice, manufacturerPrice, averagePrice, norm, quantity, writtenOut, freeBalance};

        subgroupSums += RunningSums{quantity, writtenOut, freeBalance, averagePrice, listPrice,
                                    manufacturerPrice};
        ++subgroupItems;
        ++groupItems;

        targets.each([&](RowWriter& w) { w.WriteItemRow(shaded, item); });
        shaded = !shaded;

        query1.next();
    }

    closeSubgroup();
    closeGroup();
    targets.finish();
    if (progress)
        progress(count, count);
    return outcome;
}

} // namespace tallomir
