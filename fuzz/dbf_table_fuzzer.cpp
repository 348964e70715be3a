// libFuzzer target: any bytes as a dBASE table. Opening and reading every value of every
// record must end in a table or a DbfError, never a crash or a read past the buffer.

#include "dbase/DbfTable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallomir::dbase;
    try {
        const DbfTable table =
            DbfTable::Parse("fuzz.dbf", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        const auto& fields = table.fields();
        for (std::size_t record = 0; record < table.recordCount(); ++record) {
            for (int field = 0; field < int(fields.size()); ++field) {
                try {
                    const DbfValue value = table.value(record, field);
                    if (const auto* text = std::get_if<QString>(&value); text && text->size() > fields[field].length)
                        std::abort();   // a text longer than its field was read from elsewhere
                } catch (const DbfError&) {
                    // garbage in one value: the others must still read
                }
            }
        }
        (void)table.lastUpdate();
        (void)table.fieldIndex(u"NAME");
    } catch (const DbfError&) {
    }
    return 0;
}
