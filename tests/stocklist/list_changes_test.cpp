// The comparison of two stock lists, the record of the previous one and the table of
// changes: which items count as changed, new or left, the exact differences, and a
// record that reads back whole or not at all.

#include "stocklist/ChangeMarks.h"
#include "stocklist/ChangesModel.h"
#include "stocklist/ListChanges.h"
#include "stocklist/PreviousList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomir;

namespace {

// Both times are in UTC, so equality after writing and reading does not hang on the time zone of
// the machine.
const QDateTime Evening(QDate(2024, 3, 14), QTime(18, 5), Qt::UTC);
const QDateTime Morning(QDate(2024, 3, 15), QTime(8, 30), Qt::UTC);

// The defaults give every list the same view, source and query, so two lists are fully comparable
// unless a test changes one of these. The source holds tabs, which a stored record has to carry
// through.
BalanceList ListOf(std::vector<ListedItem> items, const QDateTime& taken = Morning, QString query = "q")
{
    BalanceList list;
    list.taken = taken;
    list.view = ViewMode::Simple;
    list.source = QStringLiteral("/acc/\t1\t1");
    list.query = std::move(query);
    list.items = std::move(items);
    return list;
}

// The name cell is built as the grid holds it, with the kind digit in front: `A1` gives "0Товар
// A1".
ListedItem Item(const char* number, const char* balance, int gridRow = 0)
{
    return ListedItem{QString::fromUtf8(number), QStringLiteral("0Товар ") + QString::fromUtf8(number),
                      QStringLiteral("шт"), QString::fromUtf8(balance), gridRow};
}

// "A:Changed:410,000>398,000=-12,000" for each change, in order.
std::vector<std::string> Described(const ListChanges& changes)
{
    // A side the item is missing from stays empty, and so does the difference: an item that left
    // reads "A3:Left:7,500>=".
    std::vector<std::string> out;
    for (const ItemChange& change : changes.items) {
        const char* kind = change.kind == ChangeKind::Changed ? "Changed" : change.kind == ChangeKind::New ? "New" : "Left";
        out.push_back(QString(change.item.number + u':' + QString::fromLatin1(kind) + u':' + change.before + u'>' + change.after
                       + u'=' + change.difference)
                          .toStdString());
    }
    return out;
}

TEST(ListChanges, ChangedNewAndLeftItemsInTheOrderOfTheLists)
{
    const BalanceList evening = ListOf({Item("A1", "410,000"), Item("A2", "5,000"), Item("A3", "7,500"),
                                        Item("A4", "1,000")},
                                       Evening);
    const BalanceList morning = ListOf({Item("A0", "2,000", 2), Item("A1", "398,000", 3), Item("A2", "5,000", 4),
                                        Item("A4", "1,250", 6)});
    const ListChanges changes = CompareLists(evening, morning);
    EXPECT_TRUE(changes.compared);
    EXPECT_EQ(changes.since, Evening);
    // Changed and new items come in the order of the newer list, and those that left follow at the
    // end. A2 has the same balance in both lists and is not reported.
    EXPECT_EQ(Described(changes), (std::vector<std::string>{"A0:New:>2,000=", "A1:Changed:410,000>398,000=-12,000",
                                                            "A4:Changed:1,000>1,250=+0,250", "A3:Left:7,500>="}));
    // The row is the one in the newer list, where a mark can be drawn. An item that left has no
    // row there and keeps 0, the caption row.
    EXPECT_EQ(changes.items[1].item.gridRow, 3);
    EXPECT_EQ(changes.items[3].item.gridRow, 0);
    EXPECT_EQ(ChangeTip(changes.items[1]), QStringLiteral("было 410,000 — стало 398,000"));
    EXPECT_EQ(ChangeTip(changes.items[0]), QStringLiteral("не было в списке — стало 2,000"));
    EXPECT_EQ(ChangeTip(changes.items[3]), QStringLiteral("было 7,500 — нет в списке"));
}

TEST(ListChanges, TheSameListHasNoChanges)
{
    const BalanceList list = ListOf({Item("A1", "1,000"), Item("A2", "-3,000")});
    const ListChanges changes = CompareLists(list, list);
    EXPECT_TRUE(changes.compared);
    EXPECT_TRUE(changes.items.empty());
}

TEST(ListChanges, ANumberListedTwiceIsMatchedInListOrder)
{
    // Equal numbers are paired by position: first with first (1,000, unchanged), second with
    // second (2,000 to 2,500). The third has no partner and counts as left.
    const BalanceList before = ListOf({Item("A1", "1,000"), Item("A1", "2,000"), Item("A1", "3,000")});
    const BalanceList after = ListOf({Item("A1", "1,000"), Item("A1", "2,500")});
    EXPECT_EQ(Described(CompareLists(before, after)),
              (std::vector<std::string>{"A1:Changed:2,000>2,500=+0,500", "A1:Left:3,000>="}));
}

TEST(ListChanges, UnderAnotherQueryOnlyTheItemsOfBothListsAreCompared)
{
    // Zero rows shown now: the items they bring are no news, nor are those hidden groups took away.
    const BalanceList before = ListOf({Item("A1", "1,000"), Item("A2", "2,000")}, Evening, "zero rows hidden");
    // Under the same query A2 would be reported as left and A3 as new. With the queries different,
    // only A1, found in both lists, can say something.
    const BalanceList after = ListOf({Item("A1", "1,500"), Item("A3", "0,000")}, Morning, "zero rows shown");
    EXPECT_EQ(Described(CompareLists(before, after)), (std::vector<std::string>{"A1:Changed:1,000>1,500=+0,500"}));
}

TEST(ListChanges, AListOfAnotherSourceOrViewIsNoPreviousList)
{
    const BalanceList before = ListOf({Item("A1", "1,000")});
    BalanceList otherStore = ListOf({Item("A1", "2,000")});
    otherStore.source = QStringLiteral("/acc/\t2\t1");
    // `compared` tells "not comparable" from "no changes", as the list of items is empty in both
    // cases.
    EXPECT_FALSE(CompareLists(before, otherStore).compared);
    EXPECT_TRUE(CompareLists(before, otherStore).items.empty());
    BalanceList otherView = ListOf({Item("A1", "2,000")});
    otherView.view = ViewMode::Extended;
    EXPECT_FALSE(CompareLists(before, otherView).compared);
}

TEST(ListChanges, DifferencesAreExactInThousandths)
{
    // Balances are texts with an optional minus, a comma and three decimals, and the difference is
    // counted in whole thousandths: -2,500 to 1,000 is 1000 + 2500 = 3500, shown as "+3,500". The
    // sign is written for increases too. A text of another form, such as an empty one, "1,5",
    // "1.000" or "--1,000", gives an empty difference and not a wrong number.
    const struct {
        const char* before;
        const char* after;
        const char* difference;
    } cases[] = {
        {"0,100", "0,300", "+0,200"},     // 0.3 - 0.1 in binary would cut to 0,199
        {"410,000", "398,000", "-12,000"},
        {"-2,500", "1,000", "+3,500"},
        {"1,000", "-0,001", "-1,001"},
        {"123456789012,345", "0,000", "-123456789012,345"},
        {"", "1,000", ""},
        {"1,5", "1,000", ""},
        {"1.000", "2,000", ""},
        {"--1,000", "2,000", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BalanceDifference(QString::fromLatin1(c.before), QString::fromLatin1(c.after)),
                  QString::fromLatin1(c.difference))
            << c.before << " -> " << c.after;
}

TEST(ListChanges, BalancesAreTheColumnOfTheBalanceKindInEachView)
{
    using Row = StockGridModel::Row;
    // Captions, group headers and totals are mixed in with the single item. The subgroup total
    // carries the same 8,000, so taking it for an item would show in the count.
    const std::vector<Row> simple = {{"Номенкл.N", "Наименование", "Ед.Изм.", "Свободный остаток"},
                                     {"", "1Краски", "", ""},
                                     {"", "2Белые", "", ""},
                                     {"A1", "0Белила", "шт", "8,000"},
                                     {"", "3Итого по подгруппе: \"Белые\"", "", "8,000"}};
    const BalanceList fromSimple = BalancesOf(simple, ViewMode::Simple, StockKinds{PriceList, BalanceFree});
    ASSERT_EQ(fromSimple.items.size(), 1u);
    // The expected item has row 0 while the real one has row 3, as checked below: the comparison
    // of items leaves the grid row out.
    EXPECT_EQ(fromSimple.items[0], (ListedItem{"A1", "0Белила", "шт", "8,000", 0}));
    EXPECT_EQ(fromSimple.items[0].name(), QStringLiteral("Белила"));
    EXPECT_EQ(fromSimple.items[0].gridRow, 3);

    const std::vector<Row> extended = {{"Номенкл.N", "Наименование", "Прейск.цена", "Ед.Изм.", "Норма", "Кол-во",
                                        "Выписано", "Свободный остаток"},
                                       {"A1", "0Белила", "10,500", "шт", "5,000", "9,000", "1,000", "8,000"}};
    // The extended view shows several quantities at once, so the kind picks the column: 9,000 for
    // the current balance, 8,000 for the free one. The simple view has a single quantity column.
    EXPECT_EQ(BalancesOf(extended, ViewMode::Extended, StockKinds{PriceList, BalanceCurrent}).items[0].balance,
              QStringLiteral("9,000"));
    EXPECT_EQ(BalancesOf(extended, ViewMode::Extended, StockKinds{PriceList, BalanceFree}).items[0].balance,
              QStringLiteral("8,000"));
    // With no balance kind there is no column to read, and -1 says so; it must not be used as an
    // index.
    EXPECT_EQ(BalanceColumnOf(ViewMode::Simple, StockKinds{PriceList, BalanceNone}), -1);
}

TEST(PreviousList, ARecordReadsBackAsItWasWritten)
{
    BalanceList list = ListOf({Item("A1", "1,000"), Item("A2", "-3,500")}, Evening, "select\n\t'IN'");
    // Tab, backslash and line ends are characters that a text record may use for its own
    // structure, and the last one takes two UTF-16 units. All of them have to come back unchanged.
    list.items[1].nameCell = QStringLiteral("0Кабель\tВВГ \\ 3x2,5\r\nнов. \U0001F4E6");
    // An item without number, unit or balance has to keep its place in the list as well.
    list.items.push_back(ListedItem{"", "0", "", "", 0});
    list.view = ViewMode::Extended;
    const std::optional<BalanceList> read = DecodePreviousList(EncodePreviousList(list));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->taken, Evening);
    EXPECT_EQ(read->view, ViewMode::Extended);
    EXPECT_EQ(read->source, list.source);
    EXPECT_EQ(read->query, list.query);
    // Item equality does not look at the grid row, so this says nothing about whether the row is
    // stored.
    EXPECT_EQ(read->items, list.items);
    // A list without items is a valid record and differs from having no record.
    EXPECT_TRUE(DecodePreviousList(EncodePreviousList(ListOf({}))));
}

TEST(PreviousList, ARecordCutShortOrChangedAnywhereIsNoRecord)
{
    const QByteArray whole = EncodePreviousList(ListOf({Item("A1", "1,000"), Item("A2", "2,000")}));
    // Every shorter length is tried, including zero and cuts right after a complete item, where
    // what remains could look like a shorter list.
    for (qsizetype length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(DecodePreviousList(whole.left(length))) << "cut to " << length << " bytes";
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray changed = whole;
        // Flipping this bit always changes the byte and often leaves a plausible one: "1" becomes
        // "5". Such a record still looks well formed, so the form alone is not enough to reject
        // it.
        changed[at] = char(changed[at] ^ 0x04);
        EXPECT_FALSE(DecodePreviousList(changed)) << "byte " << at << " changed";
    }
    // Even one extra byte after the end makes the record invalid.
    EXPECT_FALSE(DecodePreviousList(whole + '\n'));
    EXPECT_FALSE(DecodePreviousList(QByteArray()));
}

TEST(PreviousList, EachViewHasItsOwnRecordInTheSnapshotDirectory)
{
    QTemporaryDir temp;
    // The slash is part of the path, since file names are appended to it directly.
    const QString dir = temp.path() + u'/';
    EXPECT_FALSE(ReadPreviousList(dir, ViewMode::Simple));
    // The two views get different balances, so a mix-up of their records would show when they are
    // read back.
    BalanceList simple = ListOf({Item("A1", "1,000")});
    BalanceList extended = ListOf({Item("A1", "2,000")});
    extended.view = ViewMode::Extended;
    // What a write killed midway left of the record goes with the next write.
    QFile stale(dir + QStringLiteral(".previous-simple.lst.Ab12Cd"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(WritePreviousList(dir, simple));
    ASSERT_TRUE(WritePreviousList(dir, extended));
    // Hidden files are listed too, because the stale file's name starts with a dot and would
    // otherwise go unnoticed. The exact list also shows that the writes leave no temporary file of
    // their own.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"previous-extended.lst", "previous-simple.lst"}));
    EXPECT_EQ(ReadPreviousList(dir, ViewMode::Simple)->items, simple.items);
    EXPECT_EQ(ReadPreviousList(dir, ViewMode::Extended)->items, extended.items);
}

TEST(ChangesModel, SortsByAnyColumnTheBalancesByValueAndCopiesRowsAsShown)
{
    const BalanceList before = ListOf({Item("A1", "10,000"), Item("A2", "-5,000"), Item("A3", "7,000")});
    const BalanceList after = ListOf({Item("A1", "9,000", 1), Item("A2", "100,000", 2), Item("A4", "3,000", 3)});
    ChangesModel model;
    // This gives A1 from 10 to 9 (-1), A2 from -5 to 100 (+105), A4 as new and A3 as left, in that
    // order.
    model.setChanges(CompareLists(before, after));
    ASSERT_EQ(model.rowCount(), 4);
    const auto numbers = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.shown(row, ChangeColumn::Number);
        return out;
    };
    EXPECT_EQ(numbers(), (QStringList{"A1", "A2", "A4", "A3"}));
    model.sort(int(ChangeColumn::Difference), Qt::DescendingOrder);
    // A4 and A3 both have no difference and keep their order from the comparison.
    EXPECT_EQ(numbers(), (QStringList{"A2", "A1", "A4", "A3"}));   // +105 before -1; none last
    model.sort(int(ChangeColumn::Before), Qt::AscendingOrder);
    // Compared as text, "10,000" would come before "7,000"; by value A1 comes last.
    EXPECT_EQ(numbers(), (QStringList{"A4", "A2", "A3", "A1"}));   // none first, then -5 < 7 < 10
    model.sort(int(ChangeColumn::Number), Qt::DescendingOrder);
    EXPECT_EQ(numbers(), (QStringList{"A4", "A3", "A2", "A1"}));
    // Column -1 takes the sorting away and brings back the order of the comparison, which the row
    // numbers below depend on.
    model.sort(-1);
    EXPECT_EQ(numbers(), (QStringList{"A1", "A2", "A4", "A3"}));

    EXPECT_EQ(model.data(model.index(3, int(ChangeColumn::After))).toString(), QStringLiteral("нет в списке"));
    // Rows are asked for as 3 and 0 but copied in table order under a line of captions. Names lose
    // their kind digit, and the empty difference of A3 still has its tab, so the columns stay in
    // line.
    EXPECT_EQ(model.rowsAsText({3, 0}),
              QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tБыло\tСтало\tРазница\n"
                             "A1\tТовар A1\tшт\t10,000\t9,000\t-1,000\n"
                             "A3\tТовар A3\tшт\t7,000\tнет в списке\t\n"));
}

TEST(ChangeMarks, AMarkIsGivenOnlyForTheRowThatHoldsItsItem)
{
    const BalanceList before = ListOf({Item("A1", "10,000"), Item("A2", "5,000")});
    // The third argument ties each change to a grid row, and the mark is looked up by that row.
    const BalanceList after = ListOf({Item("A1", "9,000", 1), Item("A2", "6,000", 2), Item("A3", "1,000", 3)});
    GridChangeMarks marks;
    marks.set(CompareLists(before, after), StockKinds{PriceList, BalanceCurrent});
    StockGridModel grid;
    // Row 2 now holds A9 with the very balance A2 had, so only the item number can tell that the
    // change of A2 does not belong there.
    grid.replaceAll({{"Номенкл.N", "Наименование", "Ед.Изм.", "Тек.кол-во"},
                     {"A1", "0Товар A1", "шт", "9,000"},
                     {"A9", "0Другой", "шт", "6,000"},
                     {"A3", "0Товар A3", "шт", "1,000"}},
                    ViewMode::Simple);
    // The mark is checked first because the next lines read through it.
    ASSERT_TRUE(marks.markOf(grid, 1));
    EXPECT_EQ(marks.markOf(grid, 1)->mark, ChangeMark::Down);
    EXPECT_EQ(marks.markOf(grid, 1)->tip, QStringLiteral("было 10,000 — стало 9,000"));
    EXPECT_FALSE(marks.markOf(grid, 2));   // another item stands there now
    ASSERT_TRUE(marks.markOf(grid, 3));
    EXPECT_EQ(marks.markOf(grid, 3)->mark, ChangeMark::New);
    // The marks follow the column of the balance kind given to `set`, here the last of the simple
    // view's four.
    EXPECT_EQ(marks.markColumn(grid), 3);
}

} // namespace
