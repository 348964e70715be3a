#pragma once
// The parts of a workbook without sheets: a new workbook is this package with sheets
// added the same way as to a file the user already has.

#include <string>
#include <utility>
#include <vector>

namespace tallomir {

const std::vector<std::pair<std::string, std::string>>& EmptyWorkbookParts();

} // namespace tallomir
