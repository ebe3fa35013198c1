// The program's dialogs on the real widgets: Qt's standard parts in Chinese,
// the export dialog's default extension, and the failure box with pip's
// output shown at once, scrollable and copyable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

#include "tests/support/temp_dir.hpp"
#include "ui/qt_prompter.hpp"
#include "ui/qt_translations.hpp"

namespace vx::test {
namespace {

// Runs act on the next modal dialog once it is shown.
void when_a_dialog_opens(std::function<void(QWidget&)> act) {
    // The timer has no parent and polls every 20 ms. It stops and deletes itself once it has
    // acted, so act runs at most once.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        // Polling is needed because the dialog's exec blocks the caller; these timeouts are
        // delivered inside the dialog's own event loop.
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

TEST(DialogsGui, qt_translations_make_the_standard_parts_chinese) {
    // The result is asserted, because the remaining checks only make sense once the translations
    // are loaded.
    ASSERT_TRUE(ui::install_qt_translations(*qApp));
    QMessageBox box(QMessageBox::Warning, "温馨提示", "x", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    // Detailed text adds another button, so its caption is checked as well.
    box.setDetailedText("detail");
    for (QAbstractButton* button : box.buttons()) {
        EXPECT_FALSE(button->text().contains("Details")) << button->text().toStdString();
    }

    QFileDialog dialog(nullptr, "导出 requirements");
    // Qt's own dialog is forced so that its child widgets, such as lookInLabel, exist and can be
    // inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* look_in = dialog.findChild<QWidget*>("lookInLabel");
    ASSERT_NE(look_in, nullptr);
    EXPECT_FALSE(look_in->property("text").toString().contains("Look in"));
}

TEST(DialogsGui, export_adds_txt_to_a_name_without_an_extension) {
    struct Row {
        const char* name;
        const char* typed;
        const char* expected;
    };
    // Only a name without an extension gets .txt appended; any extension already present, txt or
    // another, is kept.
    const Row rows[] = {{"no extension", "mine", "mine.txt"},
                        {"its own extension", "mine.req", "mine.req"},
                        {"already txt", "mine.txt", "mine.txt"}};
    for (const Row& row : rows) {
        // Each row gets its own folder, prompter and watcher, since a watcher acts on one dialog
        // only.
        TempDir folder("vx-export");
        ui::QtPrompter prompter;
        when_a_dialog_opens([&](QWidget& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(row.typed);
            // accept is called by name through the meta-object system, so the dialog runs its own
            // accept handling on the typed name.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        core::FileDialogSettings settings;
        settings.kind = core::FileDialogSettings::Kind::save;
        settings.title = "导出 requirements";
        settings.initial_folder = folder.str();
        settings.initial_name = "requirements.txt";
        const auto chosen = prompter.choose_file(settings);
        ASSERT_TRUE(chosen.has_value()) << row.name;
        // The result is the folder, a '/', and the adjusted name: typing mine gives
        // <folder>/mine.txt.
        EXPECT_EQ(*chosen, folder.str() + "/" + row.expected) << row.name;
    }
}

TEST(DialogsGui, the_failure_box_shows_pips_output_at_once_to_scroll_and_copy) {
    std::string output;
    // Eighty lines are more than the box can show at once, so its scroll bar must appear.
    for (int line = 1; line <= 80; ++line) {
        output += (line > 1 ? "\n" : "") + ("ERROR: line " + std::to_string(line) + " of pip");
    }
    ui::QtPrompter prompter;
    bool checked = false;
    when_a_dialog_opens([&](QWidget& dialog) {
        auto* text = dialog.findChild<QPlainTextEdit*>("pip输出");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->toPlainText().toStdString(), output);
        EXPECT_TRUE(text->verticalScrollBar()->isVisible());
        text->setFocus();
        // Select-all followed by copy from the keyboard must put the whole output on the
        // clipboard, which shows the text is selectable and complete.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), output);
        auto* headline = dialog.findChild<QLabel*>("失败说明");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->text().toStdString(), "安装 vxbroken 包 失败, pip 的输出如下:");
        checked = true;
        // Pressing Ok ends the dialog's exec, so show_failure can return.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    prompter.show_failure("安装 vxbroken 包 失败, pip 的输出如下:", output);
    // checked is set only at the callback's end, so it is false if the dialog never opened or an
    // assertion returned from the callback early.
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vx::test
