/*
 * Finds the installed packages that have newer releases and upgrades them all. check_outdated runs
 * pip only while its ticket still equals state.list_changes(), and it hands the answer to the list
 * together with a predicate on that same ticket. read_outdated_report turns pip's output into
 * OutdatedPackage entries. update_all builds name/version pins, then previews, confirms and runs a
 * single upgrade before reloading the list. Its begin_list_change is the step that makes any check
 * still in flight stale.
 */
#include "packages/outdated.hpp"

#include "core/operation_output.hpp"
#include "json/json_document.hpp"
#include "packages/operation_messages.hpp"
#include "packages/package_list.hpp"
#include "packages/package_names.hpp"
#include "packages/pip_preview.hpp"

namespace vx::packages {
namespace {

// pip answers "[]" when it could not reach the index; only these warnings
// tell that apart from "everything is up to date".
bool index_was_unreachable(std::string_view output) {
    // Plain case-sensitive substring tests; one match anywhere in the output is enough.
    for (std::string_view sign :
         {"Could not fetch URL", "WARNING: Retrying", "NewConnectionError", "Failed to establish",
          "ConnectTimeoutError", "ProxyError", "SSLError"}) {
        if (output.find(sign) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string outdated_mark_text(std::string_view latest_version) {
    return "可更新到 " + std::string(latest_version);
}

std::optional<std::vector<OutdatedPackage>> read_outdated_report(
    const core::CommandResult& result) {
    // A failed run and an unreachable index both give nullopt, so the caller shows
    // outdated_unknown_note instead of an empty list that would read as "all up to date".
    if (!result.succeeded() || index_was_unreachable(result.output)) {
        return std::nullopt;
    }
    json::JsonDocument report;
    // Parsing and the value-type test must both pass; otherwise nothing is reported at all.
    if (!report.parse_data(json_in_output(result.output, '[')) || report.value_type() != 5) {
        return std::nullopt;
    }
    std::vector<OutdatedPackage> outdated;
    const int count = report.array_count();
    for (int i = 0; i < count; ++i) {
        json::JsonDocument item = report.get_item_document(i);
        OutdatedPackage package{item.get_text("name"), item.get_text("version"),
                                item.get_text("latest_version")};
        // Only names and versions that could go on a command line become marks.
        if (is_valid_package_name(package.name) && is_valid_version_text(package.latest_version)) {
            outdated.push_back(std::move(package));
        }
    }
    return outdated;
}

void check_outdated(Context& context, std::uint64_t ticket) {
    core::AppState& state = context.state;
    state.lower_list_change_signal();
    // A different ticket means an operation or a reload has begun since this list was loaded, so
    // pip is not run at all.
    if (state.list_changes() != ticket) {
        return;
    }
    // An operation that starts meanwhile ends pip here: the answer would be
    // dropped, and pip would only compete with the operation for the index.
    const core::CommandResult result =
        context.runner.run(outdated_command, state.py_dir, {}, &state.list_change_signal());
    // A cancelled check sends nothing to the list.
    if (result.cancelled) {
        return;
    }
    const auto outdated = read_outdated_report(result);
    // A nullopt answer reaches the list as an empty list plus the note. The predicate captures
    // state by reference and ticket by value, so the list can drop the answer if list_changes()
    // has moved on by the time it is shown.
    context.list.show_outdated(outdated.value_or(std::vector<OutdatedPackage>{}),
                               outdated ? std::string() : std::string(outdated_unknown_note),
                               [&state, ticket] { return state.list_changes() == ticket; });
}

void update_all(Context& context, core::Prompter& prompter,
                const std::vector<OutdatedPackage>& outdated) {
    // Returns before anything is locked or any ticket changes.
    if (outdated.empty()) {
        prompter.inform(std::string(nothing_to_update_message));
        return;
    }
    const std::string what = "更新全部";
    std::vector<std::pair<std::string, std::string>> pins;
    std::string sentence =
        "点击 [确认] 开始 " + what + " " + std::to_string(outdated.size()) + " 个包:";
    for (const OutdatedPackage& package : outdated) {
        pins.emplace_back(package.name, package.latest_version);
        sentence +=
            "\n    " + package.name + " " + package.version + " → " + package.latest_version;
    }
    // true here is the value preview_choice passes for any action other than "安装".
    const auto preview_command = install_preview_command(pins, true);
    const auto command = upgrade_all_command(pins);
    // Returns silently before begin_list_change, so the interface and the list stay untouched.
    if (!preview_command || !command) {
        return;
    }

    core::MainView& view = context.view;
    // Makes a running outdated check stale, so its answer is dropped rather than marking rows
    // during this operation.
    context.state.begin_list_change();
    // Used when the user backs out or the analysis fails. Nothing has changed, so the list is not
    // reloaded, only unlocked and checked again.
    const auto give_up = [&](const std::string& status) {
        view.set_status(core::StatusPane::message, status);
        view.unlock_interface();
        context.list.list_loaded(
            context.state.list_changes());  // the check this run made stale runs again
    };
    view.set_status(core::StatusPane::message, " 分析 " + what + " ...");
    view.lock_interface();
    view.hide_info_panel();
    const InstallPreview preview = preview_install(context, *preview_command, what);
    // During shutdown, nothing more is shown and the interface is not unlocked.
    if (context.runner.shutting_down()) {
        return;
    }
    if (preview.outcome == InstallPreview::Outcome::cancelled) {
        give_up(cancelled_sentence("分析 " + what, false));
        return;
    }
    if (preview.outcome == InstallPreview::Outcome::failed) {
        give_up(failure_sentence("分析 " + what, false));
        prompter.show_failure(preview_failure_message(what, preview), preview.pip_output);
        return;
    }
    if (!prompter.confirm(previewed_confirmation(sentence, preview))) {
        give_up(" [取消] " + what + " ...");
        return;
    }

    view.set_status(core::StatusPane::message, " 开始 " + what + " ...");
    core::OperationOutput output(context, what);
    const core::CommandResult result = output.run(*command);
    output.stop_cancelling();
    // report_operation's outcome goes in front of the reload's sentence. The reload unlocks the
    // interface and calls list_loaded, which starts a fresh check.
    load_installed_packages(context, report_operation(context, what, result, done_sentence(what)));
}

}  // namespace vx::packages
