#pragma once
// Where a copy of the program keeps its settings and its default Python
// environment, decided by whether the user may write the program's folder.
#include <string>
#include <string_view>

#include "core/app_state.hpp"

namespace vx::core {

// A writable run_dir keeps Config.ini and Py beside the executable, as a copy
// in the user's own folders always did. Otherwise (an installed copy owned by
// root) they are $XDG_CONFIG_HOME/verdanex/Config.ini and
// $XDG_DATA_HOME/verdanex/Py, each user's own.
ProgramPaths locate_program_paths(const std::string& run_dir);

// The per-user Config.ini made from the one beside the executable: every
// line kept, except the keys that record one person's choices (n0, y0, sel,
// r1, r2, ...), which a copy run by root may have written there.
std::string seed_config_text(std::string_view shipped);

// Makes the user's Config.ini from the one beside the executable when it is
// missing. Nothing to do beside the executable. False when it could not be
// made; the program then runs on defaults, as with a missing Config.ini.
bool seed_user_config(const ProgramPaths& paths);

// Where the file dialogs open: the user's home for an installed copy (its
// folder is no place for the user's files), else the program's folder.
std::string file_dialog_folder(const ProgramPaths& paths);

}  // namespace vx::core
