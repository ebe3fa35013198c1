/*
 * Lets the user install a package file picked from disk. ask_for_package_file opens the file
 * dialog on the GUI thread. preview_package_file and install_package_file run on workers, and each
 * holds context.state.operation_lock for its whole run. The install locks the interface, runs pip
 * through OperationOutput, reports the result, and reloads the list, which unlocks the interface
 * again.
 */
#include "packages/file_install.hpp"

#include <mutex>

#include "core/operation_output.hpp"
#include "core/program_paths.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_list.hpp"
#include "packages/package_names.hpp"
#include "platform/paths.hpp"

namespace vx::packages {
std::optional<std::string> ask_for_package_file(Context& context, core::Prompter& prompter) {
    core::FileDialogSettings settings;
    settings.kind = core::FileDialogSettings::Kind::open;
    settings.title = "从文件安装";
    settings.initial_folder = core::file_dialog_folder(context.state.paths());
    // Cleared so that the dialog opens with no name already filled in.
    settings.initial_name.clear();
    settings.filter = std::string(package_file_filter);
    return prompter.choose_file(settings);
}

std::string install_file_prompt(const std::string& path) {
    return "点击 [确认] 开始 安装 " + platform::base_name(path) + " 文件: " + path;
}

std::string file_install_what(const std::string& path) {
    return "安装 " + platform::base_name(path) + " 包";
}

InstallPreview preview_package_file(Context& context, const std::string& path) {
    std::lock_guard operation(context.state.operation_lock);
    const auto command = file_preview_command(path);
    // When file_preview_command gives nothing for the path, pip is never run and the preview is a
    // default-built InstallPreview.
    return command ? preview_install(context, *command, file_install_what(path)) : InstallPreview{};
}

void install_package_file(Context& context, const std::string& path) {
    std::lock_guard operation(context.state.operation_lock);
    core::MainView& view = context.view;
    const std::string what = file_install_what(path);
    context.pump.pump_wait(100);
    view.set_status(core::StatusPane::message, " 开始 " + what + " ...");
    view.lock_interface();
    view.hide_info_panel();

    core::OperationOutput output(context, what);
    const auto command = install_file_command(path);
    // When install_file_command refuses the path, pip is not run, and report_operation judges a
    // default-built CommandResult.
    const core::CommandResult result = command ? output.run(*command) : core::CommandResult{};
    output.stop_cancelling();
    context.pump.pump_wait(100);
    const std::string outcome =
        report_operation(context, what, result, done_sentence(what), " " + what + " 完成");
    view.clear_search_boxes();
    // The reload puts outcome in front of its own sentence, joined by " ,", and unlocks the
    // interface that was locked above.
    load_installed_packages(context, outcome);
}

}  // namespace vx::packages
