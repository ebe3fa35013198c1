#pragma once
// The whole program in a test: a run folder with its Config.ini (and, when
// asked, a real Py environment), the user's folders isolated, the controller
// with its real main window, and the dialogs answered by a FakePrompter.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_prompter.hpp"
#include "tests/support/python_env.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/main_controller.hpp"

namespace vx::test {

// Processes window events until done() holds or the timeout passes.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

struct ProgramOptions {
    bool with_py = true;             // make run_dir/Py a real virtual environment
    std::string config = "[com]\n";  // the Config.ini the run folder starts with
    PipSettings pip;                 // the environment pip runs in (no index_url: 127.0.0.1:9)
    // Run as an installed copy whose folder the user cannot write: Config.ini
    // and Py are the user's own under the (isolated) XDG folders, and the
    // Config.ini above is the one shipped beside the executable. with_py then
    // makes the user's Py.
    bool per_user = false;
    // Drive the copy installed in this folder as the user running the test,
    // with that user's own home and files (no isolation, no run folder of the
    // test's own): where locate_program_paths puts them.
    std::string installed_run_dir;
};

class ProgramFixture {
public:
    explicit ProgramFixture(ProgramOptions options = {});
    ~ProgramFixture();

    // Makes the controller (and its window) and runs the start-up.
    core::StartupOutcome start();
    // Waits until the start-up's environment check has unlocked the window.
    bool wait_until_unlocked(std::chrono::milliseconds timeout = std::chrono::seconds(120));
    bool unlocked();

    ui::MainController& controller() { return *controller_; }
    ui::MainWindow& window() { return controller_->window(); }
    FakePrompter& prompter() { return prompter_; }
    const TempDir& run_dir() const { return run_dir_; }
    std::string run_dir_str() const { return run_dir_.str(); }
    // The Config.ini the program uses (the user's own when per_user).
    std::filesystem::path config_path() const;
    // Where per_user keeps Py: $XDG_DATA_HOME/verdanex.
    std::filesystem::path user_data_dir() const;
    PythonEnv* py() { return py_.get(); }
    IsolatedPipEnvironment& pip_environment() { return *pip_env_; }

    template <typename Widget>
    Widget* find(const char* name) {
        return window().findChild<Widget*>(QString::fromUtf8(name));
    }
    std::string text_of(const char* name);  // a line edit's, combo box's, label's or button's text
    // Writes an edit box's text as a user's typing would leave it (a line
    // edit, or the edit part of an editable combo box such as var).
    void set_text(const char* name, const std::string& text);
    std::string status(int pane);
    std::vector<std::string> listed_names();
    bool listed(const std::string& name);  // the list shows a row of that name
    bool visible(const char* name);
    bool enabled(const char* name);

    // Ends the controller as the window's close would.
    void stop();

private:
    bool per_user_ = false;
    std::optional<core::ProgramPaths> installed_;
    TempDir run_dir_{"vx-run"};
    TempDir runtime_dir_{"vx-runtime"};
    std::unique_ptr<ScopedEnv> runtime_env_;
    std::unique_ptr<IsolatedPipEnvironment> pip_env_;
    std::unique_ptr<PythonEnv> py_;
    FakePrompter prompter_;
    std::unique_ptr<ui::MainController> controller_;
};

}  // namespace vx::test
