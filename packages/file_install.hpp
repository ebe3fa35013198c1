#pragma once
// Installs a wheel or source archive from disk: the user picks the file on
// the GUI thread, pip installs it on a worker, and the list reloads, with the
// status sentences of an install.
#include <optional>
#include <string>

#include "core/prompter.hpp"
#include "packages/context.hpp"
#include "packages/pip_preview.hpp"

namespace vx::packages {

inline constexpr std::string_view package_file_filter = "Python 包 (*.whl *.tar.gz *.zip)";

// GUI thread: the file dialog. The chosen path, or nothing when the user
// cancelled it.
std::optional<std::string> ask_for_package_file(Context& context, core::Prompter& prompter);

// The confirmation text for installing the file at path.
std::string install_file_prompt(const std::string& path);

// "安装 FILE 包": the operation's name in the status sentences.
std::string file_install_what(const std::string& path);

// Workers: each holds the operation lock for its whole run. pip's dry run of
// installing the file, then the install itself with its live output.
InstallPreview preview_package_file(Context& context, const std::string& path);
void install_package_file(Context& context, const std::string& path);

}  // namespace vx::packages
