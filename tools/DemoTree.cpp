/*
 * Builds a reproducible set of dBASE tables for demonstrations and, separately, a configuration
 * whose tasks point at it. GenerateDemoTree makes groups from fixed word lists, items from the
 * groups, and then writes the directory tables and the balances of two months from those same
 * items, so the numbers that link the tables agree except where a fault is planted. One seeded
 * generator runs through groups, items and directory tables, so adding, removing or moving a draw
 * changes what follows it; each balance table has a generator of its own. Rows go through Table,
 * which must be finished before its file is complete. The returned summary is what
 * WriteDemoConfiguration needs to create one task per store.
 */
#include "DemoTree.h"

#include "common/Error.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "dbase/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace tallomir::demo {

using namespace Qt::StringLiterals;

namespace {

using dbase::DbfValue;
using dbase::DbfWriter;
using dbase::NewField;

// SplitMix64: tiny, and the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        // The state moves by a constant and the lines below only mix a copy of it, so the whole
        // sequence depends on nothing but the seed. Unsigned overflow wraps by definition and is
        // part of the arithmetic.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative value would
    // turn into a huge unsigned one.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(115, 160) draws below(46) and adds 115.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Scales percent to thousandths, so chance(25) is true for draws 0 to 249. It uses up one draw
    // whatever the result.
    bool chance(int percent) { return below(1000) < percent * 10; }
    bool perMille(int count) { return below(1000) < count; }
    // Returns a reference into the list, which must not be empty and must outlive the use of the
    // result.
    const QString& pick(const QStringList& from) { return from[below(static_cast<int>(from.size()))]; }

private:
    std::uint64_t state_;
};

// Item names keep to a plain alphabet: a capital first letter, then small letters, digits,
// blanks and ",./", so every usual collation orders them the same way.
struct Theme {
    QString group;
    QStringList subgroups;   // empty: the group has no subgroups
    QStringList nouns;
    QStringList sizes;
    // Also decides the quantities: items sold by "шт" get whole numbers, other units get fractions
    // down to a thousandth.
    QString unit;
};

std::vector<Theme> Themes()
{
    auto l = [](std::initializer_list<const char16_t*> words) {
        QStringList list;
        for (const char16_t* w : words)
            list.append(QString::fromUtf16(w));
        return list;
    };
    return {
        {u"Крепеж"_s, l({u"Метрический", u"Саморезы", u"Дюбели", u"Анкеры"}),
         l({u"Болт", u"Винт", u"Гайка", u"Шайба", u"Саморез", u"Дюбель", u"Анкер", u"Заклепка"}),
         l({u"6х30", u"8х40", u"10х50", u"12х60", u"4,2х16", u"3,5х25", u"5х70"}), u"шт"_s},
        {u"Инструмент ручной"_s, l({u"Ударный", u"Измерительный", u"Слесарный"}),
         l({u"Молоток", u"Отвертка", u"Ключ гаечный", u"Пассатижи", u"Ножовка", u"Рулетка", u"Уровень"}),
         l({u"300 г", u"500 г", u"17х19", u"5 м", u"600 мм", u"набор 6 шт"}), u"шт"_s},
        {u"Хозтовары"_s, {},
         l({u"Ведро", u"Таз", u"Щетка", u"Перчатки", u"Мешки для мусора", u"Веник"}),
         l({u"10 л", u"12 л", u"120 л", u"хб", u"латекс", u"30 шт"}), u"шт"_s},
        {u"Электроинструмент"_s, l({u"Дрели", u"Шлифмашины", u"Пилы", u"Аккумуляторный"}),
         l({u"Дрель ударная", u"Перфоратор", u"Шлифмашина угловая", u"Лобзик", u"Шуруповерт"}),
         l({u"600 вт", u"800 вт", u"1200 вт", u"18 в", u"125 мм"}), u"шт"_s},
        {u"Лакокрасочные материалы"_s, l({u"Эмали", u"Грунтовки", u"Лаки", u"Краски водные"}),
         l({u"Эмаль пф 115", u"Грунтовка гф 021", u"Лак паркетный", u"Краска фасадная", u"Олифа"}),
         l({u"0,9 кг", u"2,7 кг", u"10 кг", u"0,75 л", u"2,5 л"}), u"кг"_s},
        {u"Сантехника"_s, l({u"Смесители", u"Краны", u"Трубы", u"Фитинги"}),
         l({u"Смеситель", u"Кран шаровой", u"Труба ппр", u"Муфта", u"Уголок", u"Тройник"}),
         l({u"20 мм", u"25 мм", u"32 мм", u"1/2", u"3/4", u"для кухни"}), u"шт"_s},
        {u"Электротовары"_s, l({u"Кабель", u"Установочные изделия", u"Освещение"}),
         l({u"Кабель ввг", u"Провод пвс", u"Розетка", u"Выключатель", u"Лампа светодиодная", u"Удлинитель"}),
         l({u"3х1,5", u"3х2,5", u"2х0,75", u"10 вт", u"5 м", u"белый"}), u"м"_s},
        {u"Садовый инвентарь"_s, l({u"Лопаты", u"Шланги"}),
         l({u"Лопата штыковая", u"Грабли", u"Шланг поливочный", u"Секатор", u"Тачка"}),
         l({u"1/2 25 м", u"3/4 50 м", u"12 зуб.", u"90 л"}), u"шт"_s},
        {u"Строительные смеси"_s, l({u"Цемент", u"Штукатурки", u"Шпаклевки", u"Клеи плиточные"}),
         l({u"Цемент м500", u"Штукатурка гипсовая", u"Шпаклевка финишная", u"Клей плиточный", u"Затирка"}),
         l({u"25 кг", u"30 кг", u"5 кг", u"2 кг", u"50 кг"}), u"кг"_s},
        {u"Отделочные материалы"_s, l({u"Плитка", u"Обои", u"Панели"}),
         l({u"Плитка настенная", u"Плитка напольная", u"Обои виниловые", u"Панель пвх", u"Плинтус"}),
         l({u"20х30", u"33х33", u"1,06х10", u"2,7 м", u"0,25х2,7"}), u"м2"_s},
        {u"Скобяные изделия"_s, {},
         l({u"Замок врезной", u"Петля дверная", u"Ручка дверная", u"Задвижка", u"Глазок"}),
         l({u"хром", u"бронза", u"100 мм", u"латунь", u"никель"}), u"шт"_s},
        {u"Герметики и пены"_s, l({u"Герметики", u"Пены монтажные"}),
         l({u"Герметик силиконовый", u"Пена монтажная", u"Герметик акриловый", u"Клей жидкие гвозди"}),
         l({u"280 мл", u"310 мл", u"750 мл", u"белый", u"прозрачный"}), u"шт"_s},
        {u"Изоляция"_s, l({u"Утеплители", u"Пленки"}),
         l({u"Утеплитель минвата", u"Пенопласт", u"Пленка пароизоляционная", u"Изолон"}),
         l({u"50 мм", u"100 мм", u"1,5х50 м", u"рулон 15 м"}), u"м2"_s},
        {u"Пиломатериалы"_s, {},
         l({u"Доска обрезная", u"Брус", u"Рейка", u"Фанера", u"Двп"}),
         l({u"25х100х6000", u"50х50х3000", u"20х40х3000", u"10 мм", u"3,2 мм"}), u"м"_s},
        {u"Спецодежда"_s, l({u"Обувь", u"Костюмы"}),
         l({u"Костюм рабочий", u"Сапоги резиновые", u"Куртка утепленная", u"Рукавицы"}),
         l({u"р. 48", u"р. 52", u"р. 56", u"р. 42", u"р. 44"}), u"шт"_s},
        {u"Автотовары"_s, l({u"Масла", u"Автохимия"}),
         l({u"Масло моторное", u"Антифриз", u"Жидкость омывателя", u"Щетка стеклоочистителя"}),
         l({u"1 л", u"4 л", u"5 кг", u"500 мм"}), u"л"_s},
    };
}

const QStringList& Modifiers()
{
    // Built on the first call and kept for the life of the program, so references handed out by
    // pick stay valid.
    static const QStringList modifiers{u"оцинк."_s, u"нерж."_s, u"станд."_s, u"усил."_s, u"проф."_s,
                                       u"эконом"_s, u"бел."_s,  u"сер."_s,   u"черн."_s, u"импорт"_s};
    return modifiers;
}

const QStringList& StoreNames()
{
    // Indexed by store position without a check, so the upper limit of storeCount in
    // GenerateDemoTree must not exceed the 12 names here.
    static const QStringList names{u"Центральный"_s, u"Северный"_s, u"Южный"_s,      u"Западный"_s,
                                   u"Восточный"_s,   u"Заречный"_s, u"Торговый дом"_s, u"Оптовый"_s,
                                   u"Розница 1"_s,   u"Розница 2"_s, u"Промзона"_s,   u"Вокзальный"_s};
    return names;
}

struct Group {
    int number;
    QString name;
    std::vector<std::pair<int, QString>> subgroups;   // number, name
    // Points into the vector given to MakeGroups, which must stay alive and unresized while groups
    // are in use.
    const Theme* theme;
};

// One product as the nomenclature and both balance tables share it. Money is held in integers and
// becomes a fraction only when a row is written, so the random arithmetic stays exact.
struct Item {
    QString in;
    int group;
    int subgroup;        // 0 for a group without subgroups
    QString name;
    int nomenclature;    // NN_NSPR
    QString unit;
    bool wholeUnits;
    std::int64_t priceMaker;   // kopecks
    std::int64_t priceList;
    std::int64_t priceAverage; // 1/10000
};

std::filesystem::path NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

double Thousandths(std::int64_t v) { return static_cast<double>(v) / 1000.0; }
double Hundredths(std::int64_t v) { return static_cast<double>(v) / 100.0; }

// Marks records of a committed table as deleted, as the accounting program leaves them.
void MarkDeleted(const QString& file, const std::vector<std::int64_t>& records)
{
    if (records.empty())
        return;
    // ReadWrite keeps the existing contents, which matters because only single bytes are
    // overwritten.
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(u"ОШИБКА! Не удалось открыть файл "_s + file + u" для записи!"_s);
    const QByteArray header = f.read(12);
    // Reads a little-endian 16-bit number. The casts to unsigned char stop bytes of 0x80 and above
    // from being sign-extended where char is signed.
    const auto u16 = [&header](int at) {
        return static_cast<int>(static_cast<unsigned char>(header[at]))
               | static_cast<int>(static_cast<unsigned char>(header[at + 1])) << 8;
    };
    // A dBASE header stores its own length at byte 8 and the record length, deletion flag
    // included, at byte 10.
    const qint64 headerLength = u16(8);
    const qint64 recordLength = u16(10);
    for (std::int64_t r : records) {
        // The first byte of a record is its deletion flag, and an asterisk marks it deleted.
        // Record numbers start at 0: with a header of 129 bytes and records of 35, record 2 begins
        // at 129 + 2 * 35 = 199.
        if (!f.seek(headerLength + r * recordLength) || f.write("*", 1) != 1)
            throw Error(u"ОШИБКА! Не удалось записать файл "_s + file + u"!"_s);
    }
    if (!f.flush())
        throw Error(u"ОШИБКА! Не удалось записать файл "_s + file + u"!"_s);
}

// Sets access and modification time alike, in whole seconds. Any later write to the file would
// replace the date, so this has to be the last step.
void SetModified(const QString& file, const QDateTime& when)
{
    struct utimbuf times {};
    times.actime = times.modtime = static_cast<time_t>(when.toSecsSinceEpoch());
    if (::utime(QFile::encodeName(file).constData(), &times) != 0)
        throw Error(u"ОШИБКА! Не удалось установить дату файла "_s + file + u"!"_s);
}

// A table written record by record; deleted records are remembered for MarkDeleted.
class Table {
public:
    // file_ is declared before writer_ and so is initialised first; the writer's path must come
    // from the member, since the parameter has already been moved from.
    Table(QString file, std::vector<NewField> fields)
        : file_(std::move(file)), writer_(NativePath(file_), std::move(fields), CodePage::Cp866)
    {
    }
    void add(const std::vector<DbfValue>& record, bool deleted = false)
    {
        // count_ is still the zero-based number of the record about to be appended, so it must be
        // remembered before the increment below.
        if (deleted)
            deleted_.push_back(count_);
        writer_.append(record);
        ++count_;
    }
    std::int64_t liveRows() const { return count_ - static_cast<std::int64_t>(deleted_.size()); }
    void finish(const QDateTime& modified)
    {
        // The order matters: MarkDeleted reopens the file by name and needs the committed header
        // and records, and its writes would spoil a date set earlier.
        writer_.commit();
        MarkDeleted(file_, deleted_);
        SetModified(file_, modified);
    }

private:
    QString file_;
    DbfWriter writer_;
    std::int64_t count_ = 0;
    std::vector<std::int64_t> deleted_;
};

DbfValue I(std::int64_t v) { return v; }
DbfValue D(double v) { return v; }
DbfValue T(const QString& v) { return v; }

// The integer division gives 0 for 400 items, which is raised to 5; 12,000 items give 10 groups,
// and from 72,000 on the number stays at 60.
std::vector<Group> MakeGroups(Random& random, int items, const std::vector<Theme>& themes)
{
    // About one group per 1,200 items, at least five; numbers with gaps, as a directory
    // grows and loses groups over the years.
    const int count = std::clamp(items / 1200, 5, 60);
    std::vector<Group> groups;
    int number = 0;
    for (int g = 0; g < count; ++g) {
        number += random.chance(25) ? 2 : 1;
        // Themes are reused in turn once they run out. With 16 themes the group at index 16 takes
        // the first theme again and is named "Крепеж (2)", which keeps group names distinct.
        const Theme& theme = themes[static_cast<std::size_t>(g) % themes.size()];
        Group group{number, theme.group, {}, &theme};
        if (g >= static_cast<int>(themes.size()))
            group.name += u" ("_s + QString::number(g / static_cast<int>(themes.size()) + 1) + u')';
        // Subgroup numbers start again in each group, so only group and subgroup number together
        // identify a subgroup.
        int sub = 0;
        for (const QString& name : theme.subgroups) {
            sub += random.chance(20) ? 2 : 1;
            group.subgroups.emplace_back(sub, name);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<Item> MakeItems(Random& random, int count, const std::vector<Group>& groups)
{
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Item item;
        // A few goods carry a group the directory does not know.
        // (The last few items always show these faults, so that even a small tree has them.)
        const bool stray = random.perMille(3) || i == count - 1;
        const Group& group = groups[static_cast<std::size_t>(random.below(static_cast<int>(groups.size())))];
        const Theme& theme = *group.theme;
        // A stray item still takes its name, unit and subgroup from the group drawn above; only
        // the number is replaced.
        item.group = stray ? 99 : group.number;
        item.subgroup = group.subgroups.empty()
                            ? 0
                            : group.subgroups[static_cast<std::size_t>(random.below(
                                                  static_cast<int>(group.subgroups.size())))]
                                  .first;
        // Only a group that has subgroups can receive the lost number. Real numbers rise by at
        // most 2 per subgroup and no theme has more than four, so 77 cannot match one.
        if (!group.subgroups.empty() && (random.perMille(5) || i == count - 3))
            item.subgroup = 77;   // a subgroup the directory lost
        // Cut to 40 characters, the width of the name field in both the balance and the
        // nomenclature tables.
        item.name = QString(random.pick(theme.nouns) + u' ' + random.pick(Modifiers()) + u' '
                            + random.pick(theme.sizes))
                        .left(40);
        // The running part keeps the code unique even when items share a group: the first item in
        // group 3 becomes "003.0001000".
        item.in = QString::asprintf("%03d.%07d", item.group, 1000 + i);
        // This number links a balance row to its nomenclature entry. It runs from 1 without gaps,
        // and GenerateDemoTree relies on that to leave out the entry of the last item but one.
        item.nomenclature = i + 1;
        item.unit = theme.unit;
        item.wholeUnits = theme.unit == u"шт"_s;
        item.priceMaker = random.between(50, 2000000);
        item.priceList = item.priceMaker * random.between(115, 160) / 100;
        // Kopecks times a percentage is already in 1/10000 of a rouble: 1000 kopecks at 120
        // percent give 120000, which is 12.0000 roubles.
        item.priceAverage = item.priceMaker * random.between(100, 130);
        items.push_back(std::move(item));
    }
    return items;
}

struct Balance {
    std::int64_t start, received, issued, writtenOut, norm;   // thousandths
};

Balance MakeBalance(Random& random, bool wholeUnits)
{
    // Quantities are counted in thousandths, so a whole-unit item moves in steps of 1000 and
    // others in steps of 1. The scales below match this: 400 steps of 1000 and 400000 steps of 1
    // both reach 400 units.
    const std::int64_t unit = wholeUnits ? 1000 : 1;
    const auto quantity = [&](int high) { return static_cast<std::int64_t>(random.between(0, high)) * unit; };
    Balance b{};
    // One draw from 0 to 99 chooses the history: 12 percent never moved, 8 percent sold out, 2
    // percent negative, and the remaining 78 percent ordinary trade.
    const int kind = random.below(100);
    const int scale = wholeUnits ? 400 : 400000;
    if (kind < 12) {
        // never moved: everything zero
    } else if (kind < 20) {
        // sold out this month
        b.start = quantity(scale);
        b.received = quantity(scale / 2);
        b.issued = b.start + b.received;
    } else if (kind < 22) {
        // issued ahead of the paperwork: a negative balance
        b.start = quantity(scale / 10);
        // The extra unit keeps the balance below zero even when quantity returns 0. Nothing is
        // received here, so a whole-unit item ends between -1 and -21.
        b.issued = b.start + quantity(scale / 20) + unit;
    } else {
        b.start = quantity(scale);
        b.received = random.chance(60) ? quantity(scale / 2) : 0;
        // Capped at what was available, so an ordinary item can reach zero but not go below it.
        b.issued = std::min(b.start + b.received, random.chance(70) ? quantity(scale / 2) : 0);
    }
    const std::int64_t current = b.start + b.received - b.issued;
    // Goods written out cannot exceed the positive balance. The branch after it is reached by
    // items that never moved, whose balance is zero, and adds one unit so that the order is not
    // empty.
    if (current > 0 && random.chance(30))
        b.writtenOut = std::min(current, quantity(scale / 8));
    else if (kind < 12 && random.chance(10))
        b.writtenOut = quantity(scale / 20) + unit;   // ordered before any arrived
    b.norm = random.chance(40) ? quantity(scale / 4) : 0;
    return b;
}

std::vector<NewField> BalanceFields()
{
    // Values are matched to these fields by position, so a field added or moved here needs the
    // same change in the row lambda of WriteBalances.
    return {
        {u"IN"_s, 'C', 13, 0},      {u"NP"_s, 'N', 3, 0},        {u"NG"_s, 'N', 3, 0},
        {u"NPG"_s, 'N', 3, 0},      {u"NAME"_s, 'C', 40, 0},     {u"PRREAL"_s, 'N', 12, 2},
        {u"KOLNORM"_s, 'N', 12, 3}, {u"KOLVS"_s, 'N', 12, 3},    {u"KOLPRIH"_s, 'N', 12, 3},
        {u"KOLRASH"_s, 'N', 12, 3}, {u"KOLSH"_s, 'N', 12, 3},    {u"PRICE_IZG"_s, 'N', 12, 2},
        {u"PRICE"_s, 'N', 14, 4},   {u"NN_NSPR"_s, 'N', 8, 0},   {u"KOD_POST"_s, 'N', 6, 0},
        {u"DATE_PR"_s, 'D', 8, 0},  {u"SUM_OST"_s, 'N', 15, 2},  {u"PR_ZAK"_s, 'L', 1, 0},
    };
}

void WriteBalances(const QString& file, const std::vector<Item>& items, const std::vector<DemoStore>& stores,
                   std::uint64_t seed, const QDate& lastReceipt, const QDateTime& modified,
                   std::int64_t* liveRows)
{
    // A generator of its own makes the quantities independent of how many draws the directory
    // tables used.
    Random random(seed);
    Table table(file, BalanceFields());
    const auto row = [&](const Item& item, const DemoStore& store, const Balance& b) {
        const double current = Thousandths(b.start + b.received - b.issued);
        // The receipt falls on lastReceipt or up to 24 days before it; with nothing received the
        // date stays invalid and the field is written empty.
        const QDate receipt = b.received > 0 ? lastReceipt.addDays(-random.below(25)) : QDate();
        // The values follow the order of BalanceFields. The balance sum is rounded to whole
        // kopecks before the last division: 2.5 units at 120000 give 2.5 * 120000 / 100 = 3000
        // kopecks, written as 30.00. Braces evaluate from left to right, which fixes the order of
        // the random draws.
        return std::vector<DbfValue>{
            T(item.in),           I(store.number),         I(item.group),
            I(item.subgroup),     T(item.name),            D(Hundredths(item.priceList)),
            D(Thousandths(b.norm)), D(Thousandths(b.start)), D(Thousandths(b.received)),
            D(Thousandths(b.issued)), D(Thousandths(b.writtenOut)), D(Hundredths(item.priceMaker)),
            D(static_cast<double>(item.priceAverage) / 10000.0), I(item.nomenclature),
            I(100 + random.below(900)),
            receipt.isValid() ? DbfValue(receipt) : DbfValue(),
            D(std::round(current * static_cast<double>(item.priceAverage) / 100.0) / 100.0),
            DbfValue(random.chance(5))};
    };
    for (const Item& item : items) {
        // Both loops must bind by reference, because the check for the first pair compares
        // addresses. That pair gives the table at least one deleted row, placed right after its
        // live version.
        for (const DemoStore& store : stores) {
            table.add(row(item, store, MakeBalance(random, item.wholeUnits)));
            // An old version of the row the accounting program has since replaced.
            if (random.perMille(4) || (&item == &items.front() && &store == &stores.front()))
                table.add(row(item, store, MakeBalance(random, item.wholeUnits)), true);
        }
    }
    // Rows marked as deleted are not counted. The pointer may be null when the caller does not
    // need the number.
    if (liveRows)
        *liveRows = table.liveRows();
    table.finish(modified);
}

// The name holds month and two-digit year, so any day of March 2026 gives dbf_ck/ost_0326.dbf.
QString MonthFile(const QDate& date) { return u"dbf_ck/ost_"_s + date.toString(u"MMyy"_s) + u".dbf"_s; }

} // namespace

DemoTreeSummary GenerateDemoTree(const DemoTreeOptions& options)
{
    const int itemCount = std::max(options.items, 12);   // the month's table must hold data
    // The upper limit is the length of StoreNames; zero or a negative request still gives one
    // store.
    const int storeCount = std::clamp(options.stores, 1, 12);
    // An invalid date falls back to today, and then the files depend on the day of the run as well
    // as on the options.
    const QDate date = options.date.isValid() ? options.date : QDate::currentDate();
    const QDir out(options.outDir);
    if (!QDir().mkpath(out.filePath(u"dbf_ck"_s)) || !QDir().mkpath(out.filePath(u"dbf_s"_s)))
        throw Error(u"ОШИБКА! Не удалось создать каталог "_s + options.outDir + u"!"_s);

    Random random(options.seed);
    // Must stay in scope until the items are made, because the groups keep pointers into it.
    const std::vector<Theme> themes = Themes();
    const std::vector<Group> groups = MakeGroups(random, itemCount, themes);
    const std::vector<Item> items = MakeItems(random, itemCount, groups);
    const QDateTime dayStart(date, QTime(8, 0));

    DemoTreeSummary summary;
    // Store numbers start at 1 while the name list starts at 0.
    for (int s = 0; s < storeCount; ++s)
        summary.stores.push_back({s + 1, StoreNames()[s]});

    // Stores, then departments that are not stores.
    {
        Table stores(out.filePath(u"dbf_s/sc_pdr.dbf"_s),
                     {{u"NP"_s, 'N', 3, 0}, {u"IP"_s, 'C', 15, 0}, {u"NP_CK"_s, 'L', 1, 0},
                      {u"OTR"_s, 'N', 2, 0}, {u"FIL"_s, 'N', 2, 0}, {u"NN"_s, 'N', 10, 2},
                      {u"N_POINT"_s, 'N', 3, 0}, {u"NP_GK"_s, 'C', 4, 0}});
        for (const DemoStore& store : summary.stores)
            stores.add({I(store.number), T(store.name), DbfValue(true), I(1), I(store.number % 3), D(store.number),
                        I(store.number), T(QString::asprintf("%04d", 100 + store.number))});
        // The false flag in NP_CK sets these two departments apart from the stores. The closed
        // store after them carries true, so only its deletion mark keeps it out.
        stores.add({I(90), T(u"Бухгалтерия"_s), DbfValue(false), I(2), I(0), D(90), I(0), T(u"0190"_s)});
        stores.add({I(91), T(u"Администрация"_s), DbfValue(false), I(2), I(0), D(91), I(0), T(u"0191"_s)});
        stores.add({I(92), T(u"Склад закрыт"_s), DbfValue(true), I(1), I(0), D(92), I(0), T(u"0192"_s)}, true);
        stores.finish(dayStart);
    }

    {
        Table table(out.filePath(u"dbf_s/mc_gr.dbf"_s),
                    {{u"NG"_s, 'N', 3, 0}, {u"NAME_G"_s, 'C', 30, 0}, {u"PRIZN"_s, 'N', 1, 0}});
        for (const Group& group : groups)
            table.add({I(group.number), T(group.name.left(30)), I(random.below(3))});
        // Reuses the number of a live group, so a reader that ignores the deletion mark would meet
        // two names for one group.
        table.add({I(groups.front().number), T(u"Старое название группы"_s), I(0)}, true);
        table.finish(dayStart);
    }

    {
        Table table(out.filePath(u"dbf_s/mc_pgr.dbf"_s),
                    {{u"NG"_s, 'N', 3, 0}, {u"NPG"_s, 'N', 3, 0}, {u"NAME_PG"_s, 'C', 30, 0}});
        // The accounting program keeps this table in the order subgroups were entered.
        std::vector<std::tuple<int, int, QString>> rows;
        for (const Group& group : groups)
            for (const auto& [number, name] : group.subgroups)
                rows.emplace_back(group.number, number, name);
        // A Fisher-Yates shuffle: each position from the last down to the second is swapped with a
        // random one at or before it. Readers of the table therefore cannot count on sorted
        // subgroups.
        for (std::size_t i = rows.size(); i > 1; --i)
            std::swap(rows[i - 1], rows[static_cast<std::size_t>(random.below(static_cast<int>(i)))]);
        for (const auto& [g, s, name] : rows)
            table.add({I(g), I(s), T(name)});
        // The deleted row repeats the key of whichever subgroup the shuffle put first; the check
        // is needed because front() on an empty vector is undefined.
        if (!rows.empty())
            table.add({I(std::get<0>(rows.front())), I(std::get<1>(rows.front())), T(u"Удаленная подгруппа"_s)},
                      true);
        table.finish(dayStart);
    }

    {
        Table table(out.filePath(u"dbf_ck/ck_nspr.dbf"_s),
                    {{u"nn"_s, 'N', 8, 0}, {u"name"_s, 'C', 40, 0}, {u"ed"_s, 'C', 6, 0},
                     {u"kod_okp"_s, 'C', 10, 0}, {u"nds"_s, 'N', 5, 2}});
        // The item numbered one below the total is left out whatever the draw, so a small tree has
        // a missing entry too. It is a different item from the last one, which carries the unknown
        // group. A skipped item gets no deleted entry either.
        for (const Item& item : items) {
            // A few entries the nomenclature has lost: their stock rows drop out of the list.
            if (random.perMille(3) || item.nomenclature == static_cast<int>(items.size()) - 1)
                continue;
            table.add({I(item.nomenclature), T(item.name), T(item.unit),
                       T(QString::asprintf("%010d", 4000000 + item.nomenclature)), D(random.chance(80) ? 20.0 : 10.0)});
            if (random.perMille(2) || &item == &items.front())
                table.add({I(item.nomenclature), T(item.name), T(u"упак"_s), T(QString()), D(20.0)}, true);
        }
        table.finish(dayStart);
    }

    // addMonths shortens the day where needed, so 31 March leads to the last day of February and
    // not back into March.
    const QDate previousMonth = date.addMonths(-1);
    const QDate previousEnd(previousMonth.year(), previousMonth.month(), previousMonth.daysInMonth());
    summary.currentBalanceFile = out.filePath(MonthFile(date));
    summary.previousBalanceFile = out.filePath(MonthFile(previousMonth));
    // Both months use the same items and stores, but the two constants give different seeds and so
    // different quantities. The previous month is dated at its last day, both for receipts and for
    // the file time.
    WriteBalances(summary.currentBalanceFile, items, summary.stores, options.seed ^ 0xA5A5A5A5ull, date,
                  QDateTime(date, QTime(18, 30)), &summary.balanceRows);
    WriteBalances(summary.previousBalanceFile, items, summary.stores, options.seed ^ 0x5A5A5A5Aull, previousEnd,
                  QDateTime(previousEnd, QTime(19, 0)), nullptr);
    return summary;
}

bool WriteDemoConfiguration(const QString& programDir, const QString& accountingDir, const DemoTreeSummary& summary,
                            const QString& workbookDir)
{
    QString dir = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // Checked before anything is created, so an existing configuration is left untouched and the
    // caller gets false.
    if (QFileInfo::exists(dir + QString::fromLatin1(ConfigFileName)))
        return false;
    if (!QDir().mkpath(dir))
        throw Error(u"ОШИБКА! Не удалось создать каталог "_s + dir + u"!"_s);
    // Made absolute so that the stored tasks do not depend on the working directory of the program
    // that reads them later.
    QString path = QDir::cleanPath(QFileInfo(accountingDir).absoluteFilePath());
    if (!path.endsWith(u'/'))
        path += u'/';
    // An empty workbookDir puts the workbooks beside the configuration. Only the path is stored
    // here; the directory itself is not created.
    QString workbooks = workbookDir.isEmpty() ? dir : QDir::cleanPath(QFileInfo(workbookDir).absoluteFilePath());
    if (!workbooks.endsWith(u'/'))
        workbooks += u'/';

    TaskTable tasks;
    // Tasks are filled from row 1, so the table needs one row more than there are stores: three
    // stores take rows 1 to 3 of 4, and row 0 is not written here.
    tasks.setRows(static_cast<int>(summary.stores.size()) + 1);
    int row = 1;
    for (const DemoStore& store : summary.stores) {
        tasks.setCell(TaskTable::ColName, row, u"Склад "_s + QString::number(store.number) + u" ("_s + store.name + u')');
        tasks.setCell(TaskTable::ColPath, row, path);
        // The store number keeps the file names apart: store 2 gets ostatki_2.xlsx. Without it,
        // tasks sharing a directory would name the same workbook.
        tasks.setCell(TaskTable::ColExcelFileName, row, workbooks + u"ostatki_"_s + QString::number(store.number) + u".xlsx"_s);
        tasks.setCell(TaskTable::ColInterval, row, u"60"_s);
        tasks.setCell(TaskTable::ColStore, row, QString::number(store.number));
        tasks.setCell(TaskTable::ColPriceKind, row, u"Прейскурантская"_s);
        tasks.setCell(TaskTable::ColBalanceKind, row, u"Свободное"_s);
        ++row;
    }
    SaveConfiguration(dir, tasks, ViewSettings{});
    return true;
}

} // namespace tallomir::demo
