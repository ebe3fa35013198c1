#include "packages/file_install.hpp"

#include <mutex>

#include "packages/operation_messages.hpp"
#include "packages/package_list.hpp"
#include "packages/package_names.hpp"
#include "platform/paths.hpp"

namespace vx::packages {
namespace {

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> ask_for_package_file(Context& context, core::Prompter& prompter) {
    core::FileDialogSettings settings;
    settings.kind = core::FileDialogSettings::Kind::open;
    settings.title = "从文件安装";
    // An installed copy's folder is no place for the user's downloads.
    settings.initial_folder =
        context.state.per_user() ? platform::home_dir() : context.state.run_dir();
    settings.initial_name.clear();
    settings.filter = std::string(package_file_filter);
    auto path = prompter.choose_file(settings);
    if (!path || !prompter.confirm(install_file_prompt(*path))) {
        return std::nullopt;
    }
    return path;
}

std::string install_file_prompt(const std::string& path) {
    return "点击 [确认] 开始 安装 " + file_name_of(path) + " 文件: " + path;
}

void install_package_file(Context& context, const std::string& path) {
    std::lock_guard operation(context.state.operation_lock);
    core::MainView& view = context.view;
    const std::string what = "安装 " + file_name_of(path) + " 包";
    context.pump.pump_wait(100);
    view.set_status(core::StatusPane::message, " 开始 " + what + " ...");
    view.lock_interface();
    view.hide_info_panel();

    const auto command = install_file_command(path);
    const core::CommandResult result =
        command ? context.runner.run(*command, context.state.py_dir) : core::CommandResult{};
    context.pump.pump_wait(100);
    if (result.succeeded()) {
        view.set_status(core::StatusPane::message, " " + what + " 完成 , 重新 加载 已安装包 ...");
    } else {
        view.set_status(core::StatusPane::message, failure_sentence(what, true));
        view.show_failure(failure_headline(what), result.output);
    }
    view.clear_search_boxes();
    load_installed_packages(context);
}

}  // namespace vx::packages
