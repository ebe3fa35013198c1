#pragma once
// The program's dialogs as Qt shows them: application-modal message boxes
// titled "温馨提示" and the requirements file dialog.
#include <memory>

#include "core/prompter.hpp"

class QMessageBox;
class QWidget;

namespace vx::ui {

class QtPrompter : public core::Prompter {
public:
    bool confirm(const std::string& message) override;
    void inform(const std::string& message) override;
    void show_failure(const std::string& message, const std::string& detail) override;
    std::optional<std::string> choose_file(const core::FileDialogSettings& settings) override;

    // The box confirm() shows, not yet shown (the screenshots draw it).
    static std::unique_ptr<QMessageBox> confirmation_box(const std::string& message);
    std::optional<core::NewEnvironmentAnswer> ask_new_environment(
        const std::string& default_parent, const std::string& base_interpreter) override;
};

}  // namespace vx::ui
