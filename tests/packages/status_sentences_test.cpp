// What each operation tells the user, in order: every status sentence and
// every change of the controls, for the start-up and each package operation,
// with real pip in a real environment and no window (a recording view).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.hpp"
#include "core/config_file.hpp"
#include "core/event_pump.hpp"
#include "core/shell_runner.hpp"
#include "core/startup.hpp"
#include "packages/context.hpp"
#include "packages/env_check.hpp"
#include "packages/mirror.hpp"
#include "packages/package_actions.hpp"
#include "packages/package_list.hpp"
#include "packages/requirements.hpp"
#include "platform/single_instance.hpp"
#include "tests/support/fake_prompter.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/python_env.hpp"
#include "tests/support/recording_view.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// One program without its window: the run folder with Config.ini and a real
// Py, the services, and a view that records what it is told.
struct Program {
    // Members are built in declaration order, not the order of this list, so run must stay first:
    // py, state, runner and lock all read its path. context must stay last, since it refers to
    // state, view, runner, config and pump.
    explicit Program(const std::string& config_text)
        : state({run.str(), (run.path() / "Config.ini").string()}),
          runner(run.str()),
          config(state.config_path()),
          lock({run.str()}),
          context{{state, view, runner, config, pump}, view} {
        // The config text goes into Config.ini only after the members are built. Rows rewrite this
        // file in their prepare step, so the default here is only a starting point.
        write_file(config.path(), config_text);
        // Slot 1 with the default Py folder under the run folder is the baseline. This is why the
        // default start-up caption ends in "/Py/bin/".
        state.active_slot = "1";
        state.py_dir = core::default_py_dir(run.str());
    }

    // The environment check runs only after a ready start-up. It is what emits the pip check and
    // package loading sentences in the start-up rows.
    core::StartupOutcome start_up() {
        const core::StartupOutcome outcome = core::on_main_window_created(context, lock);
        if (outcome == core::StartupOutcome::ready) {
            packages::env_check(context);
        }
        return outcome;
    }

    // Output of python -V, used as the expected text of pane 3.
    std::string python_version() const { return py->run({"-V"}).output; }

    TempDir run{"vx-run"};
    // A real Python environment created inside the run folder, so each Program has its own
    // packages.
    std::unique_ptr<PythonEnv> py = std::make_unique<PythonEnv>(run.path() / "Py");
    core::AppState state;
    // Records every call from the code under test as one text event, such as "lock" or "pane
    // 0:...", in the order the calls were made.
    RecordingView view;
    core::ShellRunner runner;
    core::ConfigFile config;
    core::EventPump pump;  // no GUI thread: waits are plain sleeps
    platform::SingleInstanceLock lock;
    // The prompter is not part of context. Operations that ask questions receive it as a separate
    // argument.
    FakePrompter prompter;
    // The view is passed twice: once among the services and once on its own.
    packages::Context context;
};

// The reload that closes every operation that changes the installation;
// its sentence keeps what the operation came to in front.
Events reload_ok(const std::string& outcome = "") {
    // Example: with outcome " 安装 vxdemo 1.0 完成" the pane line becomes "pane 0: 安装 vxdemo 1.0 完成 ,
    // 重新 加载 [已安装] 包 完成 OK ...". With no outcome it starts "pane 0: 重新 加载".
    return {
        "show packages",
        "pane 0:" + (outcome.empty() ? "" : outcome + " ,") + " 重新 加载 [已安装] 包 完成 OK ...",
        "unlock"};
}

// Takes left by value, so expected sequences can be chained with + without changing either list.
Events operator+(Events left, const Events& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// One table row: what to set up, what to run, and the exact event list expected afterwards.
struct Row {
    const char* name;
    std::function<void(Program&)> prepare;
    // expected is a function of the Program, not a fixed list, because some events hold values
    // known only after the run, such as the OS description and the Python version.
    std::function<void(Program&)> act;
    std::function<Events(Program&)> expected;
    bool pip_version_check = false;  // pip list then recommends "upgrade pip"
};

// One local package index is built before the suite's first test and deleted after its last. Every
// row and test uses it with its own isolated pip settings.
class StatusSentences : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        index_ = new PackageIndex();
        // Adds the wheels that the core-upgrade start-up row expects to update to.
        index_->add_core_upgrade_wheels();
    }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }
    static PackageIndex* index_;
};

PackageIndex* StatusSentences::index_ = nullptr;

// Empty prepare step for rows that need no setup.
void nothing(Program&) {}

// The three strings are passed as one brace-initialised argument in the order action, name,
// version.
void install(Program& program, const char* action, const char* name, const char* version) {
    packages::install_package(program.context, {action, name, version});
}

// Empty content writes no file but still answers the dialog with the path, which lets an export
// target a file that does not exist yet.
void answer_file(Program& program, const std::string& name, const std::string& content) {
    const fs::path path = program.run.path() / name;
    if (!content.empty()) {
        write_file(path, content);
    }
    program.prompter.file_answers.push_back(path.string());
}

// Renaming pip's package folder makes every pip call fail with "No module named pip" while the
// interpreter still runs.
void remove_pip(Program& program) {
    fs::rename(program.py->site_packages() / "pip", program.py->site_packages() / "pip.gone");
}

// Every row gets a fresh pip environment and a fresh Program. The recorded events must match the
// expected list exactly, order included.
TEST_F(StatusSentences, each_operation_tells_its_whole_sequence) {
    const Row rows[] = {
        {"start-up in the default slot", nothing, [](Program& p) { p.start_up(); },
         [](Program& p) -> Events {
             // No n0 line in the config, so the mirror choice and pane 2 carry an empty name.
             return {"hide info panel",
                     "lock",
                     "show window",
                     "caption Verdanex - " + p.run.str() + "/Py/bin/",
                     "pane 0: 初始化 ...",
                     "pane 1:" + p.state.os_description,
                     "mirror choice ",
                     "pane 2:pip ",
                     "pane 0: 获取 Python 解释器 版本 ...",
                     "pane 3:" + p.python_version(),
                     "pane 0: 检查 pip 包管理工具 ...",
                     "pane 0: 检查 pip 包管理工具 正常 √ , 开始加载 [已安装] 包 ...",
                     "show packages",
                     "pane 0: 加载 [已安装] 包 完成 OK ...",
                     "unlock"};
         }},
        {"start-up with the core upgrade", nothing, [](Program& p) { p.start_up(); },
         [](Program& p) -> Events {
             // The same start-up as the default row, with three core updates between the pip check
             // and the list. The row's last field turns on pip's version check.
             return {"hide info panel",
                     "lock",
                     "show window",
                     "caption Verdanex - " + p.run.str() + "/Py/bin/",
                     "pane 0: 初始化 ...",
                     "pane 1:" + p.state.os_description,
                     "mirror choice ",
                     "pane 2:pip ",
                     "pane 0: 获取 Python 解释器 版本 ...",
                     "pane 3:" + p.python_version(),
                     "pane 0: 检查 pip 包管理工具 ...",
                     "pane 0: 检查 pip 包管理工具 正常 √ , 开始加载 [已安装] 包 ...",
                     "pane 0: [更新核心] - 更新 pip 到最新 ...",
                     "pane 0: [更新核心] - 更新 setuptools 到最新 ...",
                     "pane 0: [更新核心] - 更新 wheel 到最新 ...",
                     "show packages",
                     "pane 0: 加载 [已安装] 包 完成 OK ...",
                     "unlock"};
         },
         true},
        {"start-up in another slot",
         [](Program& p) {
             // sel=2 picks slot 2, whose r2 is the interpreter's bin folder. The caption below
             // then shows that folder as is, and the pip check sentences are left out of the
             // start-up.
             write_file(p.config.path(),
                        "[com]\nsel=2\nr2=" + p.py->bin_dir() + "\nn0=[当前]豆瓣源\n");
         },
         [](Program& p) { p.start_up(); },
         [](Program& p) -> Events {
             return {"hide info panel",
                     "lock",
                     "show window",
                     "caption Verdanex - " + p.py->bin_dir(),
                     "pane 0: 初始化 ...",
                     "pane 1:" + p.state.os_description,
                     "mirror choice [当前]豆瓣源",
                     "pane 2:pip [当前]豆瓣源",
                     "pane 0: 获取 Python 解释器 版本 ...",
                     "pane 3:" + p.python_version(),
                     "pane 0: 开始加载 [已安装] 包 ...",
                     "show packages",
                     "pane 0: 加载 [已安装] 包 完成 OK ...",
                     "unlock"};
         }},
        {"install", nothing, [](Program& p) { install(p, "安装", "vxdemo", "1.0"); },
         [](Program&) {
             // An install disables both buttons before locking and re-enables them before the
             // reload. The reload's sentence keeps the install's outcome in front.
             return Events{"pane 0: 开始 安装 vxdemo 包 ...",
                           "install disabled",
                           "uninstall disabled",
                           "lock",
                           "pane 0: 安装 vxdemo 包 完成 , 重新 加载 已安装包 ...",
                           "clear search boxes",
                           "hide info panel",
                           "install enabled",
                           "uninstall enabled"} +
                    reload_ok(" 安装 vxdemo 1.0 完成");
         }},
        {"update",
         [](Program& p) {
             // The old version is installed first, so the action is an update from 1.0 to 2.0.
             ASSERT_TRUE(p.py->pip({"install", "vxdemo==1.0"}).ok());
         },
         [](Program& p) { install(p, "更新", "vxdemo", "2.0"); },
         [](Program&) {
             return Events{"pane 0: 开始 更新 vxdemo 包 ...",
                           "install disabled",
                           "uninstall disabled",
                           "lock",
                           "pane 0: 更新 vxdemo 包 完成 , 重新 加载 已安装包 ...",
                           "clear search boxes",
                           "hide info panel",
                           "install enabled",
                           "uninstall enabled"} +
                    reload_ok(" 更新 vxdemo 2.0 完成");
         }},
        {"failed install", nothing, [](Program& p) { install(p, "安装", "vxbroken", "1.0"); },
         [](Program&) {
             // A failed install still clears, re-enables and reloads. The failure dialog comes
             // right after the failure sentence, and "[失败]" carries over into the reload line.
             return Events{"pane 0: 开始 安装 vxbroken 包 ...",
                           "install disabled",
                           "uninstall disabled",
                           "lock",
                           "pane 0: [失败] 安装 vxbroken 包 失败 , 重新 加载 已安装包 ...",
                           "failure 安装 vxbroken 包 失败, pip 的输出如下:",
                           "clear search boxes",
                           "hide info panel",
                           "install enabled",
                           "uninstall enabled"} +
                    reload_ok(" [失败] 安装 vxbroken 包 失败");
         }},
        {"uninstall",
         [](Program& p) {
             ASSERT_TRUE(p.py->pip({"install", "vxdemo"}).ok());
         },
         [](Program& p) {
             // Uninstall passes an empty version.
             packages::uninstall_package(p.context, {"卸载", "vxdemo", ""});
         },
         [](Program&) {
             // Only the uninstall button is toggled here, and the reload line has no outcome in
             // front.
             return Events{"pane 0: 开始 卸载 vxdemo 包 ...",
                           "uninstall disabled",
                           "lock",
                           "pane 0: 卸载 vxdemo 包 完成 , 重新 加载 已安装包 ...",
                           "clear search boxes",
                           "hide info panel",
                           "uninstall enabled"} +
                    reload_ok();
         }},
        {"export", [](Program& p) { answer_file(p, "requirements.txt", ""); },
         [](Program& p) { packages::export_requirements(p.context, p.prompter); },
         [](Program&) {
             // Export neither locks nor reloads: two sentences and nothing else.
             return Events{"pane 0: [Pip] 正在导出 requirements ...",
                           "pane 0: [Pip] 导出 requirements 完成 OK ..."};
         }},
        {"failed export",
         [](Program& p) {
             // The target file is left unwritten, and pip is removed, so the export's pip call
             // fails.
             answer_file(p, "requirements.txt", "");
             remove_pip(p);
         },
         [](Program& p) { packages::export_requirements(p.context, p.prompter); },
         [](Program&) {
             return Events{"pane 0: [Pip] 正在导出 requirements ...",
                           "pane 0: [失败] [Pip] 导出 requirements 失败 ...",
                           "failure [Pip] 导出 requirements 失败, pip 的输出如下:"};
         }},
        {"import",
         [](Program& p) {
             answer_file(p, "in.txt", "vxdemo==1.0\n");
             p.prompter.confirm_answers.push_back(true);
         },
         [](Program& p) { packages::import_requirements(p.context, p.prompter); },
         [](Program&) {
             // The lock comes first, before any sentence, and the sequence ends with a reload with
             // no outcome in front.
             return Events{"lock", "hide info panel", "pane 0: 分析 导入 [安装] requirements ...",
                           "pane 0: [pip] 正在导入 [安装] requirements ...",
                           "pane 0: [pip] 导入 [安装] requirements 完成 , 重新 加载 已安装包 ..."} +
                    reload_ok();
         }},
        {"failed import: pip's dry run refuses, nothing runs",
         [](Program& p) { answer_file(p, "in.txt", "vxbroken\n"); },
         [](Program& p) { packages::import_requirements(p.context, p.prompter); },
         [](Program&) {
             // The dry run fails, so no confirmation is consumed (none is queued) and no reload
             // follows: it goes straight to unlock.
             return Events{"lock", "hide info panel", "pane 0: 分析 导入 [安装] requirements ...",
                           "pane 0: [失败] 分析 导入 [安装] requirements 失败 ...", "unlock"};
         }},
        {"batch uninstall",
         [](Program& p) {
             // vxdemo is installed first so the listed name is present to uninstall. No
             // confirmation is queued, and none is expected, since nothing else depends on vxdemo.
             ASSERT_TRUE(p.py->pip({"install", "vxdemo"}).ok());
             answer_file(p, "out.txt", "vxdemo\n");
         },
         [](Program& p) { packages::batch_uninstall(p.context, p.prompter); },
         [](Program&) {
             return Events{"lock", "hide info panel", "pane 0: 分析 批量 [卸载] requirements ...",
                           "pane 0: [Pip] 正在批量 [卸载] requirements ...",
                           "pane 0: [Pip] 批量 [卸载] requirements 完成 , 重新 加载 已安装包 ..."} +
                    reload_ok();
         }},
        {"batch uninstall of pip itself: the reload fails",
         [](Program& p) { answer_file(p, "out.txt", "pip\n"); },
         [](Program& p) { packages::batch_uninstall(p.context, p.prompter); },
         [](Program&) {
             // The uninstall's own sentences read as success. The failure comes only from the
             // reload, which still shows the packages before reporting.
             return Events{"lock",
                           "hide info panel",
                           "pane 0: 分析 批量 [卸载] requirements ...",
                           "pane 0: [Pip] 正在批量 [卸载] requirements ...",
                           "pane 0: [Pip] 批量 [卸载] requirements 完成 , 重新 加载 已安装包 ...",
                           "show packages",
                           "pane 0: [失败] 重新 加载 [已安装] 包 失败 ...",
                           "failure 重新 加载 [已安装] 包 失败, pip 的输出如下:",
                           "unlock"};
         }},
        {"mirror",
         [](Program& p) {
             // Slot 4 carries the mirror's name and address, and the 4 passed to select_mirror
             // picks it.
             write_file(p.config.path(), "[com]\nn4=清华源\ny4=" + index_->simple_url() + "\n");
         },
         [](Program& p) { packages::select_mirror(p.context, p.prompter, 4); },
         [](Program&) { return Events{"pane 2:pip [当前]清华源"}; }},
        {"failed mirror",
         [](Program& p) {
             // Pane 2 already names the new mirror before pip's config call fails, so the failure
             // sentence follows the change.
             write_file(p.config.path(), "[com]\nn4=清华源\ny4=" + index_->simple_url() + "\n");
             remove_pip(p);
         },
         [](Program& p) { packages::select_mirror(p.context, p.prompter, 4); },
         [](Program&) {
             return Events{"pane 2:pip [当前]清华源", "pane 0: [失败] 设置 Pip 源 清华源 失败 ...",
                           "failure 设置 Pip 源 清华源 失败, pip 的输出如下:"};
         }},
    };
    // SCOPED_TRACE adds the row's name to any failure, because all rows share one test.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IsolatedPipEnvironment pip_env(index_->pip_settings(row.pip_version_check));
        // The Program is built before prepare runs, so prepare may overwrite Config.ini or break
        // pip in the new environment.
        Program program("[com]\n");
        row.prepare(program);
        row.act(program);
        // expected is called after act, so it sees the state that the start-up filled in.
        EXPECT_EQ(program.view.events(), row.expected(program));
    }
}

// pip's log (PIP_LOG) gets every report it prints; each pip list starts
// with its column titles.
int pip_list_runs(const fs::path& log) {
    // Counts pip list reports in the log. A match is " Package " followed, after any spaces, by
    // "Version". Example: " Package    Version" gives one count.
    const std::string text = read_file(log);
    int runs = 0;
    for (std::size_t at = text.find(" Package "); at != std::string::npos;
         at = text.find(" Package ", at + 1)) {
        // at + 9 is the first character after the nine-character " Package ". The leading spaces
        // are skipped, then seven characters are compared with "Version".
        runs += text.compare(text.find_first_not_of(' ', at + 9), 7, "Version") == 0 ? 1 : 0;
    }
    return runs;
}

// Without a due upgrade the start-up runs pip list once. With one it runs a second time after the
// update, and the final list must match what pip itself lists.
TEST_F(StatusSentences, the_start_up_runs_pip_list_twice_only_around_the_core_upgrade) {
    for (const bool upgrade_due : {false, true}) {
        SCOPED_TRACE(upgrade_due ? "core upgrade due" : "no core upgrade");
        IsolatedPipEnvironment pip_env(index_->pip_settings(upgrade_due));
        Program program("[com]\n");
        const fs::path log = program.run.path() / "pip.log";
        // PIP_LOG is set only for this scope, so each round writes its own log in its own run
        // folder.
        ScopedEnv pip_log("PIP_LOG", log.string());
        program.start_up();
        EXPECT_EQ(program.view.pane_texts(core::StatusPane::message).back(),
                  " 加载 [已安装] 包 完成 OK ...");
        EXPECT_EQ(pip_list_runs(log), upgrade_due ? 2 : 1);
        EXPECT_EQ(program.state.installed_lines().size(), program.py->pip_list().size());
    }
}

// A lock given an empty list of places still lets the start-up finish as ready. The window is
// still shown third, after hiding the info panel and locking.
TEST_F(StatusSentences, no_place_for_the_single_instance_lock_still_starts) {
    IsolatedPipEnvironment pip_env(index_->pip_settings());
    Program program("[com]\n");
    platform::SingleInstanceLock nowhere(std::vector<std::string>{});
    EXPECT_EQ(core::on_main_window_created(program.context, nowhere), core::StartupOutcome::ready);
    const Events events = program.view.events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2], "show window");
}

}  // namespace
}  // namespace vx::test
