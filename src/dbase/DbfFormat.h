#pragma once
// Pieces of the dBASE format shared by the reader, the writer and the SQL layer.

#include "dbase/DbfTable.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <cstdint>
#include <filesystem>

namespace tallomir::dbase {

// The fixed part of a table's header, and each field descriptor after it; the header ends
// with a 0x0D after the last descriptor.
inline constexpr int HeaderSize = 32;
inline constexpr int DescriptorSize = 32;

// Little-endian numbers of a header.
inline std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
           | (std::uint32_t(p[3]) << 24);
}

// The pages of a read-only file mapping from `from` (page-aligned) to `until` (rounded
// down to a page) leave the process's memory; the file keeps them and a later read brings
// them back. Returns where the released range now ends.
std::size_t ReleaseMappedPages(const void* mapping, std::size_t from, std::size_t until);
// The page size those ranges are aligned to.
std::size_t MappedPageSize();

QString TablePathText(const std::filesystem::path& file);

// "ОШИБКА! Таблица <file> повреждена: <what>."
DbfError Damaged(const std::filesystem::path& file, const QString& what);

enum class NumberParse { Null, Integer, Real, Bad };

// A numeric field's text: blanks (or nothing before a NUL) are NULL; a sign, '.' or ','
// as the decimal point and an exponent are accepted; anything else, '*' included, is Bad.
// Whole numbers come as Integer when `wantInteger`, otherwise as Real.
NumberParse ParseNumber(QByteArrayView raw, bool wantInteger, std::int64_t& integer, double& real);

// YYYYMMDD; an invalid QDate for blanks, zeros and impossible dates.
QDate ParseDate(QByteArrayView raw);

// A table built once for each code page the tables come in: `build(page)` makes it.
template <typename Build>
const auto& PerCodePage(CodePage codePage, Build build)
{
    if (codePage == CodePage::Cp1251) {
        static const auto table = build(CodePage::Cp1251);
        return table;
    }
    static const auto table = build(CodePage::Cp866);
    return table;
}

} // namespace tallomir::dbase
