#pragma once
// The two loaders of the installed-package list: the first load after the
// environment check and the reload after every operation that changes the
// installation. Both run on the caller's thread and end by unlocking the
// interface; then the list tells its view that it is loaded, which starts
// the background check for newer releases.
#include <string>
#include <string_view>

#include "packages/context.hpp"

namespace vx::packages {

// Parses a complete "python -m pip list" output into installed_lines and the
// list, then unlocks. Runs no command.
void show_installed_packages(Context& context, std::string last_output);

// Runs "python -m pip list" in py_dir and refills the list, then unlocks.
// outcome, when given, is what the operation before the reload came to
// (" 安装 NAME 2.0 完成", " [失败] 卸载 NAME 包 失败"); the final sentence keeps
// it in front of the reload's result, so a failure stays visible.
void load_installed_packages(Context& context, std::string_view outcome = {});

// " 重新 加载 [已安装] 包 完成 OK ..." after outcome, joined by " , ".
std::string reload_sentence(std::string_view outcome);

// " WHAT 完成 , 重新 加载 已安装包 ...": the sentence while the list reloads.
std::string done_sentence(std::string_view what);

// Shows how an operation's command ended: cancelled, done (with
// `done_sentence` while the list reloads) or failed (with pip's output in a
// box). Returns what the operation came to, for load_installed_packages's
// outcome: `done_outcome` when it is done.
std::string report_operation(Context& context, std::string_view what,
                             const core::CommandResult& result, std::string_view done_sentence,
                             std::string done_outcome = {});

}  // namespace vx::packages
