#include "packages/env_check.hpp"

#include "core/operation_output.hpp"
#include "core/startup.hpp"
#include "packages/mirror.hpp"
#include "packages/package_list.hpp"
#include "packages/pip_config.hpp"
#include "platform/files.hpp"
#include "text/text.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vx::packages {

using core::CommandResult;
using core::StatusPane;

namespace {

void sleep_ms(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Puts a stage's announcement into the message pane and gives the user a
// moment to read it.
void set_status(Context& context, const std::string& text) {
    context.view.set_status(StatusPane::message, text);
    sleep_ms(100);
}

CommandResult run_in_py_dir(Context& context, std::string_view command) {
    return context.runner.run(command, context.state.py_dir);
}

// A pip configuration the program has just written names mirror 2: the
// status bar and n0/y0 say so, as a choice from the menu would.
void seed_and_record_mirror(Context& context) {
    const bool had_config = user_has_pip_config();
    const std::string address = context.config.read_config_value("y2");
    const std::string name = context.config.read_config_value("n2");
    if (!seed_pip_config(address) || had_config || address.empty() || name.empty()) {
        return;
    }
    context.view.set_mirror_choice(record_current_mirror(context, name, address));
}

}  // namespace

std::string last_output_line(const std::string& output) {
    const auto lines = text::split_lines(output);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!text::trim(*line).empty()) {
            return *line;
        }
    }
    return {};
}

bool check_pip_files(const std::string& data_dir) {
    const std::string py = data_dir + "/Py";
    if (!platform::path_exists(py + "/bin/pip")) {
        return false;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(py + "/lib", error), end; !error && it != end;
         it.increment(error)) {
        const std::string folder = it->path().filename().string();
        if (folder.starts_with("python3.") &&
            platform::path_exists(it->path().string() + "/site-packages/pip/__init__.py")) {
            return true;
        }
    }
    return false;
}

void env_check(Context& context) {
    std::lock_guard operation(context.state.operation_lock);
    sleep_ms(100);
    context.view.set_status(StatusPane::message, " 获取 Python 解释器 版本 ...");
    sleep_ms(200);

    const CommandResult version = run_in_py_dir(context, "python -V");
    // An interpreter that fails to answer is as good as a missing one: its
    // words must not reach the package list.
    if (text::count_occurrences(version.output, "not found") == 0 && version.succeeded()) {
        context.view.set_status(StatusPane::interpreter, version.output);
        check_pip_and_load(context);
        sleep_ms(100);
    } else {
        context.view.show_environment_error(std::string(python_missing_message));
    }
}

void check_pip_and_load(Context& context) {
    seed_and_record_mirror(context);

    std::string announcement = " 开始加载 [已安装] 包 ...";
    if (context.state.active_slot == "1") {
        context.view.set_status(StatusPane::message, " 检查 pip 包管理工具 ...");
        sleep_ms(100);
        if (!check_pip_files(context.state.data_dir())) {
            context.view.show_environment_error(std::string(pip_missing_message) +
                                                core::environment_advice(context.state.data_dir()));
            return;
        }
        announcement = " 检查 pip 包管理工具 正常 √ , 开始加载 [已安装] 包 ...";
    }
    set_status(context, announcement);
    CommandResult report = run_in_py_dir(context, "python -m pip list");
    sleep_ms(100);

    if (text::count_occurrences(report.output, "upgrade pip") >= 1) {
        // A cancel here gives up the upgrades, not the start: the list loads.
        core::OperationOutput output(context, "[更新核心]");
        for (const char* package : {"pip", "setuptools", "wheel"}) {
            if (output.cancel_requested()) {
                break;
            }
            set_status(context, std::string(" [更新核心] - 更新 ") + package + " 到最新 ...");
            output.run(std::string("python -m pip install --upgrade ") + package);
        }
        output.stop_cancelling();
        if (output.cancel_requested()) {
            set_status(context, " [取消] [更新核心] 已取消 , 开始加载 [已安装] 包 ...");
        }
        // Only the upgrades change what is installed: without them a second
        // pip list would print the same report again, a second later.
        sleep_ms(100);
        report = run_in_py_dir(context, "python -m pip list");
        sleep_ms(100);
    }

    // pip's own error words ("No module named pip") are no package list.
    if (!report.succeeded()) {
        context.view.show_environment_error(std::string(pip_missing_message) + "\r\n" +
                                            last_output_line(report.output) +
                                            core::environment_advice(context.state.data_dir()));
        return;
    }
    show_installed_packages(context, std::move(report.output));
}

}  // namespace vx::packages
