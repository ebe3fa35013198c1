#pragma once
// Interpreters the user made or added in the chooser, kept in Config.ini as
// py1, py2, ... (full paths of their python) and listed after the searched
// rows, so that the numbers of r1, r2, ... keep their meaning. Also what the
// chooser shows beside each path: version and kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_file.hpp"
#include "core/shell_runner.hpp"

namespace vx::chooser {

// py1, py2, ... in order, up to the first empty one.
std::vector<std::string> read_added_interpreters(const core::ConfigFile& config);

// Appends path unless it is listed already.
void add_interpreter(const core::ConfigFile& config, const std::string& path);

// Takes path off the list (the file itself is never touched); the keys after
// it move up one.
void remove_interpreter(const core::ConfigFile& config, const std::string& path);

// rows, then every added interpreter that is not among them yet.
std::vector<std::string> rows_with_added(std::vector<std::string> rows,
                                         const std::vector<std::string>& added);

enum class InterpreterKind { virtual_environment, system, other };

// A virtual environment keeps pyvenv.cfg one folder above its bin folder; the
// distribution's interpreters live in /usr/bin and /bin.
InterpreterKind kind_of(std::string_view interpreter);

// "虚拟环境", "系统", "其它".
std::string kind_text(InterpreterKind kind);

struct InterpreterFacts {
    bool starts = false;  // answered "-V" with "Python 3..."
    std::string version;  // "Python 3.11.2", or what it said instead
    InterpreterKind kind = InterpreterKind::other;
};

// Runs "'PATH' -V" without a working directory.
InterpreterFacts probe_interpreter(core::ShellRunner& runner, const std::string& interpreter);

// What the chooser shows in the version column.
std::string version_column(const InterpreterFacts& facts);
inline constexpr std::string_view not_starting_mark = "[无法启动]";

// Why a file picked with "添加解释器" is refused, or nothing for a Python 3.
std::optional<std::string> refusal_of_added(const std::string& path, const InterpreterFacts& facts);

}  // namespace vx::chooser
