#pragma once
// The commands of tallomir-cli, each declared by a function of its own file.

#include "app/cli/CommandLine.h"

namespace tallomir::cli {

Command ShowCommand();     // ShowCommand.cpp
Command ExportCommand();   // ExportCommand.cpp
Command StoresCommand();   // StoresCommand.cpp

} // namespace tallomir::cli
