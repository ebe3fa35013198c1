#pragma once
// Installs a wheel or source archive from disk: the user picks the file on
// the GUI thread, pip installs it on a worker, and the list reloads, with the
// status sentences of an install.
#include <optional>
#include <string>

#include "core/prompter.hpp"
#include "packages/context.hpp"

namespace vx::packages {

inline constexpr std::string_view package_file_filter = "Python 包 (*.whl *.tar.gz *.zip)";

// GUI thread: the file dialog, then the confirmation. The chosen path, or
// nothing when the user cancelled either.
std::optional<std::string> ask_for_package_file(Context& context, core::Prompter& prompter);

// The confirmation text for installing the file at path.
std::string install_file_prompt(const std::string& path);

// The worker: holds the operation lock for its whole run.
void install_package_file(Context& context, const std::string& path);

}  // namespace vx::packages
