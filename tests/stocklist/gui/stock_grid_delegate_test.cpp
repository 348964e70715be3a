// The stock grid's drawing, checked on pixels of the grid rendered offscreen.

#include "stocklist/support/ColumnRows.h"

#include "stocklist/gui/StockGridDelegate.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <gtest/gtest.h>

#include <optional>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;

// At 22 characters this is far wider than the 80-pixel quantity column, so the grid has to replace
// it, while the column measuring has to count it in full.
const char* const WideNumber = "123456789012345678,000";

// Each test gets a fresh grid of one row per case, shown and laid out by SetUp. A test takes an
// image of the cells or of the header, finds its rectangle through `cell` or the header's section
// positions, and compares single pixels or the edges of the ink with the view's own palette.
// Expectations are therefore relative to the palette, and text is located by where it leaves
// marks, not by comparing with stored pictures.
class StockGridDrawingTest : public ::testing::Test {
protected:
    // These are row numbers of the model, captions included, and must follow the order of the rows
    // given to `replaceAll` in SetUp. The view shows the captions in its header, so its own rows
    // are one less: Negative is model row 3 and view row 2.
    enum GridRow { Captions = 0, Group = 1, Subgroup = 2, Negative = 3, Zero = 4, SubTotal = 5, GroupTotal = 6, Wide = 7,
                   Hashes = 8 };

    void SetUp() override
    {
        const ViewMode simple = ViewMode::Simple;
        model_.replaceAll({
            RowOf(simple, {{Id::ItemNumber, "Ном."}, {Id::Name, "Наименование"}, {Id::Unit, "Ед.Изм."}, {Id::Balance, "Кол-во"}}),
            RowOf(simple, {{Id::Name, "1Крепёж"}}),
            RowOf(simple, {{Id::Name, "2Гвозди"}}),
            RowOf(simple, {{Id::ItemNumber, "123"}, {Id::Name, "0Гвоздь 100 мм"}, {Id::Unit, "кг"}, {Id::Balance, "-3,500"}}),
            RowOf(simple, {{Id::ItemNumber, "124"}, {Id::Name, "0Шуруп"}, {Id::Unit, "шт"}, {Id::Balance, "0,000"}}),
            RowOf(simple, {{Id::Name, "3Итого по подгруппе"}, {Id::Balance, "12,000"}}),
            RowOf(simple, {{Id::Name, "4Итого по группе"}, {Id::Balance, "12,000"}}),
            RowOf(simple, {{Id::ItemNumber, "125"}, {Id::Name, "0Болт"}, {Id::Unit, "шт"}, {Id::Balance, WideNumber}}),
            // What the row above shows in its place, given as a text.
            RowOf(simple, {{Id::ItemNumber, "125"}, {Id::Name, "0Болт"}, {Id::Unit, "шт"}}),
        }, simple);
        // The text is shortened for 79 pixels, not 80, because the width the delegate gets is the
        // column without its grid line. Another width here could give another number of hashes,
        // and the comparison of the two rows would fail.
        model_.setCell(Quantity, Hashes, ShownNumberText(QString::fromUtf8(WideNumber), 80 - 1, QFontMetrics(view_.font())));
        view_.setHorizontalHeader(new StockGridHeader(model_, &view_));
        view_.setModel(&model_);
        // The view does not take ownership of a delegate set this way; passing the view as parent
        // is what deletes it.
        view_.setItemDelegate(new StockGridDelegate(model_, &view_));
        view_.verticalHeader()->hide();
        view_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Eight rows of 18 pixels and a header of 20 take 164 of the 220 pixels of height, so
        // every row is on screen and can be read from the image.
        view_.verticalHeader()->setDefaultSectionSize(18);
        view_.horizontalHeader()->setFixedHeight(20);
        view_.setWordWrap(false);
        view_.setSelectionBehavior(QAbstractItemView::SelectRows);
        // With the grid on, `visualRect` leaves out the line at the right and bottom, so the
        // 80-pixel column gives a cell 79 wide. Tests that count from the right edge rely on this.
        view_.setShowGrid(true);
        int width = 0;
        for (int column = 0; column < model_.columns(); ++column) {
            // The width is read back after it is set, so the total holds what the header really
            // applied: 45 + 200 + 60 + 80 = 385, which makes the view 460 wide.
            view_.setColumnWidth(column, column == Number ? 45 : column == Name ? 200 : column == Unit ? 60 : 80);
            width += view_.columnWidth(column);
        }
        // Every column in sight, with room for the frame and the scroll bar.
        view_.resize(width + 75, 220);
        view_.show();
        // Pending layout and paint events run here, so that the tests find the sections and rows
        // at their final positions.
        QApplication::processEvents();
    }

    // Every call renders the view anew, so a test has to call it again after a selection; an image
    // taken earlier keeps the old state. Coordinates from `cell` index the image directly, which
    // holds while one widget pixel is one image pixel.
    QImage grid() { return view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The image starts at the header's own corner, so positions in it come from the header's
    // sections and not from `cell`.
    QImage header() { return view_.horizontalHeader()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Takes a model row and turns it into the view's row. Captions cannot be asked for, since it
    // would become row -1.
    QRect cell(int gridRow, int column) const { return view_.visualRect(model_.index(gridRow - 1, column)); }

    // The differences of the three channels are added up, and a sum over 60 counts as ink. On
    // white, a pixel of 240, 240, 240 differs by 45 and is passed over as faint smoothing; one of
    // 230, 230, 230 differs by 75 and counts.
    static bool isInk(QRgb pixel, const QColor& background)
    {
        const QColor c(pixel);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                 + std::abs(c.blue() - background.blue()) > 60;
    }

    // Leftmost / rightmost column of ink inside `rect`.
    static std::optional<int> firstInkX(const QImage& image, const QRect& rect, const QColor& background)
    {
        // Columns are the outer loop, so the first hit is the leftmost one whatever its height.
        // The result is an x of the image, not an offset within `rect`.
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (isInk(image.pixel(x, y), background))
                    return x;
        // No ink at all is a separate answer from any position, so callers assert on the result
        // before they use it.
        return std::nullopt;
    }
    static std::optional<int> lastInkX(const QImage& image, const QRect& rect, const QColor& background)
    {
        for (int x = rect.right(); x >= rect.left(); --x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (isInk(image.pixel(x, y), background))
                    return x;
        return std::nullopt;
    }

    // At the 8 bits a pixel holds.
    QColor role(QPalette::ColorRole r) const { return QColor(view_.palette().color(r).rgb()); }

    // The simple view's columns the drawing is checked in.
    const ColumnTable& table_ = ColumnTableOf(ViewMode::Simple);
    // These four are initialised from `table_`, and members are initialised in the order they are
    // declared, so `table_` has to stay above them.
    const int Number = table_.itemNumberColumn();
    const int Name = table_.nameColumn();
    const int Unit = table_.gridColumnOf(Id::Unit);
    const int Quantity = table_.gridColumnOf(Id::Balance);

    // Declared before the view so that it is destroyed after it: the header and the delegate
    // belong to the view and were given this model.
    StockGridModel model_;
    QTableView view_;
};

TEST_F(StockGridDrawingTest, NegativeValuesAreRed)
{
    const QImage image = grid();
    const QRect rect = cell(Negative, Quantity);
    int red = 0;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    // Smoothed edges of the glyphs are blends and may fall short of the red limits, so a modest
    // count is asked for instead of all the ink.
    EXPECT_GT(red, 10);
    // The positive total is not.
    const QRect total = cell(SubTotal, Quantity);
    for (int x = total.left(); x <= total.right(); ++x)
        for (int y = total.top(); y <= total.bottom(); ++y) {
            const QColor c(image.pixel(x, y));
            // The assertion sits inside the loop as a fatal one, so the test ends at the first red
            // pixel and does not report each of them.
            ASSERT_FALSE(c.red() > 200 && c.green() < 90 && c.blue() < 90);
        }
}

TEST_F(StockGridDrawingTest, ZeroQuantityIsGreyUnlessSelected)
{
    const QColor grey = view_.palette().color(QPalette::Disabled, QPalette::Text);
    // The darkest pixel stands for the text colour, since smoothed edges mix with the lighter
    // background. This works only for dark text on a light cell, so the selected cell is checked
    // in another way.
    auto darkest = [](const QImage& image, const QRect& rect) {
        // The start value is the sum of pure white, 765, and only a smaller sum replaces it; a
        // wholly white cell gives back an invalid colour.
        int best = 255 * 3;
        QColor colour;
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QColor c(image.pixel(x, y));
                const int sum = c.red() + c.green() + c.blue();
                if (sum < best) {
                    best = sum;
                    colour = c;
                }
            }
        return colour;
    };
    QImage image = grid();
    const QColor zero = darkest(image, cell(Zero, Quantity));
    EXPECT_LE(std::abs(zero.red() - grey.red()) + std::abs(zero.green() - grey.green()) + std::abs(zero.blue() - grey.blue()), 30)
        << zero.name().toStdString() << " vs " << grey.name().toStdString();
    // The name in the same row is black.
    EXPECT_LT(darkest(image, cell(Zero, Name)).lightness(), 60);

    // `selectRow` counts the view's rows, hence the minus one that `cell` applies by itself.
    view_.selectRow(Zero - 1);
    QApplication::processEvents();
    image = grid();
    const QRect rect = cell(Zero, Quantity);
    const QColor highlight = role(QPalette::Highlight);
    // The number is right-aligned, so the bottom left corner of its cell is bare background.
    EXPECT_EQ(QColor(image.pixel(rect.left() + 1, rect.bottom() - 1)), highlight);
    // On the highlight the text takes the highlighted-text colour, not grey.
    int highlightedText = 0;
    // Only exact matches count here, that is, the solid parts of the strokes; blends with the
    // highlight are left out, which is why a few pixels are enough.
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (QColor(image.pixel(x, y)) == role(QPalette::HighlightedText))
                ++highlightedText;
    EXPECT_GT(highlightedText, 3);
}

TEST_F(StockGridDrawingTest, BackgroundsByRowKind)
{
    const QImage image = grid();
    const QColor button = role(QPalette::Button);
    const QColor window = role(QPalette::Base);
    // The centre pixel tells the background only where the cell has no text, so the cells checked
    // with it are ones SetUp left empty.
    auto middle = [&](int row, int column) { return QColor(image.pixel(cell(row, column).center())); };
    // Empty cells show the bare background.
    EXPECT_EQ(middle(Group, Quantity), button);
    EXPECT_EQ(middle(Subgroup, Unit), button);
    EXPECT_EQ(middle(SubTotal, Unit), button);
    EXPECT_EQ(middle(GroupTotal, Unit), button);
    const QRect item = cell(Negative, Name);
    // An item's name starts 60 pixels in, so 30 pixels from the left lies before the text.
    EXPECT_EQ(QColor(image.pixel(item.left() + 30, item.center().y())), window);

    view_.selectRow(GroupTotal - 1);
    QApplication::processEvents();
    const QImage selected = grid();
    // The highlight replaces the button background of a total row as well, not only the plain one
    // of items.
    EXPECT_EQ(QColor(selected.pixel(cell(GroupTotal, Unit).center())), role(QPalette::Highlight));
}

TEST_F(StockGridDrawingTest, CaptionRowIsAFixedRow)
{
    const QImage image = header();
    const QHeaderView* h = view_.horizontalHeader();
    const int L = h->sectionViewportPosition(Quantity);
    // R is the first pixel after the section, so the section's last column is R - 1.
    const int R = L + h->sectionSize(Quantity);
    const int B = h->height();
    // Four pixels in is past the frame and still left of the caption, which has to begin more than
    // 8 pixels in, as checked below.
    EXPECT_EQ(QColor(image.pixel(L + 4, B / 2)), role(QPalette::Button));
    // Raised frame: light on the top and left, dark at the bottom and right.
    EXPECT_EQ(QColor(image.pixel(L, B / 2)), role(QPalette::Light));
    EXPECT_EQ(QColor(image.pixel(L + 10, 0)), role(QPalette::Light));
    EXPECT_EQ(QColor(image.pixel(R - 1, B / 2)), role(QPalette::Dark));
    EXPECT_EQ(QColor(image.pixel(L + 10, B - 1)), role(QPalette::Dark));
    // Captions are centred, "Наименование" included.
    for (int column : {Name, Quantity}) {
        const int left = h->sectionViewportPosition(column);
        // One pixel is taken off each side because the light and dark frame lines would themselves
        // count as ink.
        const QRect rect(left + 1, 1, h->sectionSize(column) - 2, B - 2);
        const auto first = firstInkX(image, rect, role(QPalette::Button));
        const auto last = lastInkX(image, rect, role(QPalette::Button));
        ASSERT_TRUE(first && last);
        const int leftGap = *first - left;
        const int rightGap = left + h->sectionSize(column) - *last;
        EXPECT_LE(std::abs(leftGap - rightGap), 8) << column;
        // Equal gaps alone would also fit a text that fills the section from edge to edge; a real
        // gap on the left rules that out.
        EXPECT_GT(leftGap, 8) << column;
    }
}

TEST_F(StockGridDrawingTest, FixedColumnIsRaisedAndRightAligned)
{
    const QImage image = grid();
    const QRect rect = cell(Negative, Number);
    const int L = rect.x();
    const int R = rect.x() + rect.width();
    EXPECT_EQ(QColor(image.pixel(L, rect.center().y())), role(QPalette::Light));
    EXPECT_EQ(QColor(image.pixel(R - 1, rect.center().y())), role(QPalette::Dark));
    EXPECT_EQ(QColor(image.pixel(L + 3, rect.center().y())), role(QPalette::Button));
    // The frame is cut away first; otherwise the dark line at R - 1 would be found as the last
    // ink.
    const auto last = lastInkX(image, rect.adjusted(1, 1, -2, -2), role(QPalette::Button));
    ASSERT_TRUE(last);
    // The 45-pixel column gives a cell of 44, so the last digit has to end between 34 and 39
    // pixels from the left edge.
    EXPECT_GE(*last, R - 10);
    EXPECT_LE(*last, R - 5);
    // A selected row leaves its fixed cell as it is.
    view_.selectRow(Negative - 1);
    QApplication::processEvents();
    EXPECT_EQ(QColor(grid().pixel(L + 3, rect.center().y())), role(QPalette::Button));
}

TEST_F(StockGridDrawingTest, KindLetterHiddenAndNamesIndented)
{
    const QImage image = grid();
    const QColor window = role(QPalette::Base);
    const QColor button = role(QPalette::Button);
    struct Case {
        int row;
        int indent;
        QColor background;
    };
    // The indent follows the row's kind, which is the first character of the name: 60 for items
    // (0), 40 for subgroup totals (3) and 20 for group totals (4). The background differs too, and
    // ink can only be found against the right one.
    const Case cases[] = {{Negative, 60, window}, {Zero, 60, window}, {SubTotal, 40, button}, {GroupTotal, 20, button}};
    for (const Case& c : cases) {
        const QRect rect = cell(c.row, 1);
        const auto first = firstInkX(image, rect, c.background);
        ASSERT_TRUE(first) << c.row;
        // Nothing, the kind letter included, before the indent; the text starts at it.
        EXPECT_GE(*first, rect.x() + c.indent) << c.row;
        // Three pixels are allowed for the blank space a glyph may have at its left side.
        EXPECT_LE(*first, rect.x() + c.indent + 3) << c.row;
    }
    // Headers: the icon right of L + 2 (group) or L + 22 (subgroup), the text from 20 / 40 on.
    const QRect group = cell(Group, Name);
    const auto groupIcon = firstInkX(image, group, button);
    ASSERT_TRUE(groupIcon);
    EXPECT_GE(*groupIcon, group.x() + 2);
    EXPECT_LE(*groupIcon, group.x() + 4);
    // The scan starts at x + 19, past the icon. Since the first ink must be at 20 or later, column
    // 19 has to be blank, so the icon may not reach into the text.
    const auto groupText = firstInkX(image, group.adjusted(19, 0, 0, 0), button);
    ASSERT_TRUE(groupText);
    EXPECT_GE(*groupText, group.x() + 20);
    const QRect subgroup = cell(Subgroup, Name);
    const auto subgroupIcon = firstInkX(image, subgroup, button);
    ASSERT_TRUE(subgroupIcon);
    EXPECT_GE(*subgroupIcon, subgroup.x() + 22);
    EXPECT_LE(*subgroupIcon, subgroup.x() + 24);
}

TEST_F(StockGridDrawingTest, NumbersRightAlignedUnitsCentred)
{
    const QImage image = grid();
    const QColor button = role(QPalette::Button);
    const QColor window = role(QPalette::Base);
    const QRect total = cell(SubTotal, Quantity);
    const int R = total.x() + total.width();
    const auto last = lastInkX(image, total, button);
    ASSERT_TRUE(last);
    EXPECT_LE(*last, R - 5);
    // Together the two limits place the end of the number 5 to 9 pixels before the cell's right
    // edge, which leaves room for the blank side of the last glyph.
    EXPECT_GE(*last, R - 9);

    const QRect unit = cell(Negative, Unit);
    const auto first = firstInkX(image, unit, window);
    const auto end = lastInkX(image, unit, window);
    ASSERT_TRUE(first && end);
    // The text area starts 2 pixels in and is 5 narrower than the cell. For the 60-pixel column
    // the cell is 59 wide and the area 54, so the middle is expected at x + 29.
    const int A = unit.width() - 5;
    const double centre = (*first + *end) / 2.0;
    EXPECT_NEAR(centre, unit.x() + 2 + A / 2.0, 3.0);
}

// A number wider than its cell never shows a part of itself: the cell holds "#" instead,
// right-aligned as a number, and nothing of it spills over.
TEST_F(StockGridDrawingTest, ANumberTooWideForItsCellShowsHashes)
{
    const QImage image = grid();
    const QRect wide = cell(Wide, Quantity);
    const QRect hashes = cell(Hashes, Quantity);
    // SetUp made the hash text for this width; if the cell had another one, the comparison of the
    // images below would mean nothing.
    ASSERT_EQ(wide.width(), 80 - 1);
    const QString shown = model_.cell(Quantity, Hashes);
    EXPECT_FALSE(shown.isEmpty());
    // Comparing with as many hashes as the text has characters proves there is nothing else in it.
    // An empty text would pass too, so that is ruled out first.
    EXPECT_EQ(shown, QString(shown.size(), u'#'));
    EXPECT_LE(QFontMetrics(view_.font()).horizontalAdvance(shown), wide.width() - 5);
    // Both rows are equal except that one holds the number and the other the finished hashes.
    // Identical pixels show that the delegate makes the same replacement while drawing.
    EXPECT_EQ(image.copy(wide), image.copy(hashes));
    // `right() + 1` is the grid line, so the strip begins one pixel after it. Quantity is the last
    // column, and the spare width given in SetUp leaves empty viewport there.
    const QRect beyond(wide.right() + 2, wide.top(), 20, wide.height());
    EXPECT_FALSE(firstInkX(image, beyond, role(QPalette::Base)).has_value());
    // A number that fits is itself.
    EXPECT_EQ(ShownNumberText(QStringLiteral("12,000"), 80, QFontMetrics(view_.font())), QStringLiteral("12,000"));
}

// The widths the main window lays its columns out by: every number and caption of a
// column whole in the font the painter gives it (bold in captions, headers, totals and
// negatives), margins included; names count by their caption only.
TEST_F(StockGridDrawingTest, ColumnTextWidthsHoldEveryNumberAndCaptionWhole)
{
    QFont bold = view_.font();
    bold.setBold(true);
    const QFontMetrics regular(view_.font()), heavy(bold);
    const std::vector<int> widths = StockColumnTextWidths(model_, view_.font());
    ASSERT_EQ(widths.size(), std::size_t(model_.columns()));
    for (int column = 0; column < model_.columns(); ++column) {
        EXPECT_GE(widths[std::size_t(column)], heavy.horizontalAdvance(model_.cell(column, 0)) + StockCellMargins);
        // Names may be longer than their column, so only the caption binds it.
        if (column == Name)
            continue;
        for (int row = 1; row < model_.rows(); ++row) {
            const StockCell shown = StockCellAt(model_, column, row);
            const QFontMetrics& metrics = StockCellBold(shown) ? heavy : regular;
            EXPECT_GE(widths[std::size_t(column)], metrics.horizontalAdvance(shown.text) + StockCellMargins)
                << row << ", " << column;
        }
    }
    // Equality shows that the width is that of the widest text and no more, and that the full
    // number was measured, not the hashes shown in a narrow cell.
    EXPECT_EQ(widths[std::size_t(Quantity)], regular.horizontalAdvance(QString::fromUtf8(WideNumber)) + StockCellMargins);
    EXPECT_EQ(widths[std::size_t(Name)], heavy.horizontalAdvance(QStringLiteral("Наименование")) + StockCellMargins);
    // A negative number is drawn bold, and measured so.
    StockCell negative;
    // The row stays the same for both texts, so it is the minus sign alone that switches to bold.
    negative.gridRow = Negative;
    negative.text = QStringLiteral("-3,500");
    EXPECT_TRUE(StockCellBold(negative));
    negative.text = QStringLiteral("3,500");
    EXPECT_FALSE(StockCellBold(negative));
}

TEST(StockGridKindTest, KindIsTheFirstLetterOfTheName)
{
    StockGridModel model;
    // The caption starts with a kind digit on purpose: row 0 must give no kind even then.
    model.replaceAll({RowOf(ViewMode::Simple, {{Id::ItemNumber, "Ном."}, {Id::Name, "1Наименование"}}),
                      RowOf(ViewMode::Simple, {{Id::Name, "2Гвозди"}}),
                      RowOf(ViewMode::Simple, {})},
                     ViewMode::Simple);
    EXPECT_EQ(StockRowKind(model, 0), std::nullopt);   // captions never have a kind
    EXPECT_EQ(StockRowKind(model, 1), RowKind::SubgroupHeader);
    EXPECT_EQ(StockRowKind(model, 2), std::nullopt);
    // A row past the end gives no kind, like the empty name above it, so callers need no range
    // check of their own.
    EXPECT_EQ(StockRowKind(model, 9), std::nullopt);
}

} // namespace
