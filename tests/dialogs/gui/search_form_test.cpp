// The search dialog offscreen over a small stock grid: the rows it selects, press by press.

#include "stocklist/support/ColumnRows.h"
#include "stocklist/GridRowWriter.h"
#include "dialogs/gui/TSearchForm.h"
#include "stocklist/StockGridModel.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;

// The form reports through two callbacks: selected_ gathers the rows in the order they were
// selected, and focused_ counts how often the grid was given the focus. Neither is reset between
// showings, so a test that calls search() twice sees the sum of both.
class SearchFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Grid rows: 0 captions, 1 group header, 2 and 3 items, 4 group total. The expected row
        // numbers in the tests refer to these.
        grid_.replaceAll({CaptionRow(ViewMode::Simple, PriceList, BalanceCurrent),
                          RowOf(ViewMode::Simple, {{Id::Name, "1Краски"}}),
                          RowOf(ViewMode::Simple, {{Id::ItemNumber, "123456"}, {Id::Name, "0Белила"}, {Id::Unit, "шт"}, {Id::Balance, "1,000"}}),
                          RowOf(ViewMode::Simple, {{Id::ItemNumber, "12345"}, {Id::Name, "0Эмаль БЕЛАЯ"}, {Id::Unit, "шт"}, {Id::Balance, "2,000"}}),
                          RowOf(ViewMode::Simple, {{Id::Name, "4Итого по группе: \"Краски\""}, {Id::Balance, "3,000"}})},
                         ViewMode::Simple);
        form_ = std::make_unique<TSearchForm>(SearchFormContext{
            grid_, [this](int row) { selected_.push_back(row); }, [this] { ++focused_; }});
    }

    // Opens the dialog as the search command does and runs `act` inside it.
    void search(const std::function<void()>& act)
    {
        WhileShown(*form_, act, [&] { form_->openSearch(); });
    }

    template <typename T>
    T* find(const char* name)
    {
        return Child<T>(*form_, name);
    }
    void click(const char* button) { Click(*form_, button); }
    // Typed key by key (QTest::keyClicks knows ASCII only).
    void type(const QString& text)
    {
        // Each character goes as the text of its own key event, with an unknown key code, so
        // Cyrillic letters reach the field and every one of them changes the text.
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, find<QLineEdit>("EditSearch"), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }

    StockGridModel grid_;
    std::unique_ptr<TSearchForm> form_;
    std::vector<int> selected_;
    int focused_ = 0;
};

TEST_F(SearchFormTest, FindNextWalksEveryMatchOnceThenChangesNothing)
{
    search([&] {
        type(QStringLiteral("бел"));
        // Four presses for two matches: rows 2 and 3 are selected, the third press runs off the
        // end and the fourth finds nothing again.
        for (int press = 0; press < 4; ++press)
            click("FindNextButton");
        EXPECT_EQ(form_->searchStartRow(), grid_.rows());
        // Starts over and searches in the same click, which gives the last 2 in the expected rows.
        click("FindFromStartButton");
    });
    EXPECT_EQ(selected_, (std::vector<int>{2, 3, 2}));
    EXPECT_EQ(focused_, 1);
}

TEST_F(SearchFormTest, TypingStartsTheWalkAgainAtTheFirstRow)
{
    search([&] {
        type(QStringLiteral("краски"));
        click("FindNextButton");
        click("FindNextButton");
        // The text becomes краски" and now matches only row 4. The walk had already passed that
        // row, so without the restart caused by typing the next press would find nothing and the
        // second 4 would be absent.
        type(QStringLiteral("\""));
        click("FindNextButton");
    });
    EXPECT_EQ(selected_, (std::vector<int>{1, 4, 4}));
}

TEST_F(SearchFormTest, ByNumberFindsOnlyTheWholeNumberAndTheBoxKeepsItsState)
{
    search([&] {
        // Row 2 holds 123456, which contains the typed number but is not equal to it; only row 3
        // matches, and the second press adds nothing.
        find<QCheckBox>("SearchInIN")->setChecked(true);
        type(QStringLiteral("12345"));
        click("FindNextButton");
        click("FindNextButton");
    });
    EXPECT_EQ(selected_, std::vector<int>{3});
    bool stillChecked = false;
    // Starts as a text the field should not hold, so an empty result proves that the act really
    // ran and read it.
    QString text = QStringLiteral("?");
    search([&] {
        stillChecked = find<QCheckBox>("SearchInIN")->isChecked();
        text = find<QLineEdit>("EditSearch")->text();
    });
    EXPECT_TRUE(stillChecked);
    EXPECT_EQ(text, QString());   // every showing starts with an empty field
}

TEST_F(SearchFormTest, EnterPressesFindNextAndEscapeCloses)
{
    bool defaultButton = false;
    search([&] {
        defaultButton = find<QPushButton>("FindNextButton")->isDefault();
        type(QStringLiteral("эмаль"));
        QTest::keyClick(find<QLineEdit>("EditSearch"), Qt::Key_Return);
        EXPECT_TRUE(form_->isVisible());
        QTest::keyClick(find<QLineEdit>("EditSearch"), Qt::Key_Escape);
        // Checked inside the act, right after the key, so that it is Escape that closed the dialog
        // and not the end of the showing.
        EXPECT_FALSE(form_->isVisible());
    });
    EXPECT_TRUE(defaultButton);
    EXPECT_EQ(selected_, std::vector<int>{3});
    EXPECT_EQ(focused_, 1);
}

TEST_F(SearchFormTest, CloseClosesAndGivesTheGridTheFocus)
{
    search([&] { click("CloseButton"); });
    EXPECT_FALSE(form_->isVisible());
    // The focus goes back to the grid on closing even when nothing was searched.
    EXPECT_EQ(focused_, 1);
    EXPECT_TRUE(selected_.empty());
}

} // namespace
