#include "source/StoreList.h"

#include "common/FileName.h"

#include "common/CaseInsensitivePath.h"
#include "common/TextHelpers.h"
#include "dbase/DbfTable.h"
#include "source/GroupDirectory.h"


namespace tallomir {

namespace {

constexpr qsizetype StoreNameLength = 32;

// NP as the group directory writes its numbers: a whole N-field value without a fraction.
QString NumberOf(const dbase::DbfValue& value)
{
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return NumberText(QVariant::fromValue(*whole));
    if (const auto* real = std::get_if<double>(&value))
        return NumberText(*real);
    if (const auto* text = std::get_if<QString>(&value))
        return text->trimmed();
    return QString();
}

// The calculated StoreName: the raw bytes of IP through OemToAnsiText when the table is
// in the DOS code page, which a table whose language byte names another decodes by that.
QString StoreNameOf(const dbase::DbfTable& table, std::size_t record, int field)
{
    QByteArrayView bytes = table.raw(record, field);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    const QString name = table.codePage() == CodePage::Cp866 ? OemToAnsiText(bytes) : Decode(table.codePage(), bytes);
    return name.left(StoreNameLength);
}

} // namespace

std::optional<QString> FindStoreTable(const QString& accountingDir)
{
    if (accountingDir.trimmed().isEmpty())
        return std::nullopt;
    const auto found = FindCaseInsensitive(NativePath(ExistingFileName(accountingDir)), "dbf_s/sc_pdr.dbf");
    std::error_code error;
    if (!found || !std::filesystem::is_regular_file(*found, error))
        return std::nullopt;
    return FileNameOf(*found);
}

std::vector<StoreListEntry> ReadStoreList(const QString& storeTable)
{
    const dbase::DbfTable table = dbase::DbfTable::Open(NativePath(storeTable));
    const int np = table.fieldIndex(u"NP");
    const int ip = table.fieldIndex(u"IP");
    if (np < 0 || ip < 0)
        throw Error(QStringLiteral("ОШИБКА! В таблице складов ") + storeTable + QStringLiteral(" нет поля ")
                    + (np < 0 ? QStringLiteral("NP") : QStringLiteral("IP")) + u'!');
    std::vector<StoreListEntry> stores;
    stores.reserve(table.recordCount());
    for (std::size_t record = 0; record < table.recordCount(); ++record)
        stores.push_back({NumberOf(table.value(record, np)), StoreNameOf(table, record, ip)});
    return stores;
}

} // namespace tallomir
