/*
 * Switches pip's index to one of the mirrors kept in Config.ini. A mirror's name is read from the
 * key "n" plus its number and its address from "y" plus its number. The pair then becomes the
 * current mirror before pip's index setting is changed.
 */
#include "packages/mirror.hpp"

#include "packages/operation_messages.hpp"
#include "packages/package_names.hpp"

namespace vx::packages {

std::string record_current_mirror(core::Context& context, const std::string& name,
                                  const std::string& address) {
    // With name "abc", shown is "[当前]abc", and that text is what goes into n0, the state and the
    // status pane.
    const std::string shown = "[当前]" + name;
    context.config.write_config_value("n0", shown);
    context.config.write_config_value("y0", address);
    context.state.current_mirror_name = shown;
    context.state.current_mirror_url = address;
    context.view.set_status(core::StatusPane::mirror, "pip " + shown);
    return shown;
}

void select_mirror(core::Context& context, core::Prompter& prompter, int number) {
    const std::string index = std::to_string(number);
    const std::string name = context.config.read_config_value("n" + index);
    const std::string address = context.config.read_config_value("y" + index);
    const auto command = set_index_url_command(address);
    if (!command) {
        // An address that is no http(s) URL never reaches pip or Config.ini.
        prompter.inform(std::string(invalid_mirror_message) + "\n" + address);
        return;
    }
    // Recorded before pip runs, so a pip failure below still leaves this mirror as the current one
    // in Config.ini and the state.
    record_current_mirror(context, name, address);

    const core::CommandResult result = context.runner.run(*command, context.state.py_dir);
    // A failure only shows the message pane and a failure box; nothing is reloaded, so the
    // sentence is built with reloading false.
    if (!result.succeeded()) {
        const std::string what = "设置 Pip 源 " + name;
        context.view.set_status(core::StatusPane::message, failure_sentence(what, false));
        context.view.show_failure(failure_headline(what), result.output);
    }
}

}  // namespace vx::packages
