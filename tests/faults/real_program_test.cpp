// The built executable as a user's system runs it: copied into a run folder
// of its own with Config.ini and Py beside it, started offscreen. A
// termination signal in the middle of a long command ends it at once with the
// command's processes, and a second copy started while it runs leaves at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>

#include "tests/faults/fault_checks.hpp"
#include "tests/faults/program_process.hpp"
#include "tests/support/python_env.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override {
        adopt_orphans();
        fs::create_directories(run_);
        fs::copy_file(built_program(), executable_);
        py_ = std::make_unique<PythonEnv>(run_ / "Py");
        // An interpreter that takes a minute to answer "python -V": the
        // environment check waits in its command.
        const fs::path slow = base_ / "slow python";
        write_file(slow / "python", "#!/bin/sh\nsleep 60\necho 'Python 3.11.2'\n");
        fs::permissions(slow / "python", fs::perms::owner_all);
        config_ = "[com]\nsel=2\nr2=" + slow.string() + "/\n";
        write_file(run_ / "Config.ini", config_);
        env_ = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtime_.str()}};
    }

    std::unique_ptr<ProgramProcess> start(const std::string& log_name) {
        return std::make_unique<ProgramProcess>(executable_, env_, base_ / log_name);
    }

    // The environment check's "sleep 60", once the program has got that far.
    std::optional<int> wait_for_the_slow_command(ProgramProcess& program) {
        const auto deadline = std::chrono::steady_clock::now() + seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto sleeper = find_descendant(program.pid(), {"sleep 60"})) {
                return sleeper;
            }
            if (program.wait_for_exit(std::chrono::milliseconds(20))) {
                break;
            }
        }
        return std::nullopt;
    }

    // A rewrite replaces the file (write beside, rename): a new inode.
    ino_t config_inode() const {
        struct stat info {};
        return stat((run_ / "Config.ini").c_str(), &info) == 0 ? info.st_ino : 0;
    }

    std::string program_log(const std::string& log_name) const {
        return read_file(base_ / log_name);
    }

    // What start-up writes into the file it was given: the default slot's folder.
    std::string config_after_start() const {
        return config_ + "r1=" + run_.string() + "/Py/bin/\n";
    }

    TempDir base_{"vx-real"};
    TempDir runtime_{"vx-real-runtime"};
    IsolatedPipEnvironment pip_env_;
    fs::path run_ = base_.path() / "run";
    fs::path executable_ = run_ / "verdanex";
    std::unique_ptr<PythonEnv> py_;
    std::string config_;
    std::map<std::string, std::optional<std::string>> env_;
};

TEST_F(RealProgram, sigterm_during_a_long_command_ends_the_program_and_its_children) {
    const ChildWatch watch(ChildWatch::Background::counted);
    auto program = start("program.log");
    const auto sleeper = wait_for_the_slow_command(*program);
    ASSERT_TRUE(sleeper) << program_log("program.log");

    ASSERT_TRUE(program->signal(SIGTERM));
    // Generous: the program ends its command (half a second of grace) and
    // waits two seconds at most for its workers.
    const auto status = program->wait_for_exit(seconds(30));
    ASSERT_TRUE(status) << "still running after SIGTERM\n" << program_log("program.log");
    EXPECT_EQ(*status, 0) << program_log("program.log");
    EXPECT_FALSE(process_alive(*sleeper));
    EXPECT_TRUE(watch.left_behind().empty()) << watch.describe();
    EXPECT_EQ(read_file(run_ / "Config.ini"), config_after_start());
}

TEST_F(RealProgram, a_second_copy_exits_at_once_and_leaves_config_ini_alone) {
    auto first = start("first.log");
    const auto sleeper = wait_for_the_slow_command(*first);
    ASSERT_TRUE(sleeper) << program_log("first.log");
    const std::string config = read_file(run_ / "Config.ini");
    const ino_t inode = config_inode();
    EXPECT_EQ(config, config_after_start());

    for (int round = 0; round < 20; ++round) {
        auto second = start("second.log");
        const auto status = second->wait_for_exit(seconds(60));
        ASSERT_TRUE(status) << "round " << round << ": the second copy kept running";
        EXPECT_EQ(*status, 0) << "round " << round << "\n" << program_log("second.log");
        EXPECT_EQ(read_file(run_ / "Config.ini"), config) << "round " << round;
        EXPECT_EQ(config_inode(), inode) << "round " << round << ": Config.ini was rewritten";
    }
    // The first copy runs on, still in its command.
    EXPECT_FALSE(first->wait_for_exit(std::chrono::milliseconds(0)));
    EXPECT_TRUE(process_alive(*sleeper));

    ASSERT_TRUE(first->signal(SIGTERM));
    EXPECT_TRUE(first->wait_for_exit(seconds(30)));
}

TEST_F(RealProgram, a_config_ini_that_is_no_regular_file_never_blocks_the_start) {
    // run/Py is an interpreter that takes a minute to answer "python -V", so
    // the start-up is seen to have got through to the environment check.
    fs::remove_all(run_ / "Py");
    write_file(run_ / "Py" / "bin" / "python", "#!/bin/sh\nsleep 60\n");
    fs::permissions(run_ / "Py" / "bin" / "python", fs::perms::owner_all);
    write_file(run_ / "Py" / "pyvenv.cfg", "home = /usr/bin\n");
    const fs::path fifo = base_.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    const Row rows[] = {
        {"a FIFO", [](const fs::path& path) { mkfifo(path.c_str(), 0600); }, fs::file_type::fifo},
        {"a symlink to a FIFO", [&](const fs::path& path) { fs::create_symlink(fifo, path); },
         fs::file_type::symlink},
        {"a symlink to a device",
         [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         fs::file_type::symlink},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); },
         fs::file_type::directory},
    };
    for (const Row& row : rows) {
        fs::remove_all(run_ / "Config.ini");
        row.make(run_ / "Config.ini");
        auto program = start("program.log");
        ASSERT_TRUE(wait_for_the_slow_command(*program))
            << row.name << ": the start-up did not get through\n"
            << program_log("program.log");
        ASSERT_TRUE(program->signal(SIGTERM)) << row.name;
        const auto status = program->wait_for_exit(seconds(30));
        ASSERT_TRUE(status) << row.name << ": still running after SIGTERM";
        EXPECT_EQ(*status, 0) << row.name << "\n" << program_log("program.log");
        EXPECT_EQ(fs::symlink_status(run_ / "Config.ini").type(), row.type)
            << row.name << ": something was written in its place";
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// The real executable on a private X display, where windows close as a
// user closes them and clicks are real input.
class RealProgramOnX : public RealProgram {
protected:
    void SetUp() override {
        RealProgram::SetUp();
        display_ = ":" + std::to_string(x_server_.port());
        env_["QT_QPA_PLATFORM"] = "xcb";
        env_["DISPLAY"] = display_;
    }

    CommandResult x_driver(const std::vector<std::string>& action) {
        std::vector<std::string> argv = {"/usr/bin/python3", support_dir + "/x11/x_driver.py",
                                         display_};
        argv.insert(argv.end(), action.begin(), action.end());
        return run_command(argv, {.timeout_seconds = 120});
    }

    const std::string support_dir = VX_TEST_SUPPORT_DIR;
    ServerProcess x_server_{{"python3", support_dir + "/x11/x_display.py"}};
    std::string display_;
};

TEST_F(RealProgramOnX, closing_the_main_window_ends_the_program_with_the_chooser_open) {
    // No Py: the start-up shows its message and the button to the chooser.
    fs::remove_all(run_ / "Py");
    write_file(run_ / "Config.ini", "[com]\n");
    auto program = start("program.log");
    // The button may not be there yet when the window first shows: click
    // until the chooser opens.
    bool chooser_open = false;
    for (int attempt = 0; attempt < 30 && !chooser_open; ++attempt) {
        const auto clicked = x_driver({"click", "Verdanex", "347", "248"});
        ASSERT_TRUE(clicked.ok()) << clicked.output << program_log("program.log");
        chooser_open = x_driver({"wait", "选择Python目录", "2"}).ok();
    }
    ASSERT_TRUE(chooser_open) << program_log("program.log");

    const auto closed = x_driver({"close", "Verdanex"});
    ASSERT_TRUE(closed.ok()) << closed.output;
    const auto status = program->wait_for_exit(seconds(30));
    ASSERT_TRUE(status) << "still running with the chooser open\n" << program_log("program.log");
    EXPECT_EQ(*status, 0) << program_log("program.log");
}

}  // namespace
}  // namespace vx::test
