#pragma once
// What a user does in the main window, for the GUI tests: each action drives
// the real widgets as a person would and returns once the program is done
// with it. Returns false (and the caller's assertion says what it saw) when
// the program did not get there in time.
#include <chrono>
#include <string>

#include "tests/support/program_fixture.hpp"

namespace vx::test {

inline constexpr std::string_view reload_done_sentence = " 重新 加载 [已安装] 包 完成 OK ...";

enum class SearchBy { button, enter_key };

// Types name into n and presses 搜 索 (or Enter); true once the lookup has
// ended and the window is unlocked again.
[[nodiscard]] bool search(ProgramFixture& program, const std::string& name,
                          SearchBy how = SearchBy::button,
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Clicks the list row of name; true once its panel is shown and the window is
// unlocked.
[[nodiscard]] bool click_listed(ProgramFixture& program, const std::string& name);

// Triggers the popup menu's entry with that caption (a mirror's answer time
// after it does not count); false when there is no enabled one.
[[nodiscard]] bool choose(ProgramFixture& program, const std::string& entry);

// Confirms the next question and presses the panel's button (安装 or 卸载).
void confirm_and_press(ProgramFixture& program, const char* button);

// True once the reload after an operation has ended and the window is unlocked;
// the final sentence ends with reload_done_sentence.
[[nodiscard]] bool wait_for_reload(ProgramFixture& program,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(120));

}  // namespace vx::test
