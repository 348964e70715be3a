// The page layout of the stock list on a canvas that measures every character alike:
// where the pages break, what fits, what is cut.

#include "stocklist/print/StockPages.h"

#include "stocklist/RowKind.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tallomir;

namespace {

struct Painted {
    int page;
    QPointF at;
    QString text;
    PageFont font;
    QColor colour;
};

// Characters half a font size wide; the font's height is its size.
class FakeCanvas : public PageCanvas {
public:
    explicit FakeCanvas(QSizeF size) : size_(size) {}

    QSizeF size() const override { return size_; }
    double advance(const QString& text, const PageFont& font) override { return text.size() * font.points / 2; }
    double ascent(const PageFont& font) override { return font.points * 0.8; }
    double descent(const PageFont& font) override { return font.points * 0.2; }
    void fillRect(const QRectF& rect, const QColor&) override { fills.push_back({page, rect}); }
    void line(const QPointF&, const QPointF&) override {}
    void text(const QPointF& at, const QString& text, const PageFont& font, const QColor& colour) override
    {
        texts.push_back({page, at, text, font, colour});
    }
    bool newPage() override
    {
        ++page;
        return true;
    }

    std::vector<Painted> texts;
    std::vector<std::pair<int, QRectF>> fills;
    int page = 0;

private:
    QSizeF size_;
};

using Row = StockGridModel::Row;

// Groups of subgroups of items, with their totals, in the simple view's four columns.
StockListDocument List(int groups, int subgroups, int items, const QString& quantity = QStringLiteral("12,500"))
{
    StockListDocument list;
    list.taskName = QStringLiteral("Склад");
    list.balanceDate = QStringLiteral("07.11.2023");
    list.rows.push_back({"Номенкл.N", "Наименование", "Ед.Изм.", "Тек.кол-во"});
    for (int g = 0; g < groups; ++g) {
        list.rows.push_back({"", KindText(RowKind::GroupHeader, QStringLiteral("Группа %1").arg(g)), "", ""});
        for (int s = 0; s < subgroups; ++s) {
            list.rows.push_back({"", KindText(RowKind::SubgroupHeader, QStringLiteral("Подгруппа %1").arg(s)), "", ""});
            for (int i = 0; i < items; ++i)
                list.rows.push_back({QStringLiteral("001.%1").arg(i, 7, 10, QChar(u'0')),
                                     KindText(RowKind::Item, QStringLiteral("Болт оцинкованный %1х%2").arg(g).arg(i)),
                                     "шт", quantity});
            list.rows.push_back({"", KindText(RowKind::SubgroupTotal, QStringLiteral("Итого")), "", quantity});
        }
        list.rows.push_back({"", KindText(RowKind::GroupTotal, QStringLiteral("Итого")), "", quantity});
    }
    return list;
}

std::optional<RowKind> KindOf(const StockListDocument& list, int row)
{
    return RowKindOf(list.rows[static_cast<std::size_t>(row)][1]);
}

TEST(StockPages, EveryRowOnceInOrderAndNoHeaderLastOnAPage)
{
    // Groups with one item per subgroup put headers at every kind of page break.
    const StockListDocument list = List(12, 3, 1);
    for (double height = 150; height < 420; height += 7) {
        FakeCanvas canvas(QSizeF(400, height));
        const StockPages pages(list, canvas);
        int next = 1;
        int most = 0;
        for (int page = 0; page < pages.pageCount(); ++page) {
            const auto [first, last] = pages.rowsOn(page);
            ASSERT_EQ(first, next) << "height " << height << " page " << page;
            ASSERT_GT(last, first) << "height " << height << " page " << page;
            most = std::max(most, last - first);
            if (page + 1 < pages.pageCount()) {
                const std::optional<RowKind> kind = KindOf(list, last - 1);
                EXPECT_NE(kind, RowKind::GroupHeader) << "height " << height << " page " << page;
                EXPECT_NE(kind, RowKind::SubgroupHeader) << "height " << height << " page " << page;
                // Only headers carried over make a page shorter than the fullest.
                EXPECT_GE(last - first, most - 2) << "height " << height << " page " << page;
            }
            next = last;
        }
        EXPECT_EQ(next, static_cast<int>(list.rows.size())) << "height " << height;
    }
}

TEST(StockPages, NumbersAreNeverCutNamesAreAndNothingLeavesThePage)
{
    // A narrow page: the numbers take their widest text, the names are cut with "…"; on a
    // narrower one still, the whole list gets a smaller font rather than a cut number.
    for (const double width : {180.0, 120.0, 90.0}) {
        StockListDocument list = List(2, 2, 3, QStringLiteral("-1234567,125"));
        FakeCanvas canvas(QSizeF(width, 500));
        StockPages pages(list, canvas);
        ASSERT_TRUE(pages.paintAll());
        bool elided = false;
        for (const Painted& text : canvas.texts) {
            const double right = text.at.x() + canvas.advance(text.text, text.font);
            EXPECT_GE(text.at.x(), 0) << width << ": " << text.text.toStdString();
            EXPECT_LE(right, width + 1e-9) << width << ": " << text.text.toStdString();
            EXPECT_FALSE(text.text.startsWith(QStringLiteral("-12")) && text.text.endsWith(QChar(0x2026)))
                << width << ": a number cut: " << text.text.toStdString();
            elided = elided || text.text.endsWith(QChar(0x2026));
            if (text.text == QStringLiteral("-1234567,125")) {
                EXPECT_TRUE(text.font.bold) << "negative values are bold";
                EXPECT_EQ(text.colour, QColor(Qt::red));
            }
        }
        EXPECT_TRUE(elided) << width << ": the names do not fit and are cut";
        int numbers = 0;
        for (const Painted& text : canvas.texts)
            numbers += text.text == QStringLiteral("-1234567,125");
        EXPECT_EQ(numbers, 2 * 2 * (3 + 1) + 2) << width << ": every quantity and total, whole";
        // The balance date and the page's number stay whole as long as they fit at all.
        QStringList whole;
        for (const Painted& text : canvas.texts)
            whole << text.text;
        EXPECT_TRUE(whole.contains(QStringLiteral("Остатки на 07.11.2023"))) << width;
        EXPECT_TRUE(whole.contains(QStringLiteral("Стр. 1 из %1").arg(pages.pageCount()))) << width;
    }
}

TEST(StockPages, EveryPageHasItsHeadCaptionsAndNumber)
{
    const StockListDocument list = List(6, 3, 4);
    FakeCanvas canvas(QSizeF(400, 300));
    StockPages pages(list, canvas);
    ASSERT_GT(pages.pageCount(), 2);
    ASSERT_TRUE(pages.paintAll());
    for (int page = 0; page < pages.pageCount(); ++page) {
        QStringList texts;
        for (const Painted& text : canvas.texts)
            if (text.page == page)
                texts << text.text;
        EXPECT_TRUE(texts.contains(QStringLiteral("Склад"))) << page;
        EXPECT_TRUE(texts.contains(QStringLiteral("Остатки на 07.11.2023"))) << page;
        EXPECT_TRUE(texts.contains(QStringLiteral("Режим просмотра: простой"))) << page;
        EXPECT_TRUE(texts.contains(QStringLiteral("Тек.кол-во"))) << page;
        EXPECT_TRUE(texts.contains(QStringLiteral("Стр. %1 из %2").arg(page + 1).arg(pages.pageCount()))) << page;
    }
    // An empty list is one page with its captions.
    StockListDocument empty = List(0, 0, 0);
    FakeCanvas one(QSizeF(400, 300));
    StockPages single(empty, one);
    EXPECT_EQ(single.pageCount(), 1);
    ASSERT_TRUE(single.paintAll());
    EXPECT_EQ(one.page, 0);
}

} // namespace
