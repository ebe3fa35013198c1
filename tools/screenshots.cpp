// Takes the README's screenshots of the real windows, offscreen, against a
// local package index and a real environment:
//   vx_screenshots OUTPUT_FOLDER [scaled]
// With "scaled" it takes only the window as a 1280 × 800 screen at 1.5 shows
// it (the caller sets QT_SCALE_FACTOR and the offscreen screen).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/simple_pages.hpp"
#include "ui/chooser_window.hpp"
#include "ui/last_output_window.hpp"
#include "ui/qt_prompter.hpp"
#include "ui/qt_translations.hpp"

namespace {

using vx::test::ProgramFixture;

// Grabs only this widget's own pixels. The wrote/FAILED line puts each file in the run's log, and
// the result feeds the caller's running ok.
bool save(QWidget& widget, const std::filesystem::path& file) {
    const bool ok = widget.grab().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// Fills the line edit named n, clicks ss, then waits until mn is visible and the program is
// unlocked. False means the wait gave up; callers chain it with && so the picture after it is
// skipped.
bool search(ProgramFixture& program, const char* name) {
    program.find<QLineEdit>("n")->setText(name);
    program.find<QPushButton>("ss")->click();
    return vx::test::wait_until([&] { return program.visible("mn") && program.unlocked(); });
}

// The window with its popup menu drawn where the menu button opens it.
bool save_with_menu(ProgramFixture& program, const std::filesystem::path& file) {
    // The menu is its own top-level popup, so the window's grab does not contain it. It is opened
    // at that point mapped to screen coordinates, and events are processed so it lays out. Its own
    // grab is then painted onto the window's picture at the same window-relative point.
    QMenu* menu = program.window().popup_menu();
    menu->popup(program.window().mapToGlobal(QPoint(540, 32)));
    QCoreApplication::processEvents();
    QPixmap picture = program.window().grab();
    QPainter painter(&picture);
    painter.drawPixmap(QPoint(540, 32), menu->grab());
    painter.end();
    // Hidden before the file is written, so the following steps start with no menu open.
    menu->hide();
    const bool ok = picture.save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// Matches an action by its exact text. A missing entry ends the whole program with status 1, so
// callers use the returned pointer without a check.
QAction* menu_entry(ProgramFixture& program, const char* text) {
    for (QAction* action : program.window().popup_menu()->actions()) {
        if (action->text() == QString::fromUtf8(text)) {
            return action;
        }
    }
    std::fprintf(stderr, "no menu entry %s\n", text);
    std::exit(1);
}

// An install whose download trickles: the live output over the information
// panel while pip works. Then cancelled, and its whole output from the menu.
bool save_install_in_progress(ProgramFixture& program, vx::test::PackageIndex& index,
                              const std::filesystem::path& out) {
    vx::test::WheelSpec slow;
    slow.name = "vxslow";
    slow.version = "1.0";
    slow.summary = "A package whose download takes its time";
    slow.license = "MIT";
    slow.padding_bytes = 300 * 1024;
    index.add_wheel(slow);
    if (!search(program, "vxslow")) {
        return false;
    }
    // pip's dry run is quick; the install's download trickles.
    program.prompter().on_confirm = [&] {
        program.py()->pip({"cache", "purge"});
        index.set_faults({.slow_project = "vxslow", .slow_seconds_per_kib = 0.5});
    };
    // Queued before the click, so the install's confirmation is answered yes.
    program.prompter().confirm_answers.push_back(true);
    program.find<QPushButton>("安装")->click();
    // The elapsed label is compared as a string: the prefix is fixed and seconds are zero-padded,
    // so "已用时 0:10" and "已用时 1:00" both sort at or after "已用时 0:02".
    const bool running = vx::test::wait_until([&] {
        return program.visible("输出") && program.text_of("输出标题") == "安装 vxslow 包" &&
               program.text_of("下载").find("vxslow") != std::string::npos &&
               program.text_of("用时") >= "已用时 0:02";
    });
    // The panel is saved only if the wait succeeded; the cancel below runs either way.
    bool ok = running && save(program.window(), out / "install_in_progress.png");
    program.find<QPushButton>("取消")->click();
    // The wait sits left of ok so it runs even after an earlier failure. Every step in this file
    // keeps that step && ok order.
    ok = vx::test::wait_until([&] { return program.unlocked() && !program.visible("输出"); }) && ok;
    // Clearing the faults before anything else uses the index keeps later pip runs, those of
    // save_previews included, at full speed.
    index.set_faults({});
    // The cancelled install leaves its output behind, and this menu entry opens it in its own
    // window; no window counts as a failure.
    menu_entry(program, "查看上次输出")->trigger();
    QCoreApplication::processEvents();
    if (auto* window = program.window().last_output_window()) {
        ok = save(*window, out / "last_output.png") && ok;
        window->close();
    } else {
        ok = false;
    }
    return ok;
}

// The search box's drop-down while "djan" is typed, over a generated list of
// the size of the public index's.
bool save_type_ahead(ProgramFixture& program, const std::filesystem::path& file) {
    // The type-ahead list is built from the 600'000-name page, so typing waits until it is ready.
    if (!vx::test::wait_until([&] { return program.controller().type_ahead().has_list(); })) {
        return false;
    }
    auto* box = program.find<QLineEdit>("n");
    box->setFocus();
    // QTest sends real key events to the line edit. Down is pressed before the grab; Escape and
    // clear come after it, so later steps start from an empty field.
    QTest::keyClicks(box, "djan");
    QTest::keyClick(box, Qt::Key_Down);
    const bool ok = save(program.window(), file);
    QTest::keyClick(box, Qt::Key_Escape);
    box->clear();
    return ok;
}

// The confirmation the program asked last, drawn as the program shows it.
bool save_last_confirmation(ProgramFixture& program, const std::filesystem::path& file) {
    if (program.prompter().confirmations.empty()) {
        std::printf("FAILED %s: nothing was asked\n", file.c_str());
        return false;
    }
    // The recorded confirmation is rebuilt with the same confirmation_box the prompter uses. It is
    // shown and given one event pass so its layout settles before the grab.
    const auto box = vx::ui::QtPrompter::confirmation_box(program.prompter().confirmations.back());
    box->show();
    QCoreApplication::processEvents();
    const bool ok = save(*box, file);
    box->hide();
    return ok;
}

// Clicks a panel button, lets pip say what would happen, answers Cancel.
bool ask_and_cancel(ProgramFixture& program, const char* button) {
    // Counting before the click lets the wait tell a new confirmation from earlier ones. The false
    // answer is queued first so that one is cancelled.
    const std::size_t asked = program.prompter().confirmations.size();
    program.prompter().confirm_answers.push_back(false);
    program.find<QPushButton>(button)->click();
    return vx::test::wait_until(
        [&] { return program.prompter().confirmations.size() > asked && program.unlocked(); });
}

// What the window tells before a change: the marked list, the install
// preview, the uninstall warning. vxapp 2.0 needs vxdemo 2.0; 1.0 of both
// are installed.
bool save_previews(vx::test::PackageIndex& index, const std::filesystem::path& out) {
    // vxapp 2.0 is added to the index before this fixture starts, beside the installed 1.0 of
    // vxapp and vxdemo.
    index.add_wheel({.name = "vxapp",
                     .version = "2.0",
                     .summary = "Application that needs vxdemo 2",
                     .requires_dist = {"vxdemo>=2.0"}});
    // This second fixture is built after main's fixture has left its scope; only the index is
    // shared between them.
    ProgramFixture program({.config = "[com]\nn0=[当前]清华源\ny0=" + index.simple_url() +
                                      "\ninfo_host=" + index.host() + "\n",
                            .pip = index.pip_settings()});
    // Both old versions are installed before start, so the first listing already holds them.
    if (!program.py()->pip({"install", "vxapp==1.0", "vxdemo==1.0"}).ok()) {
        return false;
    }
    program.start();
    if (!program.wait_until_unlocked()) {
        return false;
    }
    // A vxdemo row counts as marked once it is the only exact match and carries a non-empty
    // accessible description.
    const auto marked = [&] {
        const auto rows =
            program.find<QTreeWidget>("列表框")->findItems("vxdemo", Qt::MatchExactly, 0);
        return rows.size() == 1 &&
               !rows.front()->data(0, Qt::AccessibleDescriptionRole).toString().isEmpty();
    };
    bool ok = vx::test::wait_until(marked) && save(program.window(), out / "outdated_marks.png");
    // The install preview comes from a cancelled install of vxapp, and the uninstall warning from
    // a cancelled uninstall of vxdemo, each saved as the last confirmation asked.
    ok = search(program, "vxapp") && ask_and_cancel(program, "安装") &&
         save_last_confirmation(program, out / "install_preview.png") && ok;
    ok = search(program, "vxdemo") && ask_and_cancel(program, "卸载") &&
         save_last_confirmation(program, out / "uninstall_warning.png") && ok;
    return ok;
}

// The window with var's release list open below it.
bool save_with_release_list(ProgramFixture& program, const std::filesystem::path& file) {
    auto* box = program.find<QComboBox>("var");
    box->showPopup();
    QCoreApplication::processEvents();
    // The list view's window is the popup itself, so its size and grab are those of the whole
    // drop-down.
    QWidget* popup = box->view()->window();
    // The box's top-left is mapped into window coordinates and moved up by the popup's height. For
    // example, a box at (400, 300) with a 120-pixel popup is drawn from (400, 180).
    const QPoint at = box->mapTo(&program.window(), QPoint(0, 0)) - QPoint(0, popup->height());
    QPixmap picture = program.window().grab();
    QPainter painter(&picture);
    painter.drawPixmap(at, popup->grab());
    painter.end();
    box->hidePopup();
    const bool ok = picture.save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps any platform the caller already set. It has to be set before
    // QApplication is built, which picks the platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    vx::ui::install_qt_translations(app);
    // Exactly three arguments with "scaled" last select the scaled run. Any other count than two,
    // or another third word, prints the usage and returns 2.
    const bool scaled = argc == 3 && std::string(argv[2]) == "scaled";
    if (argc != 2 && !scaled) {
        std::fprintf(stderr, "usage: vx_screenshots OUTPUT_FOLDER [scaled]\n");
        return 2;
    }
    // Made absolute and created up front, so each later save writes into an existing folder.
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(out);

    vx::test::PackageIndex index;
    bool ok = true;
    {
        // A simple page with 600'000 generated names feeds the type-ahead picture.
        index.set_simple_page(
            vx::test::simple_index_page(vx::test::generated_project_names(600'000)));
        ProgramFixture program({.config = "[com]\nn0=[当前]清华源\ny0=" + index.simple_url() +
                                          "\ninfo_host=" + index.host() + "\n",
                                .pip = index.pip_settings()});
        // The packages are installed before start so the first listing shows them; any failure
        // here ends the run with status 1.
        if (!program.py()->pip({"install", "vxapp", "Vx_Mixed.Name"}).ok()) {
            return 1;
        }
        // A package whose long name the list and the panel must cut in the middle.
        const std::string long_name = "vx-remarkably-long-package-name-for-the-list-and-panel";
        index.add_wheel({.name = long_name, .version = "1.0", .summary = "A long name"});
        if (!program.py()->pip({"install", long_name}).ok()) {
            return 1;
        }
        program.start();
        if (!program.wait_until_unlocked()) {
            return 1;
        }
        // The scaled run takes one picture and returns its result as the exit status.
        if (scaled) {
            return search(program, "vxdemo") && save(program.window(), out / "main_window_1.5x.png")
                       ? 0
                       : 1;
        }
        ok = save(program.window(), out / "main_window.png");
        ok = save_with_menu(program, out / "popup_menu.png") && ok;
        ok = save_type_ahead(program, out / "type_ahead.png") && ok;
        ok = search(program, "vxdemo") && save(program.window(), out / "info_installed.png") && ok;
        ok = search(program, long_name.c_str()) && save(program.window(), out / "long_name.png") &&
             ok;
        // This search only counts toward ok; no picture is taken of it.
        ok = search(program, "vx_mixed.name") && ok;
        program.find<QLineEdit>("n")->clear();
        ok = search(program, "vxbroken") &&
             save(program.window(), out / "info_not_installed.png") && ok;

        ok = search(program, "vxdemo") &&
             save_with_release_list(program, out / "release_list.png") && ok;

        // The chooser with an environment made from the program's own
        // interpreter listed after the searched rows.
        const vx::test::TempDir envs("vx-shot-envs");
        // Queued before the chooser opens, so the new-environment question is answered with this
        // folder and the name project.
        program.prompter().environment_answers.push_back(
            vx::core::NewEnvironmentAnswer{envs.str(), "project"});
        menu_entry(program, "选择Python目录")->trigger();
        if (auto* chooser = program.controller().chooser_window()) {
            // set_busy(true) disables 新建环境 at once and finish_new_environment re-enables it.
            // Waiting for it to be enabled therefore waits until the creation has ended.
            chooser->findChild<QPushButton*>("新建环境")->click();
            ok = vx::test::wait_until(
                     [&] { return chooser->findChild<QPushButton*>("新建环境")->isEnabled(); }) &&
                 ok;
            ok = save(*chooser, out / "chooser.png") && ok;
            chooser->close();
        }
        // Taken last, because it adds vxslow to the index and slows the index for a while.
        ok = save_install_in_progress(program, index, out) && ok;
    }
    ok = save_previews(index, out) && ok;
    return ok ? 0 : 1;
}
