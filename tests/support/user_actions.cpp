#include "tests/support/user_actions.hpp"

#include <QAction>
#include <QMenu>
#include <QTest>

#include "text/text.hpp"

namespace vx::test {

bool search(ProgramFixture& program, const std::string& name, SearchBy how,
            std::chrono::milliseconds timeout) {
    auto* box = program.find<QLineEdit>("n");
    box->setText(QString::fromStdString(name));
    if (how == SearchBy::enter_key) {
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        program.find<QPushButton>("ss")->click();
    }
    // The lookup announces " 获取 NAME 信息 ..." while it runs and ends with
    // another sentence about the same name.
    const std::string about = " 获取 " + text::to_lower_ascii(name) + " 信息 ";
    const std::string running = about + "...";
    return wait_until(
        [&] {
            const std::string status = program.status(0);
            return program.unlocked() && status.find(about) != std::string::npos &&
                   status != running;
        },
        timeout);
}

bool click_listed(ProgramFixture& program, const std::string& name) {
    auto* list = program.find<QTreeWidget>("列表框");
    const auto rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
    if (rows.size() != 1) {
        return false;
    }
    list->scrollToItem(rows.front());
    // The panel may show this package already: hide it, so that its coming
    // back tells that this click's lookup has ended.
    program.window().hide_info_panel();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.front()).center());
    return wait_until([&] {
        return program.visible("mn") && program.text_of("mn") == name && program.unlocked();
    });
}

bool choose(ProgramFixture& program, const std::string& entry) {
    for (QAction* action : program.window().popup_menu()->actions()) {
        // A mirror entry may carry its answer time after two blanks.
        const QString caption = action->text().section(QStringLiteral("  ("), 0, 0);
        if (caption == QString::fromStdString(entry) && action->isEnabled()) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void confirm_and_press(ProgramFixture& program, const char* button) {
    program.prompter().confirm_answers.push_back(true);
    program.find<QPushButton>(button)->click();
}

bool wait_for_reload(ProgramFixture& program, std::chrono::milliseconds timeout) {
    return wait_until(
        [&] {
            // A failed operation keeps its failure in front of the reload's sentence.
            return program.status(0).ends_with(reload_done_sentence) && program.unlocked();
        },
        timeout);
}

}  // namespace vx::test
