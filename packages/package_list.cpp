#include "packages/package_list.hpp"

#include "core/operation_output.hpp"
#include "core/terminal_text.hpp"
#include "packages/env_check.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_report.hpp"

namespace vx::packages {
namespace {

// Replaces installed_lines and the list's entries with what the report holds.
void publish_report(Context& context, std::string& last_output) {
    PackageReport report = fill_package_list(last_output);
    context.state.set_installed_lines(std::move(report.installed_lines));
    // Marks of the list before belong to versions that may be gone; the next
    // check after the unlock marks the new list.
    context.list.show_outdated({}, {}, [] { return true; });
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
    context.list.list_loaded(context.state.list_changes());
}

std::string done_sentence(std::string_view what) {
    return " " + std::string(what) + " 完成 , 重新 加载 已安装包 ...";
}

std::string report_operation(Context& context, std::string_view what,
                             const core::CommandResult& result, std::string_view done_sentence,
                             std::string done_outcome) {
    core::MainView& view = context.view;
    if (result.cancelled) {
        view.set_status(core::StatusPane::message, cancelled_sentence(what, true));
        // Cancelled even when pip got some way: what it said last tells how far.
        return cancelled_outcome(what, last_output_line(core::TerminalText::render(result.output)));
    }
    if (result.succeeded()) {
        view.set_status(core::StatusPane::message, std::string(done_sentence));
        return done_outcome;
    }
    view.set_status(core::StatusPane::message, failure_sentence(what, true));
    view.show_failure(failure_headline(what), result.output);
    return failure_outcome(what);
}

std::string reload_sentence(std::string_view outcome) {
    return after_outcome(outcome, " 重新 加载 [已安装] 包 完成 OK ...");
}

void load_installed_packages(Context& context, std::string_view outcome) {
    context.state.begin_list_change();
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
    context.list.list_loaded(context.state.list_changes());
}

}  // namespace vx::packages
