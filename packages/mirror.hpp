#pragma once
// Switching pip's package index to one of the eight mirrors of Config.ini.
#include <string>

#include "core/context.hpp"
#include "core/prompter.hpp"

namespace vx::packages {

// Runs on the GUI thread. number is 1 to 8, the mirror's place in the menu.
void select_mirror(core::Context& context, core::Prompter& prompter, int number);

// Makes name and address the current mirror: n0 and y0 of Config.ini, the
// program's state and pane 2. Returns the name as shown ("[当前]NAME").
std::string record_current_mirror(core::Context& context, const std::string& name,
                                  const std::string& address);

}  // namespace vx::packages
