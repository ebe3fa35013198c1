// Starting again in place: the same process, the same executable, the
// arguments it is given and the environment it had.
#include "platform/self_restart.hpp"

#include <gtest/gtest.h>

#include "core/shell_runner.hpp"
#include "tests/support/temp_dir.hpp"
#include "text/text.hpp"

namespace vx::platform {
namespace {

TEST(RestartSelf, runs_the_same_executable_again_with_the_given_arguments_and_environment) {
    test::TempDir folder("vx-restart");
    core::ShellRunner runner(folder.str());
    const std::string helper = text::quote_for_sh(VX_CHILD_HELPER);
    const core::CommandResult result = runner.run_here(
        "VX_RESTART_MARK='kept; $x' " + helper +
        " pid text first: restart pid env VX_RESTART_MARK text 'second run' exit 7");
    EXPECT_EQ(result.exit_status, 7) << result.output;
    const auto lines = text::split_lines(result.output);
    ASSERT_EQ(lines.size(), 4u) << result.output;
    EXPECT_TRUE(lines[0].starts_with("pid="));
    // The second run is the same process, started from its first line.
    EXPECT_EQ(lines[1], "first:" + lines[0]);
    EXPECT_EQ(lines[2], "VX_RESTART_MARK=kept; $x");
    EXPECT_EQ(lines[3], "second run");
}

}  // namespace
}  // namespace vx::platform
