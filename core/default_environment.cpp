/*
 * Makes the default environment Py under data_dir with the system's python3 -m venv, optionally
 * after deleting the old one. A failure is reported in the environment error with the last lines
 * of the command's output. The whole run holds the operation lock, so no other worker operation
 * overlaps it.
 */
#include "core/default_environment.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/startup.hpp"
#include "platform/files.hpp"
#include "text/text.hpp"

namespace vx::core {
namespace {

// The end of a command's output, where its reason for failing stands; the
// error label has room for a few lines only.
std::string last_lines(const std::string& output) {
    constexpr std::size_t kept = 5;
    std::vector<std::string> lines;
    for (const std::string& line : text::split_lines(output)) {
        if (!text::trim(line).empty()) {
            lines.push_back(line);
        }
    }
    std::string joined;
    // Only the last five non-blank lines are kept: with eight, i starts at 3; with three, at 0.
    for (std::size_t i = lines.size() > kept ? lines.size() - kept : 0; i < lines.size(); ++i) {
        joined += (joined.empty() ? "" : "\r\n") + lines[i];
    }
    return joined;
}

}  // namespace

std::string rebuild_prompt(const std::string& py_folder) {
    return std::string(rebuild_prompt_start) + py_folder + std::string(rebuild_prompt_end);
}

std::string make_environment_command(const std::string& py_folder) {
    // The absolute path is used when it is executable; otherwise the shell's PATH lookup picks
    // python3.
    const std::string python =
        platform::is_executable_file("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The "--" ends the options, so a folder starting with "-" is not read as one.
    return text::quote_for_sh(python) + " -m venv -- " + text::quote_for_sh(py_folder);
}

bool make_default_environment(Context& context, bool anew) {
    std::lock_guard operation(context.state.operation_lock);
    const std::string py_folder = context.state.data_dir() + "/Py";
    std::error_code error;
    if (anew) {
        context.view.set_status(StatusPane::message, " [重建] 删除 Py 环境 " + py_folder + " ...");
        // The error is stored in error rather than thrown, and the venv run follows either way.
        std::filesystem::remove_all(py_folder, error);
    }
    const std::string tag = anew ? " [重建]" : " [首次启动]";
    context.view.set_status(StatusPane::message, tag + " 创建 Python 环境 " + py_folder + " ...");
    platform::make_directories(context.state.data_dir());
    const CommandResult made = context.runner.run_here(make_environment_command(py_folder));
    if (made.succeeded() && check_py_directory(context.state.data_dir())) {
        return true;
    }
    // A half-made Py would count as present from then on.
    std::filesystem::remove_all(py_folder, error);
    context.view.show_environment_error(
        std::string(py_directory_message) + "\r\n" +
        last_lines(made.started ? made.output : "python3 -m venv 未能启动"));
    return false;
}

}  // namespace vx::core
