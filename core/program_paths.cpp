/*
 * Decides where a copy keeps Config.ini and its Py folder, and makes a per-user Config.ini the
 * first time one is needed. locate_program_paths keeps both beside the executable when run_dir is
 * writable; otherwise it uses the user's config and data folders. In that per-user case,
 * seed_user_config copies the shipped Config.ini once and passes it through seed_config_text,
 * which drops the personal keys inside [com].
 */
#include "core/program_paths.hpp"

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "text/text.hpp"

namespace vx::core {
namespace {

constexpr std::string_view folder_name = "verdanex";

// Expects an already lowercased key. "r12" counts as personal, while "r" alone and "r1a" do not.
bool is_personal_key(const std::string& lower_key) {
    if (lower_key == "n0" || lower_key == "y0" || lower_key == "sel") {
        return true;
    }
    return lower_key.size() > 1 && lower_key[0] == 'r' &&
           lower_key.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

ProgramPaths locate_program_paths(const std::string& run_dir) {
    if (platform::is_writable_directory(run_dir)) {
        // The fields in order are the run folder, the config file, the data folder and the
        // per-user flag.
        return {run_dir, run_dir + "/Config.ini", run_dir, false};
    }
    const std::string config_dir = platform::user_config_dir() + "/" + std::string(folder_name);
    const std::string data_dir = platform::user_data_dir() + "/" + std::string(folder_name);
    return {run_dir, config_dir + "/Config.ini", data_dir, true};
}

std::string seed_config_text(std::string_view shipped) {
    std::string seeded;
    bool in_com = false;
    std::size_t at = 0;
    // Each slice keeps its own line ending, so kept lines are copied byte for byte, CRLF included,
    // and a last line without a newline is still handled.
    while (at < shipped.size()) {
        std::size_t end = shipped.find('\n', at);
        end = end == std::string_view::npos ? shipped.size() : end + 1;
        const std::string_view line = shipped.substr(at, end - at);
        at = end;
        const std::string trimmed =
            text::trim(text::trim_suffix(text::trim_suffix(line, "\n"), "\r"));
        if (trimmed.starts_with("[")) {
            const std::size_t close = trimmed.find(']');
            // Every section header resets in_com. A header without ']' counts as not [com], and
            // the name is trimmed and compared without case, so "[ COM ]" matches.
            in_com = close != std::string::npos &&
                     text::equals_ignoring_case(text::trim(trimmed.substr(1, close - 1)), "com");
        } else if (const std::size_t equals = trimmed.find('=');
                   in_com && equals != std::string::npos &&
                   is_personal_key(text::to_lower_ascii(text::trim(trimmed.substr(0, equals))))) {
            // Only key lines inside [com] are dropped; the same keys in other sections are kept.
            continue;
        }
        seeded += line;
    }
    return seeded;
}

bool seed_user_config(const ProgramPaths& paths) {
    // An existing file is never replaced, so the user's own settings survive restarts.
    if (!paths.per_user || platform::path_exists(paths.config_path)) {
        return true;
    }
    const std::string folder = paths.config_path.substr(0, paths.config_path.rfind('/'));
    const auto shipped = platform::read_whole_file(paths.run_dir + "/Config.ini");
    // With no shipped file, the seed is just an empty [com] section.
    return platform::make_directories(folder) &&
           platform::write_file_atomically(paths.config_path,
                                           seed_config_text(shipped.value_or("[com]\n")));
}

std::string file_dialog_folder(const ProgramPaths& paths) {
    return paths.per_user ? platform::home_dir() : paths.run_dir;
}

}  // namespace vx::core
