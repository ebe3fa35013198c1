#include "core/startup.hpp"

#include "core/os_description.hpp"
#include "core/program_paths.hpp"
#include "platform/files.hpp"
#include "platform/single_instance.hpp"

namespace vx::core {

std::string default_py_dir(const std::string& data_dir) {
    return data_dir + "/Py/bin/";
}

std::string normalise_active_slot(const ConfigFile& config, const std::string& data_dir) {
    config.write_config_value("r1", default_py_dir(data_dir));
    std::string slot = config.read_config_value("sel");
    if (slot.empty() || slot == "0") {
        slot = "1";
        config.write_config_value("sel", slot);
    }
    return slot;
}

std::string environment_advice(const std::string& data_dir) {
    return "\r\n在本系统上: 点击下方按钮 选择其它 Python 解释器,\r\n或 运行 python3 -m venv \"" +
           data_dir + "/Py\" 重新建立 Py, 然后 重新打开本软件";
}

bool check_py_directory(const std::string& data_dir) {
    const std::string py = data_dir + "/Py";
    return platform::is_executable_file(py + "/bin/python") &&
           (platform::path_exists(py + "/pyvenv.cfg") ||
            platform::any_entry_matches(py + "/lib", "python3.*"));
}

bool is_stale_py_directory(const std::string& data_dir) {
    const std::string py = data_dir + "/Py";
    return platform::path_exists(py + "/pyvenv.cfg") &&
           !platform::is_executable_file(py + "/bin/python");
}

void init_mirror_display(Context& context) {
    AppState& state = context.state;
    state.current_mirror_name = context.config.read_config_value("n0");
    state.current_mirror_url = context.config.read_config_value("y0");
    context.view.set_mirror_choice(state.current_mirror_name);
    context.view.set_status(StatusPane::mirror, "pip " + state.current_mirror_name);
}

StartupOutcome on_main_window_created(Context& context, platform::SingleInstanceLock& instance) {
    // Only a lock that a running copy holds stops the start: when no lock file
    // can be made anywhere, this copy runs unguarded rather than not at all.
    if (instance.acquire(std::string(single_instance_name)) ==
        platform::LockOutcome::held_by_another_copy) {
        return StartupOutcome::another_copy_running;
    }
    MainView& view = context.view;
    AppState& state = context.state;
    view.hide_info_panel();
    view.lock_interface();
    state.os_description = os_description();
    view.show_window();
    seed_user_config(state.paths());

    state.active_slot = normalise_active_slot(context.config, state.data_dir());
    // Slot 1 is the default folder, which r1 was just set to; read back, it
    // would be lost with a Config.ini that cannot be written (read-only, a
    // folder), and a working Py would count as missing.
    state.py_dir = state.active_slot == "1"
                       ? default_py_dir(state.data_dir())
                       : context.config.read_config_value("r" + state.active_slot);
    StartupOutcome outcome = StartupOutcome::ready;
    if (state.active_slot == "1" && !check_py_directory(state.data_dir())) {
        // A user's own Py is the program's to make and to mend; one beside
        // the executable stays the user's business, as it always was.
        if (!state.per_user()) {
            view.show_environment_error(std::string(py_directory_message) +
                                        environment_advice(state.data_dir()));
            return StartupOutcome::py_directory_faulty;
        }
        if (is_stale_py_directory(state.data_dir())) {
            outcome = StartupOutcome::py_directory_stale;
        } else if (!platform::path_exists(state.data_dir() + "/Py")) {
            outcome = StartupOutcome::needs_environment;
        } else {
            view.show_environment_error(std::string(py_directory_message) +
                                        environment_advice(state.data_dir()));
            return StartupOutcome::py_directory_faulty;
        }
    }
    view.set_caption(std::string(program_caption) + " - " + state.py_dir);
    view.set_status(StatusPane::message, " 初始化 ...");
    view.set_status(StatusPane::system, state.os_description);
    init_mirror_display(context);
    if (outcome == StartupOutcome::py_directory_stale) {
        view.show_environment_error(std::string(stale_py_message));
        view.offer_environment_rebuild();
    }
    return outcome;
}

}  // namespace vx::core
