#pragma once
// The commands of tallomir-cli, each declared by a function of its own file.

#include "app/cli/CommandLine.h"

namespace tallomir::cli {

Command ShowCommand();     // ShowCommand.cpp
Command ExportCommand();   // ExportCommand.cpp
// The format export writes: --format, else FILE's extension (.csv, .pdf), else xlsx.
OutputFormat ExportFormatOf(const CommandArguments& arguments);
Command StoresCommand();   // StoresCommand.cpp

} // namespace tallomir::cli
