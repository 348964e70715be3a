#pragma once
// The targets of the stock list pass. The pass walks the stock query once and calls the
// same writer operations, in the same order, on every target that takes part: the rows
// of the main window's grid, or a workbook.

#include "stocklist/ExportJob.h"

#include <QString>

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

// One item as the writers get it: every value already made into its display text.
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
};

// Which of the three prices or two quantities a layout shows; "" or 0 for kind 0 (or any
// code outside the range), so a layout without a kind leaves those cells empty.
QString PriceText(const ItemTexts& item, int priceKind);
QString BalanceText(const ItemTexts& item, int balanceKind);
double PriceSum(const RunningSums& sums, int priceKind);
double BalanceSum(const RunningSums& sums, int balanceKind);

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
