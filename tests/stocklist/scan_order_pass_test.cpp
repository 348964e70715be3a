// The stock list is the same, cell for cell and row for row, whether the scan of the stock
// table hands its records over in the query's order or the engine sorts them: both views,
// zero rows shown or not, hidden groups, groups of one to three digits, many equal names.

#include "stocklist/support/PassChain.h"

#include "dbase/DbfVirtualTable.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Builds a small stock database from a fixed pseudo-random sequence and runs the list pass over it
// twice for each combination of view, zero rows, balance kind and hidden groups. The first run
// leaves ordered hand-over by the table scan on; the second switches it off through a scoped
// guard, and the two grids must be equal. Many names are equal or nearly so, so an order that
// settles ties differently on the two paths shows up as a difference.
TinyTree TreeWithTies()
{
    TinyTree tree;
    tree.groups = {{1, QStringLiteral("Краски")}, {2, QStringLiteral("Лаки")}, {10, QStringLiteral("Клей")},
                   {100, QStringLiteral("Кисти")}, {999, QStringLiteral("Прочее")}};
    tree.subgroups = {{1, 1, QStringLiteral("Белые")}, {1, 10, QStringLiteral("Цветные")},
                      {2, 2, QStringLiteral("Матовые")}, {10, 1, QStringLiteral("Обойный")},
                      {100, 20, QStringLiteral("Плоские")}};
    tree.units = {{1, QStringLiteral("шт")}, {2, QStringLiteral("кг")}, {2, QStringLiteral("к2")},
                  {3, QStringLiteral("л")}};
    const QStringList names{
        QStringLiteral("Эмаль"),   QStringLiteral("эмаль"),    QStringLiteral("ЭМАЛЬ"),   QStringLiteral("Ёж"),
        QStringLiteral("Еж"),      QStringLiteral("ёж"),       QStringLiteral("Лак 2"),   QStringLiteral("Лак 10"),
        QStringLiteral("Лак  2"),  QStringLiteral("Лак2"),     QStringLiteral(" Лак"),    QStringLiteral("Лак 02"),
        QStringLiteral("Эмаль"),   QStringLiteral("Эмаль"),    QStringLiteral("abc"),     QStringLiteral("ABC"),
    };
    // Group 7 has no entry in tree.groups, so some rows point at a missing group; 1 stands three
    // times to crowd more rows into one group.
    const int groups[] = {1, 2, 10, 100, 999, 7, 1, 1};
    const int subgroups[] = {1, 10, 2, 1, 20, 3};
    unsigned seed = 11;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = seed >> 8;
        StockRow row;
        row.in = QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0'));
        row.np = i % 4 == 3 ? 2 : 1;
        // Dividing by 8 and then by 48 (8 * 6) draws group, subgroup and name from separate parts
        // of pick: 100 gives groups[4] = 999, subgroups[0] = 1 and names[2].
        row.ng = groups[pick % 8];
        row.npg = subgroups[(pick / 8) % 6];
        row.name = names[int((pick / 48) % unsigned(names.size()))];
        row.nnNspr = double(pick % 5);   // 0: no unit; 2: two units
        row.prreal = double(pick % 7) * 1.5;
        row.priceIzg = double(pick % 3);
        row.price = 2.25;
        row.kolnorm = double(pick % 2);
        // Zero in one view or another, or in both.
        row.kolvs = double((pick / 3) % 4);
        row.kolprih = double((pick / 5) % 2);
        row.kolrash = double((pick / 7) % 3);
        row.kolsh = double((pick / 11) % 2);
        tree.rows.push_back(row);
    }
    return tree;
}

// The switch is static, so it outlives a single pass. The destructor sets it to true rather than
// to its earlier value, which assumes it was on before.
struct ScanOrderOff {
    ScanOrderOff() { dbase::InPlaceTables::HandOrderedRecords(false); }
    ~ScanOrderOff() { dbase::InPlaceTables::HandOrderedRecords(true); }
};

TEST(ScanOrderPass, EveryFormOfTheListIsTheSameWhoeverSortsTheRows)
{
    PassChain chain{TreeWithTies()};
    int forms = 0;
    for (const ViewMode view : {ViewMode::Simple, ViewMode::Extended})
        for (const bool showZero : {false, true})
            for (const int balance : {BalanceCurrent, BalanceFree})
                for (const QString& hidden : {QString(), QStringLiteral("10;2-2;100;")}) {
                    PassOptions options;
                    options.view = view;
                    options.showZero = showZero;
                    options.balanceKind = balance;
                    options.hiddenGroups = hidden;
                    options.showHidden = hidden.isEmpty();
                    const std::vector<StockGridModel::Row> scanned = chain.run(options);
                    // Declared outside the block so that the rows outlast the guard, which must be
                    // gone before the next form's first run.
                    std::vector<StockGridModel::Row> sorted;
                    {
                        const ScanOrderOff engineSorts;
                        sorted = chain.run(options);
                    }
                    // Two lists that are both nearly empty would also compare equal.
                    EXPECT_GT(scanned.size(), 30u);
                    EXPECT_EQ(scanned, sorted) << int(view) << showZero << balance << hidden.toStdString();
                    ++forms;
                }
    EXPECT_EQ(forms, 16);
}

} // namespace
