#pragma once
// Making a virtual environment from an interpreter: where it goes, what is
// refused before anything runs, and the venv run itself. Pure logic over the
// runner and the file system; the chooser window asks for the name and shows
// the result.
#include <optional>
#include <string>
#include <string_view>

#include "core/shell_runner.hpp"

namespace vx::chooser {

// Where named environments go: xdg_data_home + "/verdanex/envs", or
// home + "/.local/share/verdanex/envs" when xdg_data_home is empty or not an
// absolute path.
std::string environments_folder(std::string_view xdg_data_home, std::string_view home);

// The same for this process's environment.
std::string environments_folder();

struct EnvironmentPlace {
    std::string folder;   // the environment's folder, absolute
    std::string refusal;  // why it cannot be made there; empty when it can
};

// The folder for name under parent. Refused: an empty name, "." or "..", a
// name holding "/" or a NUL byte, a parent that is not absolute, and a folder
// (or anything else) that already exists there: an existing folder is never
// touched.
EnvironmentPlace place_for(std::string_view parent, std::string_view name);

// "'BASE' -m venv 'FOLDER'", each path one quoted word.
std::string venv_command(std::string_view base_interpreter, std::string_view folder);

// The interpreter of an environment made in folder.
std::string interpreter_of(std::string_view folder);

struct CreationResult {
    bool created = false;
    bool cancelled = false;   // the cancel signal ended the run
    std::string output;       // what the command printed, or why it never ran
    std::string interpreter;  // the new environment's python when created
};

// Runs the venv command (offline: pip comes from the base interpreter's own
// ensurepip). When it fails or `cancel` is raised, whatever it made of the
// folder is removed. Runs on a worker; place must come from place_for
// without a refusal.
CreationResult create_environment(core::ShellRunner& runner, std::string_view base_interpreter,
                                  const EnvironmentPlace& place,
                                  const platform::WakeSignal* cancel = nullptr);

}  // namespace vx::chooser
