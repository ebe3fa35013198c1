/*
 * Implements the prompter with Qt dialogs. Each dialog is built on the stack or held by a
 * unique_ptr, made application-modal and run with exec(), so every method blocks until the user
 * closes it and returns the answer directly. Child widgets are parented to their dialog and
 * destroyed with it. Buttons carry fixed Chinese captions; the file and folder pickers are Qt's
 * own dialogs.
 */
#include "ui/qt_prompter.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/qt_text.hpp"

namespace vx::ui {
namespace {
using text::qt;
using text::utf8;

// Shared title of the message boxes and the failure dialog.
const QString title = QString::fromUtf8("温馨提示");

}  // namespace

// Cancel has RejectRole, so Esc presses it; OK is the default button, so Enter presses it.
std::unique_ptr<QMessageBox> QtPrompter::confirmation_box(const std::string& message) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, qt(message));
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = box->addButton(QString::fromUtf8("确认"), QMessageBox::AcceptRole);
    box->addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    return box;
}

bool QtPrompter::confirm(const std::string& message) {
    const auto box = confirmation_box(message);
    box->exec();
    // True only when OK was clicked; Cancel, Esc or closing the box gives false.
    return box->clickedButton() == box->defaultButton();
}

void QtPrompter::inform(const std::string& message) {
    QMessageBox box(QMessageBox::Information, title, qt(message));
    box.setWindowModality(Qt::ApplicationModal);
    box.addButton(QString::fromUtf8("确认"), QMessageBox::AcceptRole);
    box.exec();
}

// pip's output is the part that tells what went wrong: it is shown at once,
// in a box the user can scroll, select and copy from.
void QtPrompter::show_failure(const std::string& message, const std::string& detail) {
    // Every widget below is a child of box and is deleted with it when the method returns.
    QDialog box;
    box.setObjectName("失败");
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&box);

    auto* headline = new QLabel(qt(message), &box);
    headline->setObjectName("失败说明");
    headline->setWordWrap(true);
    headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headline->setAccessibleName(headline->text());
    layout->addWidget(headline);

    auto* output = new QPlainTextEdit(qt(detail), &box);
    output->setObjectName("pip输出");
    output->setReadOnly(true);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // No wrapping and a fixed-width font keep pip's lines and columns as printed; long lines
    // scroll sideways.
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output->setAccessibleName("pip 的输出");
    output->setMinimumSize(560, 240);
    layout->addWidget(output);

    auto* later =
        new QLabel(QString::fromUtf8("完整输出可在菜单 \"查看上次输出\" 中查看和复制。"), &box);
    later->setObjectName("上次输出提示");
    later->setAccessibleName(later->text());
    layout->addWidget(later);

    // The single OK button accepts, and Esc rejects through QDialog's default handling; the result
    // is ignored either way.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // The user reads and copies first; Enter or Esc closes.
    output->setFocus();
    box.exec();
}

std::optional<std::string> QtPrompter::choose_file(const core::FileDialogSettings& settings) {
    // Has no parent: it opens on its own, and its modality blocks all the program's windows.
    QFileDialog dialog(nullptr, qt(settings.title), qt(settings.initial_folder),
                       qt(settings.filter));
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool saving = settings.kind == core::FileDialogSettings::Kind::save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open: the file must exist. Save: overwriting asks first (Qt's default).
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an extension still ends up a *.txt file, which the
    // import dialog's filter shows.
    if (saving) {
        // Example: typing reqs saves reqs.txt, while a name that already has an extension is kept
        // as typed.
        dialog.setDefaultSuffix("txt");
    }
    if (!settings.initial_name.empty()) {
        dialog.selectFile(qt(settings.initial_name));
    }
    // Cancel, or an accepted dialog with no file, gives nullopt; otherwise the first selected path
    // is returned as UTF-8.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toUtf8().toStdString();
}

std::optional<core::NewEnvironmentAnswer> QtPrompter::ask_new_environment(
    const std::string& default_parent, const std::string& base_interpreter) {
    QDialog dialog;
    dialog.setObjectName("新建环境对话框");
    dialog.setWindowTitle(QString::fromUtf8("新建环境"));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* form = new QFormLayout(&dialog);
    auto* base = new QLabel(qt(base_interpreter), &dialog);
    base->setAccessibleName(qt(base_interpreter));
    base->setAccessibleDescription(QString::fromUtf8("基础解释器"));
    form->addRow(QString::fromUtf8("基础解释器:"), base);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("环境名称");
    name->setAccessibleName(QString::fromUtf8("环境名称"));
    form->addRow(QString::fromUtf8("名称(&N):"), name);
    auto* place_row = new QHBoxLayout();
    auto* parent = new QLineEdit(qt(default_parent), &dialog);
    parent->setObjectName("环境位置");
    parent->setAccessibleName(QString::fromUtf8("环境位置"));
    auto* browse = new QPushButton(QString::fromUtf8("浏览(&B)..."), &dialog);
    place_row->addWidget(parent);
    place_row->addWidget(browse);
    form->addRow(QString::fromUtf8("位置(&L):"), place_row);
    // The by-reference captures hold because the dialog, and with it this connection, lives only
    // while this method runs. An empty result means the folder picker was cancelled, so the typed
    // location stays.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString folder = QFileDialog::getExistingDirectory(
            &dialog, QString::fromUtf8("选择新环境所在的文件夹"), parent->text());
        if (!folder.isEmpty()) {
            parent->setText(folder);
        }
    });
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromUtf8("确认"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    name->setFocus();
    // The name and location are returned as typed, without checks; an empty name is passed on to
    // the caller.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return core::NewEnvironmentAnswer{utf8(parent->text()), utf8(name->text())};
}

}  // namespace vx::ui
