/*
 * Keeps the user's added interpreter paths in a ConfigFile under numbered keys, and works out what
 * the chooser shows for each one. Reading walks py1, py2, ... until it finds an empty value or has
 * read 200 keys. Adding writes the next free key, and removing rewrites the whole run so that no
 * gap is left. kind_of, probe_interpreter, version_column and refusal_of_added turn one path into
 * its kind, its "-V" answer, its column text and a refusal message.
 */
#include "chooser/added_interpreters.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "text/text.hpp"

namespace vx::chooser {
namespace {

// More than anyone adds by hand; bounds the reading of a damaged file.
constexpr int most_added = 200;

// Numbers start at one: index 0 gives "py1".
std::string key_of(std::size_t index) {
    return "py" + std::to_string(index + 1);
}

// Writes every key up to the longer of the two lists and blanks those past the new end. Removing
// the second of three paths writes py1, py2 and an empty py3, so reading stops after two.
void write_list(const core::ConfigFile& config, const std::vector<std::string>& paths,
                std::size_t old_count) {
    for (std::size_t i = 0; i < std::max(paths.size(), old_count); ++i) {
        config.write_config_value(key_of(i), i < paths.size() ? paths[i] : std::string());
    }
}

}  // namespace

std::vector<std::string> read_added_interpreters(const core::ConfigFile& config) {
    std::vector<std::string> paths;
    for (int i = 0; i < most_added; ++i) {
        std::string path = config.read_config_value(key_of(std::size_t(i)));
        // An empty value ends the list, which is why add_interpreter refuses an empty path.
        if (path.empty()) {
            break;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

void add_interpreter(const core::ConfigFile& config, const std::string& path) {
    std::vector<std::string> paths = read_added_interpreters(config);
    if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) {
        return;
    }
    // This is the key after the last listed one: with two paths listed it writes py3.
    config.write_config_value(key_of(paths.size()), path);
}

void remove_interpreter(const core::ConfigFile& config, const std::string& path) {
    std::vector<std::string> paths = read_added_interpreters(config);
    const std::size_t old_count = paths.size();
    // Erases every equal entry; when nothing matched, nothing is written.
    std::erase(paths, path);
    if (paths.size() != old_count) {
        write_list(config, paths, old_count);
    }
}

std::vector<std::string> rows_with_added(std::vector<std::string> rows,
                                         const std::vector<std::string>& added) {
    for (const std::string& path : added) {
        // Rows keep their order, and an added path that is already present or repeated appears
        // once.
        if (std::find(rows.begin(), rows.end(), path) == rows.end()) {
            rows.push_back(path);
        }
    }
    return rows;
}

InterpreterKind kind_of(std::string_view interpreter) {
    // For /e/bin/python, bin is /e/bin and the check looks for /e/pyvenv.cfg, before the system
    // folders are tested.
    const std::string bin = platform::parent_folder(interpreter);
    if (!bin.empty() && platform::path_exists(platform::parent_folder(bin) + "/pyvenv.cfg")) {
        return InterpreterKind::virtual_environment;
    }
    if (bin == "/usr/bin" || bin == "/bin") {
        return InterpreterKind::system;
    }
    return InterpreterKind::other;
}

std::string kind_text(InterpreterKind kind) {
    switch (kind) {
        case InterpreterKind::virtual_environment:
            return "虚拟环境";
        case InterpreterKind::system:
            return "系统";
        case InterpreterKind::other:
            break;
    }
    return "其它";
}

InterpreterFacts probe_interpreter(core::ShellRunner& runner, const std::string& interpreter) {
    InterpreterFacts facts;
    facts.kind = kind_of(interpreter);
    // The kind is set even for a missing file; then version stays empty and starts stays false.
    if (interpreter.empty() || !platform::is_executable_file(interpreter)) {
        return facts;
    }
    const core::CommandResult result = runner.run_here(text::quote_for_sh(interpreter) + " -V");
    const auto lines = text::split_lines(result.output);
    facts.version = lines.empty() ? std::string() : lines.back();
    facts.starts = result.succeeded() && facts.version.starts_with("Python 3");
    return facts;
}

std::string version_column(const InterpreterFacts& facts) {
    return facts.starts ? facts.version : std::string(not_starting_mark);
}

std::optional<std::string> refusal_of_added(const std::string& path,
                                            const InterpreterFacts& facts) {
    if (facts.starts) {
        return std::nullopt;
    }
    std::string refusal = "不是 Python 3 解释器, 未添加: " + path;
    if (!facts.version.empty()) {
        refusal += "\n它的回答: " + facts.version;
    }
    return refusal;
}

}  // namespace vx::chooser
