#include "source/WorkingTables.h"

#include "common/FileName.h"

#include <QDir>

namespace tallomir {

namespace {

// Small integers (store, group and subgroup numbers) are whole numbers the reader gives
// as integers; every other number is read as floating point. The real-number width holds
// what the accounting tables carry with room to spare (12 whole digits, 6 decimals).
dbase::NewField SmallInteger(const char* name) { return {QString::fromLatin1(name), 'N', 4, 0}; }
dbase::NewField FloatingPoint(const char* name) { return {QString::fromLatin1(name), 'N', 19, 6}; }
dbase::NewField Text(const char* name, int length) { return {QString::fromLatin1(name), 'C', length, 0}; }

void WriteEmpty(const QString& directory, const char* name, const std::vector<dbase::NewField>& fields)
{
    dbase::DbfWriter writer(NativePath(QDir(directory).filePath(QString::fromLatin1(name))), fields, CodePage::Cp866);
    writer.commit();
}

} // namespace

const std::vector<dbase::NewField>& StockWorkingFields()
{
    static const std::vector<dbase::NewField> fields{
        Text("IN", 13),
        SmallInteger("NP"),
        SmallInteger("NG"),
        SmallInteger("NPG"),
        Text("NAME", 40),
        FloatingPoint("PRREAL"),
        FloatingPoint("KOLNORM"),
        FloatingPoint("KOLVS"),
        FloatingPoint("KOLPRIH"),
        FloatingPoint("KOLRASH"),
        FloatingPoint("KOLSH"),
        FloatingPoint("PRICE_IZG"),
        FloatingPoint("PRICE"),
        FloatingPoint("NN_NSPR"),
    };
    return fields;
}

const std::vector<dbase::NewField>& UnitWorkingFields()
{
    static const std::vector<dbase::NewField> fields{
        FloatingPoint("NN"),
        Text("ED", 6),
    };
    return fields;
}

void WriteWorkingTableTemplates(const QString& directory)
{
    WriteEmpty(directory, StockTemplateName, StockWorkingFields());
    WriteEmpty(directory, UnitTemplateName, UnitWorkingFields());
}

} // namespace tallomir
