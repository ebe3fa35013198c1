#include "packages/package_list.hpp"

#include "core/operation_output.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_report.hpp"

namespace vx::packages {
namespace {

// Replaces installed_lines and the list's entries with what the report holds.
void publish_report(Context& context, std::string& last_output) {
    PackageReport report = fill_package_list(last_output);
    context.state.set_installed_lines(std::move(report.installed_lines));
    context.list.show_packages(report.items);
}

// The sentence after what the operation came to, joined by " ,".
std::string after_outcome(std::string_view outcome, const std::string& sentence) {
    return outcome.empty() ? sentence : std::string(outcome) + " ," + sentence;
}

}  // namespace

void show_installed_packages(Context& context, std::string last_output) {
    context.pump.pump_wait(100);
    publish_report(context, last_output);
    context.pump.pump_wait(200);
    context.view.set_status(core::StatusPane::message, " 加载 [已安装] 包 完成 OK ...");
    context.view.unlock_interface();
}

std::string reload_sentence(std::string_view outcome) {
    return after_outcome(outcome, " 重新 加载 [已安装] 包 完成 OK ...");
}

void load_installed_packages(Context& context, std::string_view outcome) {
    core::CommandResult report = core::run_logged_command(context, "python -m pip list");
    context.pump.pump_wait(100);
    if (!report.succeeded()) {
        // pip's error words are no package list, and the old list no longer
        // tells what is installed. The interface is unlocked all the same, so
        // that the menu, and through it the interpreter chooser, stay reachable.
        const std::string what = "重新 加载 [已安装] 包";
        std::string nothing;
        publish_report(context, nothing);
        context.view.set_status(core::StatusPane::message,
                                after_outcome(outcome, failure_sentence(what, false)));
        context.view.show_failure(failure_headline(what), report.output);
        context.view.unlock_interface();
        return;
    }
    publish_report(context, report.output);
    context.view.set_status(core::StatusPane::message, reload_sentence(outcome));
    context.view.unlock_interface();
}

}  // namespace vx::packages
