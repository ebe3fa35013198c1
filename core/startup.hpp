#pragma once
// The start-up of the main window, up to the point where the environment
// check takes over on its worker thread.
#include "core/context.hpp"

#include <string>

namespace vx::platform {
class SingleInstanceLock;
}

namespace vx::core {

inline constexpr std::string_view program_caption = "Verdanex";
inline constexpr std::string_view single_instance_name = "verdanex";
inline constexpr std::string_view py_directory_message =
    "Py 目录异常, 请关闭软件 先运行【Quillomar】\r\n或 设置其它Python目录";

inline constexpr std::string_view stale_py_message =
    "Py 环境的 Python 解释器 已无法启动 (系统的 Python 可能已升级)\r\n"
    "可 重建Py环境 (其中已安装的包 需重新安装) 或 设置其它Python目录";

// Quillomar exists only on Windows: what the user can do on this system,
// added after the Py and pip messages.
std::string environment_advice(const std::string& data_dir);

enum class StartupOutcome {
    another_copy_running,  // the window must close at once; no file was touched
    py_directory_faulty,   // the Py message is shown; the interface stays locked
    py_directory_stale,    // the user's Py lost its interpreter; making it anew is offered
    needs_environment,     // the user's Py does not exist yet: make it, then check
    ready,                 // the environment check may start
};

// The default Python directory, data_dir + "/Py/bin/" (data_dir is the
// folder that holds Py: the run folder, or the user's data folder).
std::string default_py_dir(const std::string& data_dir);

// Writes r1, makes an empty or "0" sel into "1" and returns the active slot.
std::string normalise_active_slot(const ConfigFile& config, const std::string& data_dir);

// True when data_dir/Py holds an interpreter and the rest of an environment.
bool check_py_directory(const std::string& data_dir);

// True when data_dir/Py is a virtual environment whose interpreter is gone
// (the Python it was made from was removed by an upgrade).
bool is_stale_py_directory(const std::string& data_dir);

// Steps up to the environment check: single copy, lock, the window shown,
// Config.ini, caption, status panes 0 to 2.
StartupOutcome on_main_window_created(Context& context, platform::SingleInstanceLock& instance);

// Reads n0 and y0, fills the mirror choice and status pane 2.
void init_mirror_display(Context& context);

}  // namespace vx::core
