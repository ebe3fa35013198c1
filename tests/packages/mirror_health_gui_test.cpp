// The mirror entries of the popup menu show how each mirror answers: the menu
// opens at once with the plain names, the figures follow as the probes end,
// and choosing an entry records the mirror's name without its figure.
#include <gtest/gtest.h>

#include <QMenu>

#include "core/config_file.hpp"
#include "tests/support/local_http.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

QString entry_text(ProgramFixture& program, const QString& caption) {
    for (QAction* action : program.window().popup_menu()->actions()) {
        if (action->text().section(QStringLiteral("  ("), 0, 0) == caption) {
            return action->text();
        }
    }
    return {};
}

TEST(MirrorHealthGui, the_menu_opens_at_once_and_shows_each_answer_time) {
    LocalHttpServer fast(LocalHttpServer::Transport::plain);
    LocalHttpServer slow(LocalHttpServer::Transport::plain);
    const std::string refusing =
        "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/simple/";
    ProgramFixture program({.config = "[com]\nn1=PyPI源\ny1=" + fast.url("/simple/") +
                                      "\nn2=豆瓣源\ny2=" + slow.url("/simple/?delay=1.5") +
                                      "\nn3=腾讯源\ny3=" + refusing + "\n"});
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked());

    QMenu* menu = program.window().popup_menu();
    menu->popup(program.window().mapToGlobal(QPoint(540, 32)));
    // Shown before the slow mirror could have answered: nothing waited for it.
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(entry_text(program, "豆瓣源"), "豆瓣源");

    const QRegularExpression figure(QStringLiteral("^(PyPI|豆瓣)源  \\(\\d+ ms\\)$"));
    ASSERT_TRUE(wait_until(
        [&] {
            return figure.match(entry_text(program, "PyPI源")).hasMatch() &&
                   figure.match(entry_text(program, "豆瓣源")).hasMatch() &&
                   entry_text(program, "腾讯源") == "腾讯源  (无响应)";
        },
        std::chrono::seconds(30)))
        << entry_text(program, "PyPI源").toStdString() << " | "
        << entry_text(program, "豆瓣源").toStdString() << " | "
        << entry_text(program, "腾讯源").toStdString();
    // Mirrors without an address are not probed and show their name alone.
    EXPECT_EQ(entry_text(program, "清华源"), "清华源");
    EXPECT_EQ(fast.requests().at(0).method, "HEAD");
    menu->hide();

    ASSERT_TRUE(choose(program, "豆瓣源"));
    const core::ConfigFile config(program.config_path().string());
    EXPECT_EQ(config.read_config_value("n0"), "[当前]豆瓣源");
    EXPECT_EQ(config.read_config_value("y0"), slow.url("/simple/?delay=1.5"));
    EXPECT_EQ(program.status(2), "pip [当前]豆瓣源");
}

}  // namespace
}  // namespace vx::test
