// The real dialogs, offscreen, once for each kind: the "温馨提示" boxes with
// their buttons, the failure box with pip's words, and the requirements file
// dialog for opening (the file must exist) and saving (overwriting asks).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "tests/support/temp_dir.hpp"
#include "ui/qt_prompter.hpp"

namespace vx::test {
namespace {

// Once a modal dialog of type Dialog is up, runs act on it (from the dialog's
// own event loop).
template <typename Dialog>
void when_shown(std::function<void(Dialog*)> act) {
    // Parented to qApp and polled every 10 ms; the timer deletes itself after acting once.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // qobject_cast passes over modal widgets of other types, and polling goes on. This lets a
        // watcher for a QMessageBox wait while a file dialog is the active modal widget.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start(10);
}

// The button captions in the box's own order, used to check both the texts and their count.
QStringList button_texts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) {
        texts << button->text();
    }
    return texts;
}

// Finds a button by its caption, or returns nullptr when no caption matches.
QAbstractButton* button_named(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(QtPrompterGui, confirm_is_a_warm_reminder_with_confirm_and_cancel) {
    ui::QtPrompter prompter;
    // Both answers are tried on the same prompter: 确认 must give true and 取消 must give false.
    for (const bool answer : {true, false}) {
        QString title;
        QString text;
        QStringList buttons;
        // Starts as NonModal, so the modality check fails if the callback never ran.
        Qt::WindowModality modality = Qt::NonModal;
        when_shown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            buttons = button_texts(box);
            modality = box->windowModality();
            button_named(box, answer ? "确认" : "取消")->click();
        });
        EXPECT_EQ(prompter.confirm("确认卸载吗?  删除 vxdemo 版本: 1.0"), answer);
        EXPECT_EQ(title, "温馨提示");
        EXPECT_EQ(text, "确认卸载吗?  删除 vxdemo 版本: 1.0");
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_TRUE(buttons.contains("确认") && buttons.contains("取消"))
            << buttons.join(",").toStdString();
        // The box must be modal to the whole application, not only to one window.
        EXPECT_EQ(modality, Qt::ApplicationModal);
    }
}

TEST(QtPrompterGui, inform_and_failure_boxes_show_their_words) {
    ui::QtPrompter prompter;
    QString title;
    QStringList buttons;
    when_shown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        buttons = button_texts(box);
        // The box's first button is clicked whatever its text, so the call always returns; the
        // caption is checked afterwards.
        box->buttons().front()->click();
    });
    prompter.inform("选择成功, 请重新打开软件");
    EXPECT_EQ(title, "温馨提示");
    EXPECT_EQ(buttons, QStringList{"确认"});

    // The failure box shows pip's output at once, beside its sentence.
    QString text;
    QString detail;
    // Matching on QDialog accepts any dialog; the named children 失败说明 and pip输出 identify the
    // failure box.
    when_shown<QDialog>([&](QDialog* box) {
        title = box->windowTitle();
        text = box->findChild<QLabel*>("失败说明")->text();
        detail = box->findChild<QPlainTextEdit*>("pip输出")->toPlainText();
        box->accept();
    });
    prompter.show_failure("安装 vxbroken 包 失败, pip 的输出如下:",
                          "ERROR: No matching distribution");
    EXPECT_EQ(title, "温馨提示");
    EXPECT_EQ(text, "安装 vxbroken 包 失败, pip 的输出如下:");
    EXPECT_EQ(detail, "ERROR: No matching distribution");
}

// Types a name into the dialog's file name box and presses Enter, as a user would.
void type_name_and_enter(QFileDialog* dialog, const QString& name) {
    auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name_box, nullptr);
    name_box->setText(name);
    // Return activates the dialog's default button, so the dialog accepts the name the way a
    // user's Enter would.
    QTest::keyClick(name_box, Qt::Key_Return);
}

TEST(QtPrompterGui, the_open_dialog_wants_an_existing_text_file) {
    TempDir folder("vx-dialog");
    write_file(folder.path() / "in.txt", "vxdemo\n");
    ui::QtPrompter prompter;
    core::FileDialogSettings settings;
    settings.kind = core::FileDialogSettings::Kind::open;
    settings.title = "导入 requirements";
    settings.initial_folder = folder.str();
    QString title;
    QStringList filters;
    // These start as the opposite of the expected values, so every check fails if the callback
    // never ran.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
    QString directory;
    when_shown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        accept = dialog->acceptMode();
        directory = dialog->directory().absolutePath();
        type_name_and_enter(dialog, "in.txt");
    });
    // The result is the folder plus the typed name. In ExistingFile mode, only a name that exists
    // on disk would be accepted.
    EXPECT_EQ(prompter.choose_file(settings), (folder.path() / "in.txt").string());
    EXPECT_EQ(title, "导入 requirements");
    EXPECT_EQ(filters, QStringList{"文本文档(*.txt)"});
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(accept, QFileDialog::AcceptOpen);
    EXPECT_EQ(directory.toStdString(), folder.str());

    // Cancelled: no file.
    when_shown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected dialog yields no value at all, not an empty path.
    EXPECT_EQ(prompter.choose_file(settings), std::nullopt);
}

TEST(QtPrompterGui, the_save_dialog_asks_before_overwriting) {
    TempDir folder("vx-dialog");
    // The target already exists, so typing its name brings up the overwrite question.
    write_file(folder.path() / "requirements.txt", "keep==1.0\n");
    ui::QtPrompter prompter;
    core::FileDialogSettings settings;
    settings.kind = core::FileDialogSettings::Kind::save;
    settings.title = "导出 requirements";
    settings.initial_folder = folder.str();
    // Refusing and then accepting the overwrite; the question must be asked in both runs.
    for (const bool overwrite : {false, true}) {
        bool asked = false;
        when_shown<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->windowTitle(), "导出 requirements");
            EXPECT_EQ(dialog->nameFilters(), QStringList{"文本文档(*.txt)"});
            // The file exists: Enter brings up the overwrite question first.
            when_shown<QMessageBox>([&, dialog](QMessageBox* box) {
                asked = true;
                box->button(overwrite ? QMessageBox::Yes : QMessageBox::No)->click();
                // After No, the file dialog stays open. It is rejected on a zero-delay timer, so
                // the message box finishes first and the reject runs from the file dialog's own
                // loop.
                if (!overwrite) {
                    // Still in the file dialog: the user gives up.
                    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
                }
            });
            // Enter comes last, after the nested watcher is in place.
            type_name_and_enter(dialog, "requirements.txt");
        });
        const auto chosen = prompter.choose_file(settings);
        EXPECT_TRUE(asked) << overwrite;
        // Accepting the overwrite returns the existing file's full path; refusing and then
        // cancelling returns nothing.
        if (overwrite) {
            EXPECT_EQ(chosen, (folder.path() / "requirements.txt").string());
        } else {
            EXPECT_EQ(chosen, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace vx::test
