#include "packages/requirements.hpp"

#include "core/operation_output.hpp"
#include "core/program_paths.hpp"
#include "core/terminal_text.hpp"
#include "packages/env_check.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_list.hpp"
#include "packages/package_names.hpp"
#include "packages/pip_preview.hpp"
#include "platform/files.hpp"

#include <functional>

namespace vx::packages {
namespace {

std::optional<std::string> ask_for_file(Context& context, core::Prompter& prompter,
                                        core::FileDialogSettings::Kind kind, const char* title) {
    core::FileDialogSettings settings;
    settings.kind = kind;
    settings.title = title;
    settings.initial_folder = core::file_dialog_folder(context.state.paths());
    return prompter.choose_file(settings);
}

struct ChangingRun {
    const char* title;
    const char* before;
    const char* after;
    const char* what;  // names the run in a failure sentence
    std::function<std::optional<std::string>(std::string_view)> command_for;
    // Runs under the mask before the command; false stops the run, which
    // has then already said why and unlocked.
    std::function<bool(Context&, core::Prompter&, const std::string& path)> ask_first;
};

// Shows the status and unlocks: the run stops before its command. The list
// is as it was loaded, so the check for newer releases, which the start of
// the run made stale, runs again.
bool stop_before_command(Context& context, const std::string& status) {
    context.view.set_status(core::StatusPane::message, status);
    context.view.unlock_interface();
    context.list.list_loaded(context.state.list_changes());
    return false;
}

// Import: what pip would install for the whole file, before it does.
bool confirm_import(Context& context, core::Prompter& prompter, const std::string& path) {
    const std::string what = "导入 [安装] requirements";
    context.view.set_status(core::StatusPane::message, " 分析 " + what + " ...");
    const auto command = import_preview_command(path);
    if (!command) {
        return true;
    }
    const InstallPreview preview = preview_install(context, *command, what);
    switch (preview.outcome) {
        case InstallPreview::Outcome::unsupported:
            return true;
        case InstallPreview::Outcome::failed:
            prompter.show_failure(preview_failure_message(what, preview), preview.pip_output);
            return stop_before_command(context, failure_sentence("分析 " + what, false));
        case InstallPreview::Outcome::cancelled:
            return stop_before_command(context, cancelled_sentence("分析 " + what, false));
        case InstallPreview::Outcome::planned:
            break;
    }
    if (context.runner.shutting_down()) {
        return false;
    }
    if (!prompter.confirm(
            previewed_confirmation("点击 [确认] 开始 " + what + " " + path, preview))) {
        return stop_before_command(context, " [取消] " + what + " ...");
    }
    return true;
}

// Batch uninstall: the installed packages outside the file that require
// something in it are named before anything is removed.
bool confirm_batch_uninstall(Context& context, core::Prompter& prompter, const std::string& path) {
    const std::string what = "批量 [卸载] requirements";
    const auto file = platform::read_whole_file(path);
    const std::vector<std::string> names =
        file ? requirement_names(*file) : std::vector<std::string>{};
    if (names.empty()) {
        return true;  // pip says what is wrong with the file
    }
    context.view.set_status(core::StatusPane::message, " 分析 " + what + " ...");
    const auto dependents = installed_dependents(context, names);
    if (!dependents || dependents->empty() || context.runner.shutting_down()) {
        return true;
    }
    const std::string line =
        dependents_line("以下已安装包不在文件中, 但依赖文件中的包:", *dependents);
    if (!prompter.confirm(line + "\n确认还要继续 批量卸载 吗?")) {
        return stop_before_command(context, " [取消] " + what + " ...");
    }
    return true;
}

// Import and batch uninstall: lock, run, report, reload.
void run_changing_command(Context& context, core::Prompter& prompter, const ChangingRun& run) {
    const auto path =
        ask_for_file(context, prompter, core::FileDialogSettings::Kind::open, run.title);
    if (!path) {
        return;
    }
    core::MainView& view = context.view;
    context.state.begin_list_change();
    view.lock_interface();
    view.hide_info_panel();
    if (run.ask_first && !run.ask_first(context, prompter, *path)) {
        return;
    }
    view.set_status(core::StatusPane::message, run.before);
    core::OperationOutput output(context, run.what);
    const auto command = run.command_for(*path);
    const core::CommandResult result = command ? output.run(*command) : core::CommandResult{};
    output.stop_cancelling();
    const std::string outcome = report_operation(context, run.what, result, run.after);
    load_installed_packages(context, outcome);
}

}  // namespace

void export_requirements(Context& context, core::Prompter& prompter) {
    const auto path =
        ask_for_file(context, prompter, core::FileDialogSettings::Kind::save, "导出 requirements");
    if (!path) {
        return;
    }
    core::MainView& view = context.view;
    view.set_status(core::StatusPane::message, " [Pip] 正在导出 requirements ...");

    // pip writes into a temporary file beside the chosen one, which replaces
    // it only when pip succeeded: a failed or cancelled export never
    // truncates a file.
    const char* what = "[Pip] 导出 requirements";
    core::CommandResult result;
    {
        core::OperationOutput output(context, what);
        const auto temp = platform::make_temp_file_beside(*path);
        const auto command = temp ? freeze_command(*temp) : std::nullopt;
        result = command ? output.run(*command) : core::CommandResult{};
        output.stop_cancelling();
        if (result.succeeded() && !platform::replace_file(*temp, *path)) {
            result.exit_status = -1;
            result.output += "\n无法写入 " + *path;
        }
        if (!result.succeeded() && temp) {
            platform::remove_file(*temp);
        }
    }
    if (result.succeeded()) {
        view.set_status(core::StatusPane::message, " [Pip] 导出 requirements 完成 OK ...");
    } else if (result.cancelled) {
        view.set_status(core::StatusPane::message, cancelled_sentence(what, false));
    } else {
        view.set_status(core::StatusPane::message, failure_sentence(what, false));
        view.show_failure(failure_headline(what), result.output);
    }
}

void import_requirements(Context& context, core::Prompter& prompter) {
    run_changing_command(context, prompter,
                         {"导入 requirements", " [pip] 正在导入 [安装] requirements ...",
                          " [pip] 导入 [安装] requirements 完成 , 重新 加载 已安装包 ...",
                          "[pip] 导入 [安装] requirements", import_command, confirm_import});
}

void batch_uninstall(Context& context, core::Prompter& prompter) {
    run_changing_command(
        context, prompter,
        {"选择 requirements 批量卸载.", " [Pip] 正在批量 [卸载] requirements ...",
         " [Pip] 批量 [卸载] requirements 完成 , 重新 加载 已安装包 ...",
         "[Pip] 批量 [卸载] requirements", batch_uninstall_command, confirm_batch_uninstall});
}

}  // namespace vx::packages
