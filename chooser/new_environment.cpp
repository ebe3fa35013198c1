/*
 * Decides where a new virtual environment goes and refuses a bad name or an existing folder before
 * anything runs, then runs venv there through the shell runner. place_for comes first:
 * create_environment runs only for a place without a refusal. When the run fails, is cancelled or
 * leaves no interpreter, create_environment removes the folder again.
 */
#include "chooser/new_environment.hpp"

#include <cstdlib>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "text/text.hpp"

namespace vx::chooser {

std::string environments_folder(std::string_view xdg_data_home, std::string_view home) {
    // The base directory rules ignore a relative value.
    if (xdg_data_home.starts_with('/')) {
        return std::string(xdg_data_home) + "/verdanex/envs";
    }
    return std::string(home) + "/.local/share/verdanex/envs";
}

std::string environments_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    return environments_folder(data_home ? data_home : "", platform::home_dir());
}

EnvironmentPlace place_for(std::string_view parent, std::string_view name) {
    EnvironmentPlace place;
    // These checks keep the name a single path component, so the folder can only be made directly
    // under parent.
    if (name.empty() || name == "." || name == "..") {
        place.refusal = "环境名称无效: 名称不能为空, 也不能是 . 或 ..";
    } else if (name.find('/') != std::string_view::npos ||
               name.find('\0') != std::string_view::npos) {
        place.refusal = "环境名称无效: 名称不能包含 / , 请只写文件夹的名字";
    } else if (!parent.starts_with('/')) {
        place.refusal = "位置无效: 须是完整的文件夹路径";
    }
    if (!place.refusal.empty()) {
        return place;
    }
    std::string folder(parent);
    // Trailing slashes are trimmed but a lone "/" is kept, so parent "/opt//" gives "/opt/NAME"
    // and "/" gives "/NAME".
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    place.folder = (folder == "/" ? "" : folder) + "/" + std::string(name);
    if (platform::entry_exists(place.folder)) {
        place.refusal = "文件夹已存在, 不会改动它: " + place.folder;
    }
    return place;
}

std::string venv_command(std::string_view base_interpreter, std::string_view folder) {
    return text::quote_for_sh(base_interpreter) + " -m venv " + text::quote_for_sh(folder);
}

std::string interpreter_of(std::string_view folder) {
    return std::string(folder) + "/bin/python";
}

CreationResult create_environment(core::ShellRunner& runner, std::string_view base_interpreter,
                                  const EnvironmentPlace& place,
                                  const platform::WakeSignal* cancel) {
    CreationResult result;
    if (!place.refusal.empty() || place.folder.empty()) {
        result.output = place.refusal;
        return result;
    }
    // The parent is made before venv runs. For "/NAME", rfind gives 0 and the parent is "/"
    // itself.
    const std::size_t slash = place.folder.rfind('/');
    platform::make_directories(place.folder.substr(0, slash == 0 ? 1 : slash));
    const core::CommandResult run =
        runner.run_here(venv_command(base_interpreter, place.folder), {}, cancel);
    result.output = run.output;
    result.cancelled = run.cancelled;
    // A zero exit is not enough: the environment counts only when bin/python exists and is
    // executable.
    result.created = run.succeeded() && platform::is_executable_file(interpreter_of(place.folder));
    if (!result.created) {
        // The folder did not exist before the run: all of it is the run's.
        platform::remove_tree(place.folder);
        // A run that succeeded yet left no interpreter gets its reason appended, since its own
        // output would not show one.
        if (run.succeeded()) {
            result.output += "\n新环境中没有 python: " + interpreter_of(place.folder);
        }
        return result;
    }
    result.interpreter = interpreter_of(place.folder);
    return result;
}

}  // namespace vx::chooser
