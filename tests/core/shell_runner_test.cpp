/*
 * Exercises ShellRunner, which runs one sh command line in a directory and captures standard
 * output and error as one byte string. It also covers the run_shell_command wrappers,
 * build_command_line and OutputCollector's room, commit and take buffer. Most tests drive a helper
 * program whose steps are given on its command line. A run can end by exit, by a chunk handler
 * returning non-zero or by a raised WakeSignal, or it may never start (empty command, shutdown,
 * failed spawn), and several tests then check that no child process remains. An optional event
 * pump is called during a run, but only on its registered thread.
 */
#include "core/shell_runner.hpp"

#include "core/output_collector.hpp"
#include "platform/process_table.hpp"
#include "platform/wake_signal.hpp"
#include "tests/support/child_pattern.hpp"
#include "tests/support/temp_dir.hpp"
#include "text/text.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using text::quote_for_sh;

// The helper program's command line: its quoted path followed by steps.
std::string helper(std::string_view steps) {
    // The path goes through quote_for_sh, so a build folder with blanks or quotes still names one
    // program.
    return quote_for_sh(VX_CHILD_HELPER) + " " + std::string(steps);
}

// True when this process has no child left at all, running or unreaped.
bool no_children_left() {
    int status = 0;
    // waitpid on any child with WNOHANG fails with ECHILD only when no child exists. A running
    // child gives 0, and a finished but unreaped one is reaped here and gives its pid; both cases
    // return false.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

void write_script(const fs::path& path, const std::string& body) {
    // The shebang lets exec run the file directly, and owner_all adds owner read, write and
    // execute without removing other bits.
    test::write_file(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

class ShellRunnerTest : public ::testing::Test {
protected:
    // Every runner in this fixture uses this folder as its run directory, which is chosen when a
    // command passes an empty directory.
    test::TempDir run_dir{"vx-run-dir"};
    ShellRunner runner{run_dir.str()};
};

TEST_F(ShellRunnerTest, empty_command_starts_nothing) {
    CommandResult in_dir = runner.run("", run_dir.str());
    CommandResult here = runner.run_here("");
    EXPECT_FALSE(in_dir.started);
    EXPECT_FALSE(here.started);
    EXPECT_EQ(in_dir.output, "");
    EXPECT_EQ(run_shell_command(runner, "", {}, false, run_dir.str()), "");
    EXPECT_EQ(run_shell_command_here(runner, "", {}, false), "");
}

TEST_F(ShellRunnerTest, output_comes_back_whole_and_in_order) {
    struct Row {
        const char* name;
        std::size_t size;
    };
    // The sizes cover no output, more than one small read, and 10u << 20 = 10,485,760 bytes, far
    // more than a pipe holds, so reading must go on while the child still writes.
    const Row rows[] = {{"nothing", 0}, {"5000 bytes", 5000}, {"10 MB", 10u << 20}};
    for (const Row& row : rows) {
        std::string chunks;
        CommandResult result = runner.run(helper("out " + std::to_string(row.size)), run_dir.str(),
                                          [&](std::string_view chunk) {
                                              chunks += chunk;
                                              return 0;
                                          });
        EXPECT_TRUE(result.started) << row.name;
        EXPECT_EQ(result.exit_status, 0) << row.name;
        EXPECT_TRUE(result.output == test::pattern_bytes(row.size)) << row.name;
        // Equal concatenation shows that the handler saw every byte once, in the same order as the
        // stored output.
        EXPECT_TRUE(chunks == result.output) << row.name << ": the handler saw other bytes";
    }
    EXPECT_TRUE(no_children_left());
}

// Reading a chunk as a C string would end it at a zero byte and lose the rest
// of the chunk; the output is kept byte for byte instead, the zero included
// (pip's text never holds one, so nothing is shown differently).
TEST_F(ShellRunnerTest, a_zero_byte_in_output_is_kept_with_everything_after_it) {
    std::string output =
        run_shell_command(runner, helper("text before zero text after"), {}, false, run_dir.str());
    // The expected string is twelve bytes: the six of before, the zero and the five of after. A
    // literal without the length would stop at the zero.
    EXPECT_EQ(output, std::string("before\0after", 12));
}

TEST_F(ShellRunnerTest, standard_error_is_interleaved_in_order) {
    std::string output = run_shell_command(
        runner, helper("text o1, err e1, text o2, err e2, text o3"), {}, false, run_dir.str());
    // Standard error lands between the standard output pieces exactly where it was written.
    EXPECT_EQ(output, "o1,e1,o2,e2,o3");

    // An empty directory still runs the command; the shell's own message, naming the program and
    // saying not found, reaches the output through standard error.
    std::string missing = run_shell_command(runner, "vx_no_such_program_here", {}, false, "");
    EXPECT_NE(missing.find("vx_no_such_program_here"), std::string::npos) << missing;
    EXPECT_NE(missing.find("not found"), std::string::npos) << missing;
}

TEST_F(ShellRunnerTest, output_written_just_before_exit_is_kept) {
    // Repeated: losing the last bytes is a race, not a certainty.
    for (int round = 0; round < 50; ++round) {
        CommandResult result =
            runner.run(helper("out 70000 text last-words exit 7"), run_dir.str());
        // 70000 bytes exceed one pipe buffer, so the final words are written while earlier data is
        // still unread.
        ASSERT_EQ(result.output, test::pattern_bytes(70000) + "last-words") << "round " << round;
        ASSERT_EQ(result.exit_status, 7);
    }
}

TEST_F(ShellRunnerTest, background_descendant_does_not_hold_the_run) {
    // The run ends with the shell; a descendant that keeps the pipe open is not waited for.
    CommandResult result = runner.run_here("sleep 600 & echo early $!");
    ASSERT_TRUE(result.output.starts_with("early ")) << result.output;
    // "early " is six characters, so the pid starts at index 6; stoi stops at the trailing
    // newline.
    const int sleeper = std::stoi(result.output.substr(6));
    EXPECT_TRUE(platform::process_is_alive(sleeper));
    EXPECT_EQ(result.exit_status, 0);
    // The sleeper outlives the run, so it must be killed here.
    kill(sleeper, SIGKILL);
}

TEST_F(ShellRunnerTest, exit_status_is_reported) {
    struct Row {
        const char* name;
        std::string command;
        int status;
    };
    const Row rows[] = {
        {"success", helper("text ok"), 0},
        {"exit code", helper("exit 42"), 42},
        {"unknown program", "vx_no_such_program_here", 127},
        {"shell killed by a signal", "kill -KILL $$", 128 + SIGKILL},
    };
    for (const Row& row : rows) {
        CommandResult result = runner.run(row.command, run_dir.str());
        EXPECT_TRUE(result.started) << row.name;
        EXPECT_EQ(result.exit_status, row.status) << row.name;
        // succeeded() is true only for the zero status in these rows.
        EXPECT_EQ(result.succeeded(), row.status == 0) << row.name;
    }
}

TEST_F(ShellRunnerTest, directory_with_shell_characters_is_taken_literally) {
    test::TempDir base{"vx-odd-dir"};
    const fs::path canary = base / "canary";
    test::ScopedEnv canary_path("VX_CANARY", canary.string());
    // The name holds command substitution, backticks, a semicolon and a comment sign; unquoted in
    // the command line, each would touch the canary.
    const fs::path odd =
        base / "a b 'q' $(touch \"$VX_CANARY\") `touch \"$VX_CANARY\"`; touch \"$VX_CANARY\" #";
    fs::create_directories(odd);
    const std::string expected = fs::canonical(odd).string() + "\n";

    EXPECT_EQ(run_shell_command(runner, "pwd -P", {}, false, odd.string()), expected);
    // A trailing slash must lead to the same folder.
    EXPECT_EQ(run_shell_command(runner, "pwd -P", {}, false, odd.string() + "/"), expected);
    EXPECT_FALSE(fs::exists(canary)) << "the directory's name was run as a command";
}

TEST_F(ShellRunnerTest, empty_directory_means_the_run_directory) {
    // An empty directory selects the runner's run directory, compared after canonical resolves
    // links.
    EXPECT_EQ(run_shell_command(runner, "pwd -P", {}, false, ""),
              fs::canonical(run_dir.path()).string() + "\n");
}

TEST_F(ShellRunnerTest, run_here_has_no_directory_change) {
    // run_here adds no cd, so the child keeps the test process's working directory.
    std::string here = run_shell_command_here(runner, "pwd -P", {}, false);
    EXPECT_EQ(here, fs::canonical(fs::current_path()).string() + "\n");
}

TEST(OutputCollector, keeps_committed_bytes_in_order_across_blocks) {
    OutputCollector collector;
    // 3u << 20 is 3,145,728 bytes, enough for many commits of varied size.
    const std::string expected = test::pattern_bytes(3u << 20);
    std::size_t offered = 0;
    std::size_t kept = 0;
    // Reads of every size, some filling only part of the room they were given.
    for (std::size_t step = 1; kept < expected.size(); step = step * 3 % 70001 + 1) {
        // step runs 1, 4, 13, 40, 121 and so on, never above 70001, and each write is cut to the
        // room offered and to the bytes still left.
        std::span<char> room = collector.room();
        ASSERT_FALSE(room.empty());
        const std::size_t size = std::min({step, room.size(), expected.size() - kept});
        std::copy_n(expected.data() + kept, size, room.data());
        // commit(size) adds only the bytes just copied; the rest of the room is offered again by
        // the next room() call.
        collector.commit(size);
        kept += size;
        ++offered;
    }
    EXPECT_GT(offered, 1u);
    EXPECT_EQ(collector.size(), expected.size());
    // take() hands over everything and empties the collector, so a second take() returns an empty
    // string.
    EXPECT_TRUE(collector.take() == expected);
    EXPECT_EQ(collector.size(), 0u);
    EXPECT_EQ(collector.take(), "");
}

// The line is cd -- with the directory in single quotes, then the command. Only a first word that
// is exactly python is replaced by the directory's quoted interpreter path, with a slash added
// when the directory lacks one.
TEST(BuildCommandLine, quotes_the_directory_and_resolves_the_python_word) {
    struct Row {
        const char* name;
        const char* command;
        const char* directory;
        const char* line;
    };
    // /vx-absent holds no interpreter, so the word becomes its python.
    const Row rows[] = {
        {"plain command", "pip list", "/vx-absent/Py/bin/", "cd -- '/vx-absent/Py/bin/'; pip list"},
        {"python word", "python -m pip list", "/vx-absent/Py/bin/",
         "cd -- '/vx-absent/Py/bin/'; '/vx-absent/Py/bin/python' -m pip list"},
        {"no trailing slash", "python -V", "/vx-absent/bin",
         "cd -- '/vx-absent/bin'; '/vx-absent/bin/python' -V"},
        {"python alone", "python", "/vx-absent/", "cd -- '/vx-absent/'; '/vx-absent/python'"},
        {"longer word", "python3 -V", "/vx-absent/", "cd -- '/vx-absent/'; python3 -V"},
        {"word later in the line", "echo python", "/vx-absent/",
         "cd -- '/vx-absent/'; echo python"},
        {"empty directory", "pip", "", "cd -- '/run dir'; pip"},
        {"quote in directory", "pip", "/x/it's/", "cd -- '/x/it'\\''s/'; pip"},
        {"quote in directory with python", "python -V", "/x/it's",
         "cd -- '/x/it'\\''s'; '/x/it'\\''s/python' -V"},
    };
    for (const Row& row : rows) {
        // An empty directory falls back to the third argument. A quote in the directory becomes
        // the four characters '\'' (close, escaped quote, reopen), in the cd and in the python
        // path alike.
        EXPECT_EQ(build_command_line(row.command, row.directory, "/run dir"), row.line) << row.name;
    }
}

TEST_F(ShellRunnerTest, python_word_runs_the_interpreter_of_the_directory) {
    test::TempDir dirs{"vx-interpreters"};
    // A python on PATH must never stand in for the directory's.
    write_script(dirs / "on_path/python", "echo path-python");
    write_script(dirs / "on_path/python3", "echo path-python3");
    // PATH starts with on_path, so any lookup by bare name would find these scripts first and
    // print path-python.
    test::ScopedEnv path("PATH", (dirs / "on_path").string() + ":" + std::getenv("PATH"));
    write_script(dirs / "both/python", "echo dir-python \"$@\"");
    write_script(dirs / "both/python3", "echo dir-python3 \"$@\"");
    write_script(dirs / "only3/python3", "echo dir-python3 \"$@\"");
    // neither holds no interpreter, so the run must fail on the directory's own python path rather
    // than fall back to PATH.
    fs::create_directories(dirs / "neither");

    struct Row {
        const char* name;
        std::string directory;
        std::string expected;
    };
    const Row rows[] = {
        {"python first", (dirs / "both/").string(), "dir-python -V\n"},
        {"python3 when there is no python", (dirs / "only3").string(), "dir-python3 -V\n"},
        {"python3 with trailing slash", (dirs / "only3/").string(), "dir-python3 -V\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run_shell_command(runner, "python -V", {}, false, row.directory), row.expected)
            << row.name;
    }

    std::string neither =
        run_shell_command(runner, "python -V", {}, false, (dirs / "neither/").string());
    EXPECT_NE(neither.find((dirs / "neither/python").string()), std::string::npos) << neither;
    EXPECT_NE(neither.find("not found"), std::string::npos) << neither;
    EXPECT_EQ(neither.find("path-python"), std::string::npos) << neither;
}

// Once a newline arrives the handler returns 1, which stops the run. The shell and the helper are
// ended, 128 plus SIGTERM is reported, and the chunk that asked to stop is left out of output.
TEST_F(ShellRunnerTest, handler_stop_ends_the_command_and_its_children) {
    std::string seen;
    CommandResult result =
        runner.run(helper("pid sleep 600000 text never"), run_dir.str(), [&](std::string_view c) {
            seen += c;
            return seen.find('\n') != std::string::npos ? 1 : 0;
        });
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.output.find("pid="), std::string::npos) << "the stopping chunk is not kept";
    EXPECT_EQ(result.exit_status, 128 + SIGTERM);
    ASSERT_TRUE(seen.starts_with("pid="));
    // seen still holds the stopping chunk, which carries pid= and the helper's pid.
    const int helper_pid = std::stoi(seen.substr(4));
    EXPECT_FALSE(platform::process_is_alive(helper_pid)) << "the helper runs on";
    EXPECT_TRUE(no_children_left());
}

TEST_F(ShellRunnerTest, cancel_from_another_thread_ends_the_silent_command_and_its_children) {
    platform::WakeSignal cancel;
    std::string seen;
    std::atomic<bool> pid_seen{false};
    std::thread canceller([&] {
        // Polls until the handler has seen the pid line, so the cancel arrives while the helper is
        // silent in its sleep.
        while (!pid_seen.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel.raise();
    });
    // The helper prints its pid, then says nothing for ten minutes: only the
    // signal can end the wait.
    CommandResult result = runner.run(
        helper("pid sleep 600000 text never"), run_dir.str(),
        [&](std::string_view chunk) {
            seen += chunk;
            if (seen.find('\n') != std::string::npos) {
                // The flag is written on the run's thread and read by the canceller, so it is
                // atomic.
                pid_seen = true;
            }
            return 0;
        },
        &cancel);
    canceller.join();
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exit_status, 128 + SIGTERM);
    ASSERT_TRUE(result.output.starts_with("pid=")) << "what it printed before is kept";
    // A cancel keeps what was already printed, unlike a handler stop, and the output matches
    // exactly what the handler saw.
    EXPECT_EQ(result.output, seen);
    const int helper_pid = std::stoi(result.output.substr(4));
    EXPECT_FALSE(platform::process_is_alive(helper_pid)) << "the helper runs on";
    EXPECT_TRUE(no_children_left());
}

TEST_F(ShellRunnerTest, cancel_keeps_what_the_command_wrote_while_it_was_ended) {
    platform::WakeSignal cancel;
    // The shell traps the polite signal, says goodbye and leaves: that last
    // word still reaches the output.
    const std::string command =
        "trap 'echo goodbye; exit 3' TERM; echo started; while :; do sleep 0.05; done";
    CommandResult result = runner.run(
        command, run_dir.str(),
        [&](std::string_view chunk) {
            if (chunk.find("started") != std::string_view::npos) {
                // Raising inside the handler cancels the same run that is delivering the chunk.
                cancel.raise();
            }
            return 0;
        },
        &cancel);
    EXPECT_TRUE(result.cancelled);
    // (The shell may also report its ended sleep in between.)
    EXPECT_TRUE(result.output.starts_with("started\n")) << result.output;
    EXPECT_TRUE(result.output.ends_with("goodbye\n")) << result.output;
    EXPECT_TRUE(no_children_left());
}

TEST_F(ShellRunnerTest, raised_cancel_starts_nothing_and_a_cleared_one_runs) {
    platform::WakeSignal cancel;
    // Raised before the run, so nothing starts, yet the result still reports cancelled; clear()
    // then makes the signal usable again.
    cancel.raise();
    CommandResult refused = runner.run("echo never", run_dir.str(), {}, &cancel);
    EXPECT_FALSE(refused.started);
    EXPECT_TRUE(refused.cancelled);
    cancel.clear();
    CommandResult ran = runner.run("echo ran", run_dir.str(), {}, &cancel);
    EXPECT_TRUE(ran.succeeded());
    EXPECT_FALSE(ran.cancelled);
    EXPECT_EQ(ran.output, "ran\n");
}

TEST_F(ShellRunnerTest, cancel_on_the_gui_thread_is_seen_between_pumps) {
    platform::WakeSignal cancel;
    int pumps = 0;
    // The pump is registered for this thread, which also runs the command, so it is called while
    // the run waits.
    runner.set_event_pump(
        [&] {
            // The cancel button's click arrives through the event pump.
            if (++pumps == 3) {
                cancel.raise();
            }
        },
        std::this_thread::get_id());
    CommandResult result = runner.run("sleep 600", run_dir.str(), {}, &cancel);
    EXPECT_TRUE(result.cancelled);
    // At least three pumps, since the third raised the cancel that ended sleep 600.
    EXPECT_GE(pumps, 3);
    EXPECT_TRUE(no_children_left());
}

TEST_F(ShellRunnerTest, tells_whether_a_command_runs) {
    EXPECT_FALSE(runner.command_running());
    bool running_while_printing = false;
    const CommandResult result =
        runner.run(helper("text hello"), run_dir.str(), [&](std::string_view) {
            // Inside the handler the run is in progress; after it, and after an empty command,
            // command_running is false.
            running_while_printing = runner.command_running();
            return 0;
        });
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(running_while_printing);
    EXPECT_FALSE(runner.command_running());
    runner.run("", run_dir.str());
    EXPECT_FALSE(runner.command_running()) << "a command that never started";
}

TEST_F(ShellRunnerTest, handler_is_consulted_only_when_asked) {
    int calls = 0;
    ChunkHandler stop_at_once = [&](std::string_view) {
        ++calls;
        return 1;
    };
    // The fourth argument decides whether the handler is used. false ignores it and keeps the
    // output; true calls it once, and its 1 stops the run with nothing kept.
    EXPECT_EQ(run_shell_command(runner, "echo kept", stop_at_once, false, ""), "kept\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(run_shell_command(runner, "echo dropped", stop_at_once, true, ""), "");
    EXPECT_EQ(calls, 1);
}

// Lowers the descriptor limit so that no new descriptor can be opened: a
// real failure to start a child, without touching the shell.
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // open returns the lowest unused descriptor. With 0 to 4 open it gives 5, and a soft limit
        // of 5 then allows only 0 to 4, so every new descriptor fails.
        int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowest_free);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Restores the saved limit so that later tests can open descriptors again.
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit saved_{};
};

TEST_F(ShellRunnerTest, child_that_cannot_start_gives_empty_text) {
    CommandResult result;
    {
        NoFreeDescriptors limit;
        // The limit lasts only for this block; the run after it shows the runner recovers from a
        // failed start.
        result = runner.run("echo unreachable", run_dir.str());
    }
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(runner.run("echo again", run_dir.str()).started) << "the failure did not pass";
}

TEST_F(ShellRunnerTest, no_descriptor_leaks_into_the_child) {
    // Opened without close-on-exec on purpose, as a careless library might.
    int stray = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    std::string output = run_shell_command(runner, helper("fds"), {}, false, run_dir.str());
    close(stray);
    // An empty fds= line is expected, although stray is open in this process while the helper
    // runs.
    EXPECT_EQ(output, "fds=\n");
}

TEST_F(ShellRunnerTest, child_reads_empty_standard_input) {
    // cat ends at once, so the child's standard input is at end of file rather than this process's
    // input, which could block.
    EXPECT_EQ(run_shell_command(runner, "cat; echo done", {}, false, ""), "done\n");
}

TEST_F(ShellRunnerTest, pump_runs_on_the_registered_thread_only) {
    std::atomic<int> calls{0};
    std::set<std::thread::id> threads;
    runner.set_event_pump(
        [&] {
            ++calls;
            // calls and threads are touched only by the pump, which must run solely on the
            // registered thread.
            threads.insert(std::this_thread::get_id());
        },
        std::this_thread::get_id());

    // The sleep between the two outputs gives the pump time to run.
    CommandResult on_gui = runner.run(helper("text a sleep 300 text b"), run_dir.str());
    EXPECT_EQ(on_gui.output, "ab");
    EXPECT_GT(calls.load(), 0) << "the window would not paint while the command runs";
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});

    const int before = calls.load();
    CommandResult on_worker;
    std::thread worker(
        [&] { on_worker = runner.run(helper("text a sleep 300 text b"), run_dir.str()); });
    worker.join();
    EXPECT_EQ(on_worker.output, "ab");
    // A run on another thread must not call the pump, so the count stays where it was.
    EXPECT_EQ(calls.load(), before);
}

TEST_F(ShellRunnerTest, begin_shutdown_refuses_new_commands) {
    EXPECT_FALSE(runner.shutting_down());
    // After begin_shutdown, run and run_here both return an unstarted result with empty output.
    runner.begin_shutdown();
    EXPECT_TRUE(runner.shutting_down());
    CommandResult result = runner.run("echo late", run_dir.str());
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(runner.run_here("echo late").started);
}

}  // namespace
}  // namespace vx::core
