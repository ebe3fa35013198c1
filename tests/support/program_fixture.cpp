/*
 * Drives the whole program inside a test. The constructor prepares the files and environment
 * variables the program will find, and start() builds the controller with its main window. The
 * query helpers then look widgets up by object name in that window, so they need start() first.
 * stop() shuts the controller down and waits for its workers; the destructor calls it too.
 */
#include "tests/support/program_fixture.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

#include "core/program_paths.hpp"
#include "ui/mask_widget.hpp"

namespace vx::test {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done() is checked before the deadline, so a condition already true returns at once. Between
    // checks, up to 20 ms of queued events let worker signals reach the window, and a 5 ms sleep
    // avoids spinning.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

ProgramFixture::ProgramFixture(ProgramOptions options) {
    // An installed run returns early: no Config.ini, pip environment or Py is made, so pip_env_
    // stays null and only members that check installed_ first may be used.
    if (!options.installed_run_dir.empty()) {
        installed_ = core::locate_program_paths(options.installed_run_dir);
        return;
    }
    runtime_env_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime_dir_.str());
    // The window asks pip in the background which packages have newer
    // releases. A test without an index of its own points pip at a port of
    // 127.0.0.1 where nothing listens, so that pip fails at once instead of
    // looking for a mirror of Config.ini outside this machine.
    if (options.pip.index_url.empty()) {
        options.pip.index_url = "http://127.0.0.1:9/simple/";
    }
    // Built before py_ because user_data_dir reads pip_env_'s data folder; options is a copy, so
    // the default index URL never reaches the caller.
    pip_env_ = std::make_unique<IsolatedPipEnvironment>(options.pip);
    write_file(run_dir_.path() / "Config.ini", options.config);
    per_user_ = options.per_user;
    if (options.with_py) {
        py_ = std::make_unique<PythonEnv>((per_user_ ? user_data_dir() : run_dir_.path()) / "Py");
    }
}

std::filesystem::path ProgramFixture::config_path() const {
    if (installed_) {
        return installed_->config_path;
    }
    return per_user_ ? pip_env_->config_home() / "verdanex" / "Config.ini"
                     : run_dir_.path() / "Config.ini";
}

std::filesystem::path ProgramFixture::user_data_dir() const {
    if (installed_) {
        return installed_->data_dir;
    }
    return pip_env_->data_home() / "verdanex";
}

ProgramFixture::~ProgramFixture() {
    stop();
}

core::StartupOutcome ProgramFixture::start() {
    controller_ = std::make_unique<ui::MainController>(
        installed_
            ? *installed_
            : core::ProgramPaths{run_dir_.str(), config_path().string(),
                                 per_user_ ? user_data_dir().string() : run_dir_.str(), per_user_},
        prompter_);
    return controller_->start();
}

bool ProgramFixture::unlocked() {
    auto* mask = find<ui::MaskWidget>("遮罩");
    // True only when the mask widget exists and no longer blocks and the widget named "n" is
    // enabled; a missing widget counts as locked.
    return mask && !mask->blocking() && enabled("n");
}

bool ProgramFixture::wait_until_unlocked(std::chrono::milliseconds timeout) {
    return wait_until([this] { return unlocked(); }, timeout);
}

std::string ProgramFixture::text_of(const char* name) {
    QObject* object = window().findChild<QObject*>(QString::fromUtf8(name));
    // Types are tried in this order, with a plainText property as the last resort; a missing
    // object and an empty text both give an empty string.
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return edit->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return combo->currentText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text().toStdString();
    if (object && object->property("plainText").isValid()) {
        return object->property("plainText").toString().toStdString();
    }
    return {};
}

void ProgramFixture::set_text(const char* name, const std::string& text) {
    QObject* object = window().findChild<QObject*>(QString::fromUtf8(name));
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        edit->setText(QString::fromStdString(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
        combo->setEditText(QString::fromStdString(text));
    } else {
        // A nonfatal gtest failure: the test goes on with the text unchanged.
        ADD_FAILURE() << "no edit box named " << name;
    }
}

std::string ProgramFixture::status(int pane) {
    // Pane 2 reads the label named "pane2"; a hidden or missing label reads as empty.
    auto* label = find<QLabel>(("pane" + std::to_string(pane)).c_str());
    return label && !label->isHidden() ? label->text().toStdString() : std::string();
}

std::vector<std::string> ProgramFixture::listed_names() {
    std::vector<std::string> names;
    auto* list = find<QTreeWidget>("列表框");
    for (int row = 0; list && row < list->topLevelItemCount(); ++row) {
        names.push_back(list->topLevelItem(row)->text(0).toStdString());
    }
    return names;
}

bool ProgramFixture::listed(const std::string& name) {
    const auto names = listed_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ProgramFixture::visible(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget && !widget->isHidden();
}

bool ProgramFixture::enabled(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget && widget->isEnabled();
}

void ProgramFixture::stop() {
    // Resetting controller_ makes a second call do nothing, so stop followed by the destructor
    // shuts down once; workers get up to 30 seconds first.
    if (controller_) {
        controller_->shut_down();
        controller_->wait_for_workers(std::chrono::seconds(30));
        controller_.reset();
    }
}

}  // namespace vx::test
