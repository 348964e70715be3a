#pragma once
// The two working tables the conversion fills in the snapshot directory, and the empty
// templates of them that are installed beside the program.

#include "dbase/DbfTable.h"

#include <QString>
#include <vector>

namespace tallomir {

inline constexpr const char* StockTemplateName = "alx_ost.alx";
inline constexpr const char* UnitTemplateName = "alx_edizm.alx";

// alx_ost: IN, NP, NG, NPG, NAME, the eight prices and quantities, NN_NSPR.
const std::vector<dbase::NewField>& StockWorkingFields();
// alx_edizm: NN, ED.
const std::vector<dbase::NewField>& UnitWorkingFields();

// Writes both empty templates (language driver 866) into `directory`, each through a
// temporary name. Throws dbase::DbfError naming the file that could not be written.
void WriteWorkingTableTemplates(const QString& directory);

} // namespace tallomir
