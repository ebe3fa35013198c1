// The chooser's additions to the controller: making a virtual environment on
// a worker, adding any interpreter by its file, taking an added one off the
// list, and the version and kind beside each row. GUI thread, except the venv
// run itself.
#include <QMetaObject>

#include <algorithm>

#include "chooser/added_interpreters.hpp"
#include "chooser/new_environment.hpp"
#include "platform/files.hpp"
#include "ui/main_controller.hpp"

namespace vx::ui {
namespace {

// Exact string match by a linear search, so two spellings of one path count as different entries.
bool is_added(const std::vector<std::string>& added, const std::string& path) {
    return std::find(added.begin(), added.end(), path) != added.end();
}

}  // namespace

void MainController::connect_chooser_extras() {
    connect(chooser_, &ChooserWindow::new_environment_requested, this, [this] {
        // With nothing selected, row 0 becomes the base interpreter. row_text returns an empty
        // string when even row 0 is missing.
        const int row = chooser_ ? chooser_->selected_row() : -1;
        on_new_environment_requested(chooser_->row_text(std::max(row, 0)));
    });
    connect(chooser_, &ChooserWindow::add_interpreter_requested, this,
            &MainController::on_add_interpreter_requested);
    connect(chooser_, &ChooserWindow::remove_requested, this,
            &MainController::on_remove_interpreter_requested);
    connect(chooser_, &ChooserWindow::cancel_creation_requested, this,
            [this] { environment_cancel_.raise(); });
}

void MainController::show_interpreter_facts() {
    // The rows are copied, so the loop's bounds do not follow later changes to chooser_rows_. The
    // loop stops once chooser_ is null, and chooser_ is checked again after each probe before a
    // row is written.
    const std::vector<std::string> rows = *chooser_rows_;
    const std::vector<std::string> added = chooser::read_added_interpreters(config_);
    for (std::size_t row = 0; row < rows.size() && chooser_; ++row) {
        const chooser::InterpreterFacts facts = chooser::probe_interpreter(runner_, rows[row]);
        if (chooser_) {
            chooser_->set_row_facts(int(row), chooser::version_column(facts),
                                    chooser::kind_text(facts.kind), is_added(added, rows[row]));
        }
    }
}

std::string MainController::active_interpreter() const {
    // As the runner does: the folder's python, else its python3.
    const std::string& folder = state_.py_dir;
    // py_dir is joined without a separator, so it must end in one. For example "/opt/env/bin/"
    // gives "/opt/env/bin/python", or ".../python3" when python is not an executable file.
    return platform::is_executable_file(folder + "python") ? folder + "python" : folder + "python3";
}

void MainController::offer_new_environment() {
    // Opens the chooser first; the question is asked only if a chooser exists afterwards.
    on_chooser_requested();
    if (chooser_) {
        on_new_environment_requested(active_interpreter());
    }
}

void MainController::on_new_environment_requested(const std::string& base_interpreter) {
    const auto answer =
        prompter_.ask_new_environment(chooser::environments_folder(), base_interpreter);
    // An empty answer means the user declined, and nothing changes.
    if (!answer) {
        return;
    }
    const chooser::EnvironmentPlace place = chooser::place_for(answer->parent, answer->name);
    // A non-empty refusal from place_for is shown, and no folder is made.
    if (!place.refusal.empty()) {
        prompter_.inform(place.refusal);
        return;
    }
    const std::string sentence = " [新建环境] 正在创建 " + place.folder + " ...";
    view_.set_status(core::StatusPane::message, sentence);
    if (chooser_) {
        chooser_->set_status(sentence);
        chooser_->set_busy(true);
    }
    // The cancel flag is cleared before the worker starts, so an earlier cancel cannot stop this
    // creation.
    environment_cancel_.clear();
    // The lambda copies base_interpreter and place. Its result is posted back with a queued call,
    // so finish_new_environment runs on this object's GUI thread and not on the worker.
    workers_.start([this, base_interpreter, place] {
        const chooser::CreationResult result =
            chooser::create_environment(runner_, base_interpreter, place, &environment_cancel_);
        QMetaObject::invokeMethod(
            this, [this, folder = place.folder, result] { finish_new_environment(folder, result); },
            Qt::QueuedConnection);
    });
}

void MainController::finish_new_environment(const std::string& folder,
                                            const chooser::CreationResult& result) {
    const bool created = result.created;
    const std::string& interpreter = result.interpreter;
    const std::string what = "[新建环境] 创建 " + folder;
    // The first true case wins: created gives the OK sentence, cancelled the [取消] one, and
    // anything else the [失败] one.
    const std::string sentence = created            ? " " + what + " 完成 OK ..."
                                 : result.cancelled ? " [取消] " + what + " 已取消 ..."
                                                    : " [失败] " + what + " 失败 ...";
    view_.set_status(core::StatusPane::message, sentence);
    if (created) {
        // Only a created environment is stored in the config, so it comes back as an added,
        // removable row.
        chooser::add_interpreter(config_, interpreter);
    }
    if (chooser_) {
        chooser_->set_status(sentence);
        chooser_->set_busy(false);
        // An interpreter already listed is not added twice. A new one goes to the end of both
        // chooser_rows_ and the list, so row indexes stay the same in both.
        if (created && std::find(chooser_rows_->begin(), chooser_rows_->end(), interpreter) ==
                           chooser_rows_->end()) {
            chooser_rows_->push_back(interpreter);
            const int row = int(chooser_rows_->size()) - 1;
            chooser_->add_row(interpreter);
            const chooser::InterpreterFacts facts =
                chooser::probe_interpreter(runner_, interpreter);
            if (chooser_) {
                chooser_->set_row_facts(row, chooser::version_column(facts),
                                        chooser::kind_text(facts.kind), true);
                chooser_->select_row(row);
            }
        }
    }
    // Only a real failure shows pip's output; a cancel shows just the status sentence.
    if (!created && !result.cancelled) {
        prompter_.show_failure(what + " 失败, 命令的输出如下:", result.output);
    }
}

void MainController::on_add_interpreter_requested() {
    core::FileDialogSettings settings;
    settings.title = "添加解释器";
    // The dialog starts in /usr/bin when that folder exists, else at the root.
    settings.initial_folder = platform::path_exists("/usr/bin") ? "/usr/bin" : "/";
    settings.initial_name.clear();
    settings.filter = "所有文件 (*)";
    const auto path = prompter_.choose_file(settings);
    if (!path || !chooser_) {
        return;
    }
    const chooser::InterpreterFacts facts = chooser::probe_interpreter(runner_, *path);
    // A refusal stops here, before the config is touched.
    if (const auto refusal = chooser::refusal_of_added(*path, facts)) {
        prompter_.inform(*refusal);
        return;
    }
    // The path is stored before the list check below, so a path that is already listed, or a
    // chooser closed meanwhile, still leaves it in the config.
    chooser::add_interpreter(config_, *path);
    if (!chooser_ ||
        std::find(chooser_rows_->begin(), chooser_rows_->end(), *path) != chooser_rows_->end()) {
        return;
    }
    chooser_rows_->push_back(*path);
    const int row = int(chooser_rows_->size()) - 1;
    chooser_->add_row(*path);
    chooser_->set_row_facts(row, chooser::version_column(facts), chooser::kind_text(facts.kind),
                            true);
    chooser_->select_row(row);
}

void MainController::on_remove_interpreter_requested(int row) {
    // Out-of-range rows, including the -1 of no selection, are ignored.
    if (row < 0 || std::size_t(row) >= chooser_rows_->size()) {
        return;
    }
    const std::string path = (*chooser_rows_)[std::size_t(row)];
    // Only interpreters the user made or added can be removed; rows found on the machine stay.
    if (!is_added(chooser::read_added_interpreters(config_), path)) {
        return;
    }
    chooser::remove_interpreter(config_, path);
    // The row leaves chooser_rows_ before the widget, keeping the two in the same order for later
    // indexes.
    chooser_rows_->erase(chooser_rows_->begin() + row);
    if (chooser_) {
        chooser_->remove_row(row);
    }
}

}  // namespace vx::ui
