// The hidden-groups editor offscreen, on a tiny accounting tree: the list it loads, the
// tree it offers, adding and removing items and what "Ok" hands back.

#include "config/gui/THiddenGroupsForm.h"
#include "support/ScriptedUser.h"
#include "source/support/TinyProgram.h"
#include "support/WidgetLookup.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Groups 1 Краски (Белые, Цветные), 2 Лаки (Цветные), 5 Клей (Бесплатные) and 7 Прочее
// without subgroups.
TinyTree TreeWithAGroupWithoutSubgroups()
{
    // Group 7 gets no subgroup, which makes the tree show the "<Подгруппа не определена>" node
    // under it.
    TinyTree tree = SampleTree();
    tree.groups.push_back({7, QStringLiteral("Прочее")});
    return tree;
}

// The form reaches user_, busy_ and tiny_ through its context, so it is declared last and
// destroyed first. programDir_ and accountingDir_ refer into tiny_ and have to follow it.
class HiddenGroupsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callbacks read busy_ and the month when the form asks, so a test may set busy_ after
        // the form is built.
        form_ = std::make_unique<THiddenGroupsForm>(HiddenGroupsFormContext{
            programDir_, programDir_, *tiny_.log, user_, user_, [this] { return busy_; },
            [this] { return tiny_.month; }});
    }

    // Opens the window for task 1 and runs `act` inside it; the list "Ok" gave, if any.
    std::optional<QString> edit(const QString& list, const std::function<void()>& act,
                                const QString& basePath = {})
    {
        // The form's edit() returns once the window closes, so `act` has to end with a button that
        // closes it. The result is the new list after "Ok" and nullopt after "Cancel".
        return WhileShown(*form_, act, [&] {
            return form_->edit(1, basePath.isEmpty() ? accountingDir_ : basePath, list);
        });
    }

    template <typename T>
    T* find(const char* name)
    {
        return Child<T>(*form_, name);
    }
    void click(const char* button) { Click(*form_, button); }

    // Finds a group by its text, or a subgroup under that group alone, since two groups here have
    // a "Цветные". A miss is recorded as a failure and gives nullptr, which clickNode takes as
    // empty space.
    QTreeWidgetItem* node(const QString& group, const QString& subgroup = {})
    {
        auto* tree = find<QTreeWidget>("TreeView1");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            if (top->text(0) != group)
                continue;
            if (subgroup.isEmpty())
                return top;
            for (int j = 0; j < top->childCount(); ++j)
                if (top->child(j)->text(0) == subgroup)
                    return top->child(j);
        }
        ADD_FAILURE() << "no node " << group.toStdString() << " " << subgroup.toStdString();
        return nullptr;
    }

    // Presses and clicks on a node as the mouse does (a null node: empty space).
    void clickNode(QTreeWidgetItem* item)
    {
        auto* tree = find<QTreeWidget>("TreeView1");
        // A collapsed child has no visible rectangle to click, so its parent is opened first.
        if (item && item->parent())
            item->parent()->setExpanded(true);
        // Empty space is a point 3 pixels above the lower edge of the viewport; this holds as long
        // as the nodes end above it.
        const QPoint at = item ? tree->visualItemRect(item).center() : QPoint(5, tree->viewport()->height() - 3);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    QStringList gridRows()
    {
        auto* grid = find<QTableWidget>("HiddenGroupsGrid");
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows.append(grid->item(r, 0)->text() + u'|' + grid->item(r, 1)->text() + u'|' + grid->item(r, 2)->text());
        return rows;
    }

    TinyProgram tiny_{TreeWithAGroupWithoutSubgroups()};
    const QString& programDir_ = tiny_.programDir;
    const QString& accountingDir_ = tiny_.accountingDir;
    ScriptedUser user_;
    bool busy_ = false;
    std::unique_ptr<THiddenGroupsForm> form_;
};

// In the list format "1;" is all of group 1 and "2-1;" is subgroup 1 of group 2.
TEST_F(HiddenGroupsFormTest, AListOfTwoItemsLoadsTwoNamedRowsAndOkWritesItBack)
{
    QStringList rows;
    int groups = 0;
    const auto result = edit(QStringLiteral("1;2-1;"), [&] {
        rows = gridRows();
        groups = find<QTreeWidget>("TreeView1")->topLevelItemCount();
        click("OkButton");
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1||Краски"), QStringLiteral("2|1|Лаки \\ Цветные")}));
    EXPECT_EQ(groups, 4);
    EXPECT_EQ(result, QStringLiteral("1;2-1;"));
    EXPECT_TRUE(user_.messages.isEmpty()) << user_.messages.join(u'\n').toStdString();
}

// An item ends with its semicolon, so "1;2" loads as group 1 alone. After "Cancel" hiddenList()
// still returns the text as handed over, with the unfinished item.
TEST_F(HiddenGroupsFormTest, AnItemWithoutItsSemicolonIsDroppedAndCancelKeepsTheList)
{
    QStringList rows;
    EXPECT_EQ(edit(QStringLiteral("1;2"), [&] { rows = gridRows(); click("OkButton"); }), QStringLiteral("1;"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("1||Краски")});
    EXPECT_EQ(edit(QStringLiteral("1;2"), [&] { click("CancelButton"); }), std::nullopt);
    EXPECT_EQ(form_->hiddenList(), QStringLiteral("1;2"));
}

// "2-1" on the list does not stop "2" from being added, as a group and its subgroup are separate
// items. New items go to the end; the one answered with no is left out, giving "2-1;2;1-1;".
TEST_F(HiddenGroupsFormTest, AddingAsksAndSkipsWhatIsListedAlready)
{
    QStringList asked;
    const auto result = edit(QStringLiteral("2-1;"), [&] {
        // The subgroup that is listed: nothing is asked, nothing is added.
        clickNode(node(QStringLiteral("Лаки"), QStringLiteral("Цветные")));
        EXPECT_EQ(find<QLabel>("ChoiceLabel")->text(), QStringLiteral("Лаки \\ Цветные"));
        click("AddButton");
        asked = user_.questions;
        // Its whole group is another item.
        clickNode(node(QStringLiteral("Лаки")));
        user_.answers = {true};
        click("AddButton");
        // A subgroup named like one of another group is found under its own group.
        clickNode(node(QStringLiteral("Краски"), QStringLiteral("Цветные")));
        user_.answers = {false};
        click("AddButton");
        clickNode(node(QStringLiteral("Краски"), QStringLiteral("Белые")));
        user_.answers = {true};
        click("AddButton");
        click("OkButton");
    });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(user_.questions,
              (QStringList{QStringLiteral("Вы уверены, что хотите поместить \"Лаки\" в скрытые группы?"),
                           QStringLiteral("Вы уверены, что хотите поместить \"Краски \\ Цветные\" в скрытые группы?"),
                           QStringLiteral("Вы уверены, что хотите поместить \"Краски \\ Белые\" в скрытые группы?")}));
    EXPECT_EQ(result, QStringLiteral("2-1;2;1-1;"));
}

TEST_F(HiddenGroupsFormTest, TheNodeForMissingSubgroupsCannotBeChosen)
{
    QString label;
    const auto result = edit(QString(), [&] {
        clickNode(node(QStringLiteral("Клей"), QStringLiteral("Бесплатные")));
        clickNode(node(QStringLiteral("Прочее"), QStringLiteral("<Подгруппа не определена>")));
        label = find<QLabel>("ChoiceLabel")->text();
        click("AddButton");
        click("OkButton");
    });
    EXPECT_EQ(label, QStringLiteral("Клей \\ Бесплатные"));
    EXPECT_EQ(user_.messages, QStringList{QStringLiteral("Невозможно выбирать не определенную группу!")});
    EXPECT_TRUE(user_.questions.isEmpty());
    EXPECT_EQ(result, QString());
}

// Add works from the last press, not from the label. After a click on empty space the label still
// shows "Краски", yet Add asks nothing.
TEST_F(HiddenGroupsFormTest, WithoutAPressedNodeNeitherClickNorAddChangesAnything)
{
    QString before, after;
    const auto result = edit(QStringLiteral("5;"), [&] {
        before = find<QLabel>("ChoiceLabel")->text();
        click("AddButton");   // no press since the tree was filled
        clickNode(node(QStringLiteral("Краски")));
        clickNode(nullptr);   // empty space below the nodes
        click("AddButton");
        after = find<QLabel>("ChoiceLabel")->text();
        click("OkButton");
    });
    EXPECT_EQ(before, QStringLiteral("не выбрана"));
    EXPECT_EQ(after, QStringLiteral("Краски"));
    EXPECT_TRUE(user_.questions.isEmpty());
    EXPECT_TRUE(user_.messages.isEmpty());
    EXPECT_EQ(result, QStringLiteral("5;"));
}

// setCurrentItem moves the current node without a mouse event, as the arrow keys do, so the choice
// must follow the current node as well as clicks.
TEST_F(HiddenGroupsFormTest, TheKeyboardChoosesAsTheMouseDoes)
{
    QString label;
    const auto result = edit(QString(), [&] {
        auto* tree = find<QTreeWidget>("TreeView1");
        tree->setCurrentItem(node(QStringLiteral("Лаки"), QStringLiteral("Цветные")));
        label = find<QLabel>("ChoiceLabel")->text();
        user_.answers = {true};
        click("AddButton");
        click("OkButton");
    });
    EXPECT_EQ(label, QStringLiteral("Лаки \\ Цветные"));
    EXPECT_EQ(result, QStringLiteral("2-1;"));
}

// The first Remove is answered with no and keeps the row, hence the same question twice. The test
// selects no row: after loading, the only one is already current.
TEST_F(HiddenGroupsFormTest, RemovingTheOnlyItemLeavesTheEmptyList)
{
    QStringList rows;
    const auto result = edit(QStringLiteral("1;"), [&] {
        user_.answers = {false};
        click("RemoveButton");
        user_.answers = {true};
        click("RemoveButton");
        rows = gridRows();
        click("RemoveButton");   // nothing left: nothing asked
        click("OkButton");
    });
    EXPECT_EQ(user_.questions, (QStringList{QStringLiteral("Убрать \"Краски\" из скрытых групп?"),
                                            QStringLiteral("Убрать \"Краски\" из скрытых групп?")}));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(result, QString());
}

// selectRow counts from 0, so 1 is the middle item, "2-1;".
TEST_F(HiddenGroupsFormTest, RemovingTakesTheCurrentRowAndMovesTheOthersUp)
{
    const auto result = edit(QStringLiteral("1;2-1;5;"), [&] {
        find<QTableWidget>("HiddenGroupsGrid")->selectRow(1);
        user_.answers = {true};
        click("RemoveButton");
        click("OkButton");
    });
    EXPECT_EQ(user_.questions, QStringList{QStringLiteral("Убрать \"Лаки \\ Цветные\" из скрытых групп?")});
    EXPECT_EQ(result, QStringLiteral("1;5;"));
}

// Numbers come from the list, names from the directory. Group 99 is unknown, and group 1 has no
// subgroup 9; the placeholder names are for display and the numbers are written back unchanged.
TEST_F(HiddenGroupsFormTest, NumbersTheDirectoryLacksStayAndAreWrittenBack)
{
    QStringList rows;
    const auto result = edit(QStringLiteral("99;1-9;"), [&] { rows = gridRows(); click("OkButton"); });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("99||<Группа не определена>"),
                                 QStringLiteral("1|9|Краски \\ <Подгруппа не определена>")}));
    EXPECT_EQ(result, QStringLiteral("99;1-9;"));
}

// During a refresh the form loads nothing, and the empty grid must not be taken for an emptied
// list: "Ok" gives back "1;2-1;". The directory Temp1 for task 1 is absent because the refusal
// comes before the copying.
TEST_F(HiddenGroupsFormTest, ARefusedLoadKeepsTheListThatWasHandedOver)
{
    busy_ = true;
    QStringList rows;
    int groups = -1;
    const auto result = edit(QStringLiteral("1;2-1;"), [&] {
        rows = gridRows();
        groups = find<QTreeWidget>("TreeView1")->topLevelItemCount();
        click("OkButton");
    });
    EXPECT_EQ(user_.messages, QStringList{QStringLiteral("В настоящее время идет процесс обновления данных! "
                                                         "Пожалуйста, дождитесь его окончания и повторите попытку.")});
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(groups, 0);
    EXPECT_EQ(result, QStringLiteral("1;2-1;"));
    EXPECT_FALSE(QFileInfo::exists(programDir_ + QStringLiteral("Temp1")));
}

// The base path does not exist, so the copy fails. Other messages may come first, so the test
// looks at the last one.
TEST_F(HiddenGroupsFormTest, AFailedCopyKeepsTheListThatWasHandedOver)
{
    const QString missing = tiny_.temp.path() + QStringLiteral("/none/");
    const auto result = edit(QStringLiteral("1;"), [&] { click("OkButton"); }, missing);
    ASSERT_FALSE(user_.messages.isEmpty());
    EXPECT_EQ(user_.messages.constLast(), QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"")
                                              + missing + QStringLiteral("\"! Обновление данных не произведено!"));
    EXPECT_EQ(result, QStringLiteral("1;"));
}

// One form serves both openings. The tree is filled anew, so a press remembered from the first
// would refer to a node that is gone.
TEST_F(HiddenGroupsFormTest, EveryOpeningStartsAfresh)
{
    edit(QStringLiteral("1;"), [&] {
        clickNode(node(QStringLiteral("Лаки")));
        click("OkButton");
    });
    QString label;
    QStringList rows;
    edit(QStringLiteral("5;"), [&] {
        label = find<QLabel>("ChoiceLabel")->text();
        rows = gridRows();
        click("AddButton");   // the press of the last opening is gone with its tree
        click("CancelButton");
    });
    EXPECT_EQ(label, QStringLiteral("не выбрана"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("5||Клей")});
    EXPECT_TRUE(user_.questions.isEmpty());
}

} // namespace
