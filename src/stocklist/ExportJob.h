#pragma once
// What a caller asks of the next stock list pass. The fields keep their values from one
// pass to the next; each caller sets only what it needs.

#include <QString>

namespace tallomir {

struct ExportJob {
    bool FillGrid = false;       // build the rows of the main window's stock grid
    bool ExcelToFile = false;    // write the workbook file ExcelFileName
    bool ExcelVisible = false;   // fill a new workbook and leave it open for the user
    bool SimpleView = true;      // 4 columns (simple) or 8 (extended)
    int PriceKind = 0;           // PriceNone .. PriceAverage: the extended layout's price
    int BalanceKind = 0;         // BalanceNone .. BalanceFree: the simple layout's quantity
    QString ExcelFileName;
    QString HiddenGroupsFilter;  // hidden-groups list the group directory load leaves out
};

enum PriceKindCode { PriceNone = 0, PriceList = 1, PriceManufacturer = 2, PriceAverage = 3 };
enum BalanceKindCode { BalanceNone = 0, BalanceCurrent = 1, BalanceFree = 2 };

// The task table's words for the kinds, compared exactly; any other text keeps
// `previous`, so a task with a misspelt cell shows what the last pass showed.
int PriceKindOf(const QString& taskText, int previous);
int BalanceKindOf(const QString& taskText, int previous);

} // namespace tallomir
