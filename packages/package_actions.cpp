/*
 * Helpers and workers for installing, updating and uninstalling a single package. install_prompt,
 * uninstall_prompt, refusal_of and uninstall_confirmation only build text on the GUI thread.
 * preview_choice and dependents_of_choice ask pip questions under operation_lock before the user
 * confirms. install_package and uninstall_package hold that lock for their whole run: they disable
 * buttons, lock the interface, run pip through OperationOutput and report the result. They
 * re-enable the buttons before a reload that unlocks the interface.
 */
#include "packages/package_actions.hpp"

#include "core/operation_output.hpp"
#include "core/terminal_text.hpp"
#include "packages/env_check.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_list.hpp"
#include "packages/package_names.hpp"
#include "text/text.hpp"

#include <mutex>

namespace vx::packages {

std::optional<std::string> install_prompt(const PackageChoice& choice,
                                          const std::string& installed_version,
                                          const std::string& latest_version) {
    std::string prompt;
    // When an update's installed and latest versions match, the user is warned: installed "2.0"
    // and latest "2.0" give "[已是最新版]  确认还要继续吗?  更新 abc 版本: 2.0".
    if (choice.action_word == "更新") {
        prompt = installed_version == latest_version ? "[已是最新版]  确认还要继续吗?  "
                                                     : "点击 [确认] 开始 ";
    } else if (choice.action_word == "安装") {
        prompt = "点击 [确认] 开始 ";
    } else {
        // Any other caption asks nothing.
        return std::nullopt;
    }
    // For example, "点击 [确认] 开始 安装 abc 版本: 1.2".
    return prompt + choice.action_word + " " + choice.name + " 版本: " + choice.version;
}

std::string uninstall_prompt(const std::string& name, const std::string& installed_version) {
    return "确认卸载吗?  删除 " + name + " 版本: " + installed_version;
}

std::optional<std::string> refusal_of(const PackageChoice& choice, bool needs_version) {
    // The name is checked first, so a bad name is reported even when the version is missing too.
    // With needs_version false, the name is the only check.
    if (!is_valid_package_name(choice.name)) {
        return std::string(invalid_name_message);
    }
    // A version made only of blanks, such as "  ", counts as missing rather than invalid.
    if (needs_version && text::remove_all(choice.version, " ").empty()) {
        return std::string(missing_version_message);
    }
    if (needs_version && !is_valid_version_text(choice.version)) {
        return std::string(invalid_version_message);
    }
    return std::nullopt;
}

std::string analysis_sentence(std::string_view what) {
    return " 分析 " + std::string(what) + " ...";
}

InstallPreview preview_choice(Context& context, const PackageChoice& choice) {
    std::lock_guard operation(context.state.operation_lock);
    const auto command =
        install_preview_command({{choice.name, choice.version}}, choice.action_word != "安装");
    if (!command) {
        // No command means pip is not run and a default-built InstallPreview comes back.
        return {};
    }
    return preview_install(context, *command, choice.action_word + " " + choice.name + " 包");
}

std::optional<std::vector<std::string>> dependents_of_choice(Context& context,
                                                             const PackageChoice& choice) {
    std::lock_guard operation(context.state.operation_lock);
    return installed_dependents(context, {choice.name});
}

std::string uninstall_confirmation(const std::string& sentence,
                                   const std::optional<std::vector<std::string>>& dependents) {
    // When the dependents could not be found, the confirmation still appears but carries a note
    // saying so.
    if (!dependents) {
        return sentence + "\n(无法检查哪些已安装包依赖它)";
    }
    const std::string line = dependents_line("以下已安装包依赖它:", *dependents);
    // An empty line from dependents_line leaves the sentence on its own.
    return line.empty() ? sentence : sentence + "\n" + line;
}

void install_package(Context& context, const PackageChoice& choice) {
    std::lock_guard operation(context.state.operation_lock);
    core::MainView& view = context.view;
    const std::string& action = choice.action_word;
    context.pump.pump_wait(100);
    view.set_status(core::StatusPane::message, " 开始 " + action + " " + choice.name + " 包 ...");
    // Both buttons are disabled before pip starts, and they are enabled again only after the
    // report and before the reload.
    view.set_install_enabled(false);
    view.set_uninstall_enabled(false);
    view.lock_interface();

    const std::string what = action + " " + choice.name + " 包";
    core::OperationOutput output(context, what);
    const auto command = install_command(choice.name, choice.version, action != "安装");
    // A refused name or version never reaches pip; report_operation then judges a default-built
    // CommandResult.
    const core::CommandResult result = command ? output.run(*command) : core::CommandResult{};
    output.stop_cancelling();
    context.pump.pump_wait(100);

    const std::string outcome =
        report_operation(context, what, result, done_sentence(what),
                         " " + action + " " + choice.name + " " + choice.version + " 完成");
    view.clear_search_boxes();
    view.hide_info_panel();
    view.set_install_enabled(true);
    view.set_uninstall_enabled(true);
    load_installed_packages(context, outcome);
    // The package is selected again only on success, after the reload has rebuilt the list.
    if (result.succeeded()) {
        context.list.select_package(choice.name);
    }
}

void uninstall_package(Context& context, const PackageChoice& choice) {
    std::lock_guard operation(context.state.operation_lock);
    core::MainView& view = context.view;
    view.set_status(core::StatusPane::message, " 开始 卸载 " + choice.name + " 包 ...");
    // Only the uninstall button is disabled here; the install button is left as it was.
    view.set_uninstall_enabled(false);
    view.lock_interface();

    const std::string what = "卸载 " + choice.name + " 包";
    core::OperationOutput output(context, what);
    const auto command = uninstall_command(choice.name);
    const core::CommandResult result = command ? output.run(*command) : core::CommandResult{};
    output.stop_cancelling();
    context.pump.pump_wait(100);

    const std::string outcome = report_operation(context, what, result, done_sentence(what));
    context.pump.pump_wait(100);
    view.clear_search_boxes();
    context.pump.pump_wait(100);
    view.hide_info_panel();
    view.set_uninstall_enabled(true);
    // The reload unlocks the interface that was locked above.
    load_installed_packages(context, outcome);
}

}  // namespace vx::packages
