#pragma once
// The targets of the stock list pass. The pass walks the stock query once and calls the
// same writer operations, in the same order, on every target that takes part: the rows
// of the main window's grid, or a workbook.

#include "stocklist/ExportJob.h"
#include "stocklist/StockColumns.h"

#include <QString>
#include <optional>

namespace tallomir {

// The six running sums of a subgroup or a group. The three price sums add up unit
// prices, not item values.
struct RunningSums {
    double quantity = 0;           // current quantity: KOLVS + KOLPRIH - KOLRASH
    double writtenOut = 0;         // KOLSH
    double freeBalance = 0;        // current quantity - KOLSH
    double averagePrice = 0;       // PRICE
    double listPrice = 0;          // PRREAL
    double manufacturerPrice = 0;  // PRICE_IZG

    RunningSums& operator+=(const RunningSums& other);
};

// An item's numbers, from which its texts are made.
struct ItemNumbers {
    double listPrice = 0;
    double manufacturerPrice = 0;
    double averagePrice = 0;
    double norm = 0;
    double quantity = 0;
    double writtenOut = 0;
    double freeBalance = 0;
};

// One item as the writers get it: the values a target shows made into their display
// texts, and the numbers behind the prices, the norm and the quantities.
struct ItemTexts {
    QString number;             // nomenclature number (IN)
    QString name;
    QString listPrice;
    QString unit;
    QString manufacturerPrice;
    QString averagePrice;
    QString norm;
    QString quantity;           // current quantity
    QString writtenOut;
    QString freeBalance;
    // Whether a target shows their texts or not: a worksheet takes the numbers.
    ItemNumbers numbers;
};

// The text of `value` for an item; "" for StockValue::None.
QString ItemText(const ItemTexts& item, StockValue value);
// The number behind `value` of an item; none for the values that are texts (the
// nomenclature number, the name, the unit) and for StockValue::None.
std::optional<double> ValueOf(const ItemTexts& item, StockValue value);
// The sum of `value` for a total row; none for the values that are not summed (the
// number, the texts, the norm) and for StockValue::None, whose cells totals leave empty.
std::optional<double> TotalOf(const RunningSums& sums, StockValue value);

// The name cell of the total rows (without the row kind): "Итого по подгруппе: \"name\"".
QString SubgroupTotalCaption(const QString& subgroupName);
QString GroupTotalCaption(const QString& groupName);

// What a target learns when a pass starts.
struct PassStart {
    ExportJob job;              // the layout: View, PriceKind, BalanceKind, file names
    int recordCount = 0;        // items that will follow
    QString balanceDate;        // "dd.mm.yyyy"
};

class RowWriter {
public:
    virtual ~RowWriter() = default;

    // Called once before any row. Returns false when the target sits this pass out (a
    // workbook that already holds the sheet of this balance date); it then gets no
    // further calls in the pass.
    virtual bool begin(const PassStart& start) = 0;

    // Whether its rows show `value` of an item, once begin() has said it takes part: the
    // pass makes only the texts some target shows (the others stay empty).
    virtual bool Shows(StockValue value) const
    {
        (void)value;
        return true;
    }

    virtual void WriteReportHeader() = 0;
    virtual void WriteGroupHeader(const QString& groupName) = 0;
    virtual void WriteSubgroupHeader(const QString& subgroupName) = 0;
    virtual void WriteItemRow(bool shaded, const ItemTexts& item) = 0;
    virtual void WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums) = 0;
    virtual void WriteGroupTotal(const QString& groupName, const RunningSums& sums) = 0;

    // After the last row of a pass that went through.
    virtual void finish() = 0;
    // Instead of finish() when the pass failed after begin(): let go of whatever the
    // target holds (an application started for it, a half-written file).
    virtual void abandon() {}
};

} // namespace tallomir
