// Operations stopped by the user: the live output shows pip's lines while pip
// runs, "取消" (or Esc) ends pip and everything it started, the window says
// the operation was cancelled, reloads and unlocks, and the next operation
// works. A cancelled export keeps the old file; the last output stays
// available from the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

#include "tests/faults/fault_checks.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"
#include "ui/command_output_panel.hpp"
#include "ui/last_output_window.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Big enough that pip reports its size and its download takes minutes at
// the slow pace.
constexpr std::size_t slow_wheel_bytes = 300 * 1024;

class CancelGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        adopt_orphans();
        index_ = new PackageIndex();
        WheelSpec slow;
        slow.name = "vxslow";
        slow.version = "1.0";
        slow.summary = "A package whose download takes its time";
        slow.license = "MIT";
        slow.padding_bytes = slow_wheel_bytes;
        index_->add_wheel(slow);
    }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }

    void SetUp() override {
        index_->set_faults({});
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .config = "[com]\ninfo_host=" + index_->host() + "\n", .pip = index_->pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }
    void TearDown() override { index_->set_faults({}); }

    static IndexFaults slow_downloads() {
        return {.slow_project = "vxslow", .slow_seconds_per_kib = 0.5};
    }

    ProgramFixture& program() { return *program_; }

    std::string live_output() {
        return program().find<QPlainTextEdit>("输出内容")->toPlainText().toStdString();
    }

    // Installs vxslow and waits until pip says it downloads it (in the window).
    // pip's dry run before the confirmation downloads at full speed; the
    // install after it trickles, pip's cache of the dry run's download gone.
    void start_slow_install() {
        index_->set_faults({});
        ASSERT_TRUE(search(program(), "vxslow"));
        program().prompter().on_confirm = [this] {
            ASSERT_TRUE(program().py()->pip({"cache", "purge"}).ok());
            index_->set_faults(slow_downloads());
        };
        confirm_and_press(program(), "安装");
        ASSERT_TRUE(wait_until([&] {
            return program().visible("输出") && program().text_of("输出标题") == "安装 vxslow 包" &&
                   live_output().find("vxslow-1.0-py3-none-any.whl") != std::string::npos;
        })) << "pip's lines never showed: "
            << live_output();
    }

    bool reloaded_after_cancel(const std::string& what) {
        const std::string status = program().status(0);
        return status.starts_with(" [取消] " + what + " 已取消") &&
               status.ends_with(" , 重新 加载 [已安装] 包 完成 OK ...") && program().unlocked() &&
               !program().visible("输出");
    }

    void open_last_output() {
        ASSERT_TRUE(choose(program(), "查看上次输出"));
        ASSERT_TRUE(wait_until([&] {
            auto* window = program().window().last_output_window();
            return window != nullptr && window->isVisible();
        }));
    }

    std::string last_output_shown() {
        return program()
            .window()
            .last_output_window()
            ->findChild<QPlainTextEdit*>("上次输出内容")
            ->toPlainText()
            .toStdString();
    }

    static constexpr const char* pip_words = "-m pip install vxslow==1.0";
    static PackageIndex* index_;
    std::unique_ptr<ProgramFixture> program_;
};

PackageIndex* CancelGui::index_ = nullptr;

TEST_F(CancelGui, cancel_mid_download_ends_pip_reloads_and_the_next_install_works) {
    enum class Way { click, escape };
    const struct Row {
        const char* name;
        Way way;
    } rows[] = {{"the 取消 button clicked", Way::click}, {"Esc pressed", Way::escape}};

    for (const Row& row : rows) {
        const ChildWatch watch;
        start_slow_install();

        // While pip still runs: its lines, the file it fetches, the busy bar,
        // the elapsed time, and the cancel control on top of the mask.
        ASSERT_TRUE(find_descendant(getpid(), {pip_words})) << row.name << "\n" << live_output();
        EXPECT_NE(live_output().find("Collecting vxslow"), std::string::npos) << live_output();
        EXPECT_TRUE(wait_until([&] {
            return program().text_of("下载").find("正在下载: vxslow-1.0-py3-none-any.whl (") !=
                   std::string::npos;
        })) << program().text_of("下载");
        EXPECT_TRUE(program().visible("忙"));
        EXPECT_EQ(program().find<QProgressBar>("忙")->maximum(), 0) << "pip tells no progress";
        EXPECT_TRUE(program().text_of("用时").starts_with("已用时 0:"))
            << program().text_of("用时");
        EXPECT_EQ(program().text_of("输出标题"), "安装 vxslow 包");
        auto* cancel = program().find<QPushButton>("取消");
        ASSERT_TRUE(cancel->isEnabled());
        EXPECT_EQ(cancel->accessibleName().toStdString(), "取消");
        const QPoint centre = cancel->mapTo(&program().window(), cancel->rect().center());
        EXPECT_EQ(program().window().childAt(centre), cancel) << "the mask covers the control";

        if (row.way == Way::click) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            // Where the keyboard is in the main window: the panel put it on 取消.
            QWidget* focused = program().window().focusWidget();
            EXPECT_EQ(focused, cancel);
            QTest::keyClick(focused != nullptr ? focused : &program().window(), Qt::Key_Escape);
        }
        ASSERT_TRUE(wait_until([&] { return reloaded_after_cancel("安装 vxslow 包"); }))
            << row.name << ": " << program().status(0);

        EXPECT_TRUE(watch.wait_until_clean()) << row.name << "\n" << watch.describe();
        EXPECT_FALSE(program().py()->installed_version("vxslow")) << row.name;
        const auto names = program().listed_names();
        EXPECT_EQ(std::find(names.begin(), names.end(), "vxslow"), names.end()) << row.name;
        EXPECT_NE(std::find(names.begin(), names.end(), "pip"), names.end()) << row.name;
        EXPECT_TRUE(program().prompter().failures.empty()) << "a cancel is no failure";

        open_last_output();
        const std::string last = last_output_shown();
        EXPECT_NE(last.find("$ python -m pip install 'vxslow==1.0'"), std::string::npos) << last;
        EXPECT_NE(last.find("Downloading"), std::string::npos) << last;
        program().window().last_output_window()->close();
    }

    // The next install goes through, at full speed.
    index_->set_faults({});
    ASSERT_TRUE(search(program(), "vxslow"));
    confirm_and_press(program(), "安装");
    ASSERT_TRUE(wait_for_reload(program())) << program().status(0);
    EXPECT_EQ(program().py()->installed_version("vxslow"), "1.0");
}

TEST_F(CancelGui, a_dry_run_that_downloads_slowly_can_be_cancelled_before_anything_is_asked) {
    // An index without metadata files makes pip's dry run download the wheel.
    index_->set_faults(slow_downloads());
    ASSERT_TRUE(search(program(), "vxslow"));
    const ChildWatch watch;
    program().find<QPushButton>("安装")->click();
    ASSERT_TRUE(wait_until([&] {
        return program().visible("输出") &&
               program().text_of("输出标题") == "分析 安装 vxslow 包" &&
               find_descendant(getpid(), {"--dry-run"});
    })) << program().status(0);
    program().find<QPushButton>("取消")->click();
    ASSERT_TRUE(wait_until([&] { return program().unlocked() && !program().visible("输出"); }));
    EXPECT_EQ(program().status(0), " [取消] 分析 安装 vxslow 包 已取消 ...");
    EXPECT_TRUE(program().prompter().confirmations.empty()) << "nothing is asked after a cancel";
    EXPECT_TRUE(program().prompter().failures.empty()) << "a cancel is no failure";
    EXPECT_TRUE(watch.wait_until_clean()) << watch.describe();
    EXPECT_FALSE(program().py()->installed_version("vxslow"));
}

TEST_F(CancelGui, a_failure_points_to_the_whole_output_which_can_be_copied) {
    // pip's dry run finds the missing dependency before anything is installed.
    ASSERT_TRUE(search(program(), "vxbroken"));
    program().find<QPushButton>("安装")->click();
    ASSERT_TRUE(wait_until([&] {
        return program().prompter().failures.size() == 1 && program().unlocked();
    })) << program().status(0);
    EXPECT_EQ(program().status(0), " [失败] 分析 安装 vxbroken 包 失败 ...");

    open_last_output();
    const std::string shown = last_output_shown();
    EXPECT_TRUE(
        shown.starts_with("$ python -m pip install --dry-run --quiet --report - 'vxbroken==1.0'\n"))
        << shown;
    EXPECT_NE(shown.find("vxmissing"), std::string::npos) << "pip's error is there: " << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no escape codes";
    program().window().last_output_window()->findChild<QPushButton*>("复制全部")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shown);
}

TEST_F(CancelGui, a_cancelled_export_keeps_the_old_file) {
    // pip freeze that takes ten minutes: only a cancel ends it in time.
    const fs::path slow_freeze = program().py()->site_packages() / "zz_slow_freeze.pth";
    write_file(slow_freeze, "import sys, time; 'freeze' in sys.argv and time.sleep(600)\n");
    const fs::path target = program().run_dir().path() / "requirements.txt";
    write_file(target, "old-package==1.0\n");
    program().prompter().file_answers.push_back(target.string());

    const ChildWatch watch;
    bool clicked = false;
    // The export runs on the GUI thread; the click arrives while it waits.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* cancel = program().find<QPushButton>("取消");
        if (!clicked && program().visible("输出") && cancel->isEnabled() &&
            find_descendant(getpid(), {"-m pip freeze"})) {
            clicked = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    clicker.start(50);
    ASSERT_TRUE(choose(program(), "导 出"));
    clicker.stop();
    fs::remove(slow_freeze);

    ASSERT_TRUE(clicked);
    EXPECT_EQ(program().status(0), " [取消] [Pip] 导出 requirements 已取消 ...");
    EXPECT_EQ(read_file(target), "old-package==1.0\n");
    for (const auto& entry_in_folder : fs::directory_iterator(program().run_dir().path())) {
        EXPECT_EQ(entry_in_folder.path().filename().string().find("requirements.txt."),
                  std::string::npos)
            << "temporary file left: " << entry_in_folder.path();
    }
    EXPECT_TRUE(watch.wait_until_clean()) << watch.describe();
    EXPECT_TRUE(program().prompter().failures.empty());
    EXPECT_FALSE(program().visible("输出"));
}

}  // namespace
}  // namespace vx::test
