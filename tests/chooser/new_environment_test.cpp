// Making a virtual environment and keeping added interpreters: where an
// environment goes, what is refused before anything runs, a real venv made
// offline from the system's python3, and a failing venv that leaves nothing.
#include "chooser/new_environment.hpp"
#include "chooser/added_interpreters.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config_file.hpp"
#include "tests/support/python_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::chooser {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Answers like python, except that "-m venv FOLDER" starts the folder and
// then fails as a Python without its venv module does.
std::string python_without_venv(const TempDir& base) {
    // The script sits in its own folder. Every command other than "-m venv" is passed on to the
    // real base interpreter through exec, so probing it still answers as Python 3.
    const fs::path script = base.path() / "no-venv" / "python3";
    test::write_file(script,
                     "#!/bin/sh\n"
                     "if [ \"$1\" = -m ] && [ \"$2\" = venv ]; then\n"
                     "  mkdir -p \"$3/lib\"; echo half > \"$3/pyvenv.cfg\"\n"
                     "  echo '/usr/bin/python3: No module named venv' >&2; exit 1\n"
                     "fi\n"
                     "exec " +
                         test::PythonEnv::base_interpreter() + " \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// A relative XDG_DATA_HOME is ignored like an empty one, and home/.local/share is used instead.
TEST(EnvironmentsFolder, follows_xdg_data_home_or_the_home_folder) {
    EXPECT_EQ(environments_folder("/d", "/home/u"), "/d/verdanex/envs");
    EXPECT_EQ(environments_folder("", "/home/u"), "/home/u/.local/share/verdanex/envs");
    EXPECT_EQ(environments_folder("relative", "/home/u"), "/home/u/.local/share/verdanex/envs");
}

TEST(PlaceFor, refuses_names_that_are_no_folder_name_and_folders_that_exist) {
    TempDir base("vx-place");
    fs::create_directories(base.path() / "taken");
    struct Row {
        const char* name;
        std::string parent;
        std::string env_name;
        bool refused;
    };
    // Blanks and shell syntax are accepted as plain folder-name characters. Empty names, dot, dot
    // dot, separators, relative parents and existing folders are refused.
    const Row rows[] = {
        {"plain name", base.str(), "work", false},
        {"name with blanks and shell syntax", base.str(), "a b;$(x)'", false},
        {"empty", base.str(), "", true},
        {"dot", base.str(), ".", true},
        {"dot dot", base.str(), "..", true},
        {"path separator", base.str(), "a/b", true},
        {"relative parent", "relative", "work", true},
        {"existing folder", base.str(), "taken", true},
    };
    for (const Row& row : rows) {
        const EnvironmentPlace place = place_for(row.parent, row.env_name);
        // An empty refusal means the place was accepted, and its folder is then parent/name.
        EXPECT_EQ(!place.refusal.empty(), row.refused) << row.name << ": " << place.refusal;
        if (!row.refused) {
            EXPECT_EQ(place.folder, base.str() + "/" + row.env_name) << row.name;
        }
    }
    // The exact text shown for an existing folder, naming the full path.
    EXPECT_EQ(place_for(base.str(), "taken").refusal,
              "文件夹已存在, 不会改动它: " + base.str() + "/taken");
}

TEST(CreateEnvironment, makes_a_working_environment_offline_from_the_system_python) {
    TempDir base("vx-newenv");
    core::ShellRunner runner(base.str());
    // No index reachable: the environment's pip must come from ensurepip.
    test::ScopedEnv no_index("PIP_INDEX_URL", "http://127.0.0.1:9/simple");
    const EnvironmentPlace place = place_for(base.str() + "/envs", "first env");
    ASSERT_TRUE(place.refusal.empty());
    // The result carries whether the environment was created, its interpreter path, and the
    // command's output for failures.
    const CreationResult result =
        create_environment(runner, test::PythonEnv::base_interpreter(), place);
    ASSERT_TRUE(result.created) << result.output;
    EXPECT_EQ(result.interpreter, base.str() + "/envs/first env/bin/python");
    // Probing the new interpreter confirms it starts and is classed as a virtual environment.
    const InterpreterFacts facts = probe_interpreter(runner, result.interpreter);
    EXPECT_TRUE(facts.starts) << facts.version;
    EXPECT_EQ(facts.kind, InterpreterKind::virtual_environment);
    // pip answering in the new bin folder shows ensurepip put it there without any index.
    const core::CommandResult pip =
        runner.run("python -m pip --version", base.str() + "/envs/first env/bin/");
    EXPECT_TRUE(pip.succeeded()) << pip.output;
}

TEST(CreateEnvironment, a_failing_run_shows_its_words_and_leaves_nothing_behind) {
    TempDir base("vx-newenv");
    core::ShellRunner runner(base.str());
    const EnvironmentPlace place = place_for(base.str(), "broken");
    // The fake venv leaves a half-made folder and fails. create_environment must remove that
    // folder and pass the error text on in output.
    const CreationResult result = create_environment(runner, python_without_venv(base), place);
    EXPECT_FALSE(result.created);
    EXPECT_NE(result.output.find("No module named venv"), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(base.path() / "broken"));

    // A folder that cannot be made: the command's own words, nothing made.
    const CreationResult nowhere =
        create_environment(runner, test::PythonEnv::base_interpreter(), place_for("/proc", "vx"));
    EXPECT_FALSE(nowhere.created);
    EXPECT_FALSE(nowhere.output.empty());
    EXPECT_FALSE(fs::exists("/proc/vx"));
}

TEST(CreateEnvironment, an_existing_folder_is_refused_and_never_touched) {
    TempDir base("vx-newenv");
    test::write_file(base.path() / "mine" / "keep.txt", "mine");
    core::ShellRunner runner(base.str());
    const CreationResult result = create_environment(runner, test::PythonEnv::base_interpreter(),
                                                     place_for(base.str(), "mine"));
    EXPECT_FALSE(result.created);
    EXPECT_NE(result.output.find("文件夹已存在"), std::string::npos);
    EXPECT_EQ(test::read_file(base.path() / "mine" / "keep.txt"), "mine");
    // Exactly one entry remains, so nothing at all was added to the existing folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(base.path() / "mine"), {}), 1);
}

// Adding a path twice keeps only its first place, so /a stays first and the second add changes
// nothing.
TEST(AddedInterpreters, are_kept_in_order_without_duplicates_and_removed_from_the_list_only) {
    TempDir base("vx-added");
    const core::ConfigFile config((base.path() / "Config.ini").string());
    add_interpreter(config, "/a/bin/python");
    add_interpreter(config, "/b/bin/python");
    add_interpreter(config, "/a/bin/python");
    add_interpreter(config, "/c/bin/python3");
    EXPECT_EQ(read_added_interpreters(config),
              (std::vector<std::string>{"/a/bin/python", "/b/bin/python", "/c/bin/python3"}));
    remove_interpreter(config, "/b/bin/python");
    EXPECT_EQ(read_added_interpreters(config),
              (std::vector<std::string>{"/a/bin/python", "/c/bin/python3"}));
    // Removing /b renumbers the keys, so /c, added third, moves up to py2.
    EXPECT_EQ(config.read_config_value("py2"), "/c/bin/python3");
    // Added paths already among the rows are not repeated: /a appears once, and /c is appended at
    // the end.
    EXPECT_EQ(
        rows_with_added({"/run/Py/bin/python", "/a/bin/python"}, read_added_interpreters(config)),
        (std::vector<std::string>{"/run/Py/bin/python", "/a/bin/python", "/c/bin/python3"}));
}

TEST(ProbeInterpreter, tells_a_python_3_from_other_files) {
    TempDir base("vx-probe");
    core::ShellRunner runner(base.str());
    const fs::path not_python = base.path() / "tool";
    test::write_file(not_python, "#!/bin/sh\necho 'tool 1.0'\n");
    fs::permissions(not_python, fs::perms::owner_all);
    const fs::path text_file = base.path() / "notes.txt";
    test::write_file(text_file, "hello");

    const InterpreterFacts python = probe_interpreter(runner, test::PythonEnv::base_interpreter());
    EXPECT_TRUE(python.starts);
    EXPECT_TRUE(python.version.starts_with("Python 3.")) << python.version;
    // A Python 3 gets no refusal, whatever path is given.
    EXPECT_FALSE(refusal_of_added("x", python));

    const InterpreterFacts tool = probe_interpreter(runner, not_python.string());
    EXPECT_FALSE(tool.starts);
    // A refusal quotes the path, then on a second line the file's own answer.
    EXPECT_EQ(refusal_of_added(not_python.string(), tool),
              "不是 Python 3 解释器, 未添加: " + not_python.string() + "\n它的回答: tool 1.0");
    EXPECT_EQ(version_column(tool), not_starting_mark);
    // A plain text file and a path that does not exist count as not starting too.
    EXPECT_FALSE(probe_interpreter(runner, text_file.string()).starts);
    EXPECT_FALSE(probe_interpreter(runner, (base.path() / "gone").string()).starts);
    // kind_of takes only a path: /usr/bin/python3 counts as system, and a script in a temp folder
    // as other.
    EXPECT_EQ(kind_of("/usr/bin/python3"), InterpreterKind::system);
    EXPECT_EQ(kind_of(not_python.string()), InterpreterKind::other);
}

}  // namespace
}  // namespace vx::chooser
