// The group tree viewer offscreen: what a double click chooses and what closes it without
// a choice.

#include "dialogs/gui/TGroupForm.h"
#include "support/ScriptedUser.h"
#include "support/WidgetLookup.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

class GroupFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<TGroupForm>(nullptr, &said_);
        // "Лаки" stands both as a subgroup of "Краски" and as a group of its own; the choice
        // handed back is the caption alone, so both nodes give the same answer.
        form_->setTree({{QStringLiteral("Краски"), {QStringLiteral("Белые"), QStringLiteral("Лаки")}},
                        {QStringLiteral("Лаки"), {QStringLiteral("<Подгруппа не определена>")}}});
    }

    std::optional<QString> choose(const std::function<void()>& act)
    {
        return WhileShown(*form_, act, [&] { return form_->chooseGroup(); });
    }

    QTreeWidget* tree() { return form_->findChild<QTreeWidget*>(QStringLiteral("TreeView1")); }

    void doubleClick(QTreeWidgetItem* item)
    {
        // An item under a collapsed parent has no visible rectangle, and its centre would not be a
        // point on the item.
        if (item && item->parent())
            item->parent()->setExpanded(true);
        // A null item stands for empty space: a point 3 pixels above the bottom of the viewport,
        // below the few rows of this tree. Item positions are in viewport coordinates, so the
        // events go to the viewport too.
        const QPoint at = item ? tree()->visualItemRect(item).center() : QPoint(5, tree()->viewport()->height() - 3);
        QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
    }

    // The form keeps a pointer to this object, so it is declared first and outlives the form.
    ScriptedUser said_;
    std::unique_ptr<TGroupForm> form_;
};

TEST_F(GroupFormTest, ADoubleClickOnASubgroupChoosesItsCaption)
{
    const auto chosen = choose([&] { doubleClick(tree()->topLevelItem(0)->child(1)); });
    EXPECT_EQ(chosen, QStringLiteral("Лаки"));
    EXPECT_TRUE(said_.messages.isEmpty());
}

TEST_F(GroupFormTest, ThePlaceholderIsRefusedAndTheWindowStaysOpen)
{
    bool open = false;
    const auto chosen = choose([&] {
        doubleClick(tree()->topLevelItem(1)->child(0));
        // Read before the close button is clicked, since afterwards the window would be hidden
        // whatever the double click had done.
        open = form_->isVisible();
        Click(*form_, "CloseButton");
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Невозможно выбирать не определенную группу!")});
    EXPECT_EQ(chosen, std::nullopt);
}

TEST_F(GroupFormTest, CloseEscapeAndEmptySpaceChooseNothing)
{
    EXPECT_EQ(choose([&] { Click(*form_, "CloseButton"); }), std::nullopt);
    EXPECT_EQ(choose([&] { QTest::keyClick(tree(), Qt::Key_Escape); }), std::nullopt);
    bool open = false;
    EXPECT_EQ(choose([&] {
                  doubleClick(nullptr);
                  open = form_->isVisible();
              }),
              std::nullopt);
    EXPECT_TRUE(open);
}

TEST_F(GroupFormTest, EnterChoosesTheCurrentNode)
{
    const auto chosen = choose([&] {
        // A top-level node, so this also shows that a whole group can be chosen and not only a
        // subgroup.
        tree()->setCurrentItem(tree()->topLevelItem(1));
        QTest::keyClick(tree(), Qt::Key_Return);
    });
    EXPECT_EQ(chosen, QStringLiteral("Лаки"));
}

TEST_F(GroupFormTest, BeforeTheFirstRefreshTheTreeIsEmpty)
{
    TGroupForm fresh(nullptr, &said_);
    EXPECT_EQ(fresh.findChild<QTreeWidget*>(QStringLiteral("TreeView1"))->topLevelItemCount(), 0);
    // An empty list replaces the two groups set in SetUp() instead of adding to them.
    form_->setTree({});
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
}

} // namespace
