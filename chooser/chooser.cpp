/*
 * Opening the chooser gives the current interpreter, which is the r key of the slot from
 * normalise_active_slot followed by "python", and the rows found by the interpreter search.
 * Choosing a row stores its directory under that row's key and sets sel.
 */
#include "chooser/chooser.hpp"

#include "chooser/interpreter_rows.hpp"
#include "core/startup.hpp"

namespace vx::chooser {

ChooserContents open_chooser(const core::ConfigFile& config, const std::string& data_dir,
                             core::ShellRunner& runner) {
    ChooserContents contents;
    const std::string slot = core::normalise_active_slot(config, data_dir);
    contents.current = config.read_config_value("r" + slot) + "python";
    const core::CommandResult search = runner.run_here(interpreter_search_command);
    contents.rows = interpreter_rows(data_dir, search.output);
    return contents;
}

void choose_row(const core::ConfigFile& config, const std::vector<std::string>& rows,
                std::size_t index) {
    // An index past the rows writes nothing.
    if (index >= rows.size()) {
        return;
    }
    config.write_config_value(key_for_row(index), directory_of_row(rows[index]));
    config.write_config_value("sel", sel_for_row(index));
}

}  // namespace vx::chooser
