// Reading pip's dry-run report and its list of outdated packages, and the
// command lines and texts built around them. The reports are pip's own
// (pip 23), trimmed to the fields that matter.
#include <gtest/gtest.h>

#include "packages/outdated.hpp"
#include "packages/package_names.hpp"
#include "packages/pip_preview.hpp"

namespace vx::packages {
namespace {

// Wraps the given items, already joined with commas, in a JSON object shaped like pip's report. An
// empty string gives an empty "install" list.
std::string report_installing(const std::string& items) {
    return "{\n  \"version\": \"1\",\n  \"pip_version\": \"23.0.1\",\n  \"install\": [" + items +
           "\n  ],\n  \"environment\": {\"python_version\": \"3.11\"}\n}\n";
}

// One install entry. The rows below check only its metadata name and version.
std::string item(const std::string& name, const std::string& version) {
    return "\n    {\"download_info\": {\"url\": \"https://localhost/" + name +
           ".whl\"}, \"requested\": true, \"metadata\": {\"name\": \"" + name +
           "\", \"version\": \"" + version + "\"}}";
}

// A result with the second field set to true; the "no process" row builds its own with false and
// -1.
core::CommandResult ran(std::string output, int status = 0) {
    return {std::move(output), true, status};
}

TEST(InstallPreview, reads_what_pip_would_install_and_what_it_would_change) {
    struct Row {
        const char* name;
        core::CommandResult result;
        InstallPreview::Outcome outcome;
        std::vector<PlannedInstall> installs;
    };
    // The installed lines use the "name version" form. VX_Demo and vx.demo meet after normalising,
    // so vx.demo gets the old version 1.0, while vxapp is not installed and gets an empty one.
    const std::vector<std::string> installed{"pip 23.0.1", "VX_Demo 1.0", "vxother 3.0"};
    const std::string two = report_installing(item("vxapp", "2.0") + "," + item("vx.demo", "2.0"));
    // Exit status 1 with ERROR lines gives failed. A usage text with status 2, no process, text
    // that is not JSON and a script-like value all give unsupported.
    const Row rows[] = {
        {"new and upgraded (names compared normalised)",
         ran(two),
         InstallPreview::Outcome::planned,
         {{"vxapp", "2.0", ""}, {"vx.demo", "2.0", "1.0"}}},
        {"pip's warnings before the report are left out",
         ran("WARNING: The directory '/x' is not owned\n" + two),
         InstallPreview::Outcome::planned,
         {{"vxapp", "2.0", ""}, {"vx.demo", "2.0", "1.0"}}},
        {"nothing to do", ran(report_installing("")), InstallPreview::Outcome::planned, {}},
        {"pip refused",
         ran("ERROR: Could not find a version that satisfies the requirement vxdemo==9.9\n"
             "ERROR: No matching distribution found for vxdemo==9.9\n",
             1),
         InstallPreview::Outcome::failed,
         {}},
        {"pip too old for --dry-run",
         ran("\nUsage:   \n  python -m pip install [options] <requirement specifier> ...\n\n"
             "no such option: --dry-run\n",
             2),
         InstallPreview::Outcome::unsupported,
         {}},
        {"no process", {"", false, -1}, InstallPreview::Outcome::unsupported, {}},
        {"an answer that is no report",
         ran("{ not json"),
         InstallPreview::Outcome::unsupported,
         {}},
        {"a script is never run",
         ran("{\"install\": (function(){ return []; })()}"),
         InstallPreview::Outcome::unsupported,
         {}},
    };
    for (const Row& row : rows) {
        const InstallPreview preview = read_install_preview(row.result, installed);
        EXPECT_EQ(preview.outcome, row.outcome) << row.name;
        EXPECT_EQ(preview.installs, row.installs) << row.name;
    }
}

TEST(InstallPreview, the_confirmation_keeps_its_sentence_first_and_unchanged) {
    // vxsame has the same old and new version, so the expected text lists it with its single
    // version and a reinstall note.
    InstallPreview preview{
        InstallPreview::Outcome::planned,
        {{"vxapp", "2.0", ""}, {"vxdemo", "2.0", "1.0"}, {"vxsame", "1.0", "1.0"}},
        ""};
    // The given sentence stays first and unchanged. After a blank line come the new installs and
    // then the version changes, each change shown as old → new.
    EXPECT_EQ(previewed_confirmation("点击 [确认] 开始 安装 vxapp 版本: 2.0", preview),
              "点击 [确认] 开始 安装 vxapp 版本: 2.0\n\npip 将安装:\n    vxapp 2.0\n"
              "pip 将改变版本:\n    vxdemo 1.0 → 2.0\n    vxsame 1.0 (重新安装)");
    // When the preview is unsupported, nothing is appended to the sentence.
    preview.outcome = InstallPreview::Outcome::unsupported;
    EXPECT_EQ(previewed_confirmation("点击 [确认] 开始 安装 vxapp 版本: 2.0", preview),
              "点击 [确认] 开始 安装 vxapp 版本: 2.0");
}

TEST(InstallPreview, a_refusal_is_told_in_pip_s_own_words) {
    // The "Looking in indexes" line is not in the expected message, which keeps only pip's ERROR
    // lines.
    const InstallPreview preview = read_install_preview(
        ran("Looking in indexes: https://localhost/simple\n"
            "ERROR: Could not find a version that satisfies the requirement vxdemo==9.9\n"
            "ERROR: No matching distribution found for vxdemo==9.9\n",
            1),
        {});
    EXPECT_EQ(preview_failure_message("安装 vxdemo 包", preview),
              "分析 安装 vxdemo 包 失败, 不会开始. pip 的回答:\n"
              "ERROR: Could not find a version that satisfies the requirement vxdemo==9.9\n"
              "ERROR: No matching distribution found for vxdemo==9.9");
}

TEST(InstallPreview, command_lines_quote_every_value_and_refuse_bad_ones) {
    // Each requirement is single-quoted as name==version, and --upgrade goes before the
    // requirements when the flag is true.
    EXPECT_EQ(install_preview_command({{"vxdemo", "1.0"}}, false),
              "python -m pip install --dry-run --quiet --report - 'vxdemo==1.0'");
    EXPECT_EQ(install_preview_command({{"a", "1"}, {"b", "2"}}, true),
              "python -m pip install --dry-run --quiet --report - --upgrade 'a==1' 'b==2'");
    // A ';' in a name or a version refuses the whole command, and an empty list gives no command
    // either.
    EXPECT_FALSE(install_preview_command({{"a;b", "1"}}, false));
    EXPECT_FALSE(install_preview_command({{"a", "1;touch x"}}, false));
    EXPECT_FALSE(install_preview_command({}, false));
    // The path is single-quoted; its embedded quote is closed, escaped and reopened as '\''.
    EXPECT_EQ(import_preview_command("/tmp/a b/it's.txt"),
              "python -m pip install --dry-run --quiet --report - -r '/tmp/a b/it'\\''s.txt'");
    EXPECT_EQ(upgrade_all_command({{"a", "1"}, {"b", "2"}}),
              "python -m pip install --upgrade 'a==1' 'b==2'");
    // One unacceptable name is enough to refuse the command, even when the other names pass.
    EXPECT_FALSE(dependents_command({"ok", "$(touch x)"}));
    ASSERT_TRUE(dependents_command({"vxdemo"}));
    // The dependents check is a python -c script that takes the quoted names as trailing
    // arguments.
    EXPECT_TRUE(dependents_command({"vxdemo"})->starts_with("python -c '"));
    EXPECT_TRUE(dependents_command({"vxdemo"})->ends_with(" 'vxdemo'"));
}

TEST(InstallPreview, requirement_names_are_read_as_pip_reads_the_file) {
    // Comments, blank lines and option lines are skipped. Extras, version specifiers, markers,
    // trailing notes and the CR are removed. VXDEMO is dropped as a repeat of vxdemo, while VX_App
    // keeps its original spelling.
    EXPECT_EQ(
        requirement_names("# comment\n\nvxdemo==1.0\n  VX_App[full] >= 2 ; python_version>'3'\n"
                          "-r other.txt\n--index-url x\nvx.demo\nVXDEMO>1\ncrlf\r\nlast # note\n"),
        (std::vector<std::string>{"vxdemo", "VX_App", "vx.demo", "crlf", "last"}));
    EXPECT_EQ(dependents_line("以下已安装包依赖它:", {"a", "b"}), "以下已安装包依赖它: a, b");
    // An empty list gives an empty string, not the bare label.
    EXPECT_EQ(dependents_line("以下已安装包依赖它:", {}), "");
    // A run of '_' and '.' becomes one hyphen, and the letters are lower-cased.
    EXPECT_EQ(normalised_name("Vx_Mixed..Name"), "vx-mixed-name");
}

TEST(OutdatedReport, marks_come_only_from_a_complete_answer) {
    // The second entry has a space in its name, so it is left out of the result.
    const std::string listed =
        "[{\"name\": \"vxdemo\", \"version\": \"1.0\", \"latest_version\": \"2.0\", "
        "\"latest_filetype\": \"wheel\"}, {\"name\": \"bad name\", \"version\": \"1\", "
        "\"latest_version\": \"2\"}]\n";
    struct Row {
        const char* name;
        core::CommandResult result;
        std::optional<std::vector<OutdatedPackage>> expected;
    };
    // pip's notice lines may come before or after the list. A retry warning gives nullopt even
    // though "[]" follows, so a run without network access is not read as everything being up to
    // date.
    const Row rows[] = {
        {"pip's list", ran(listed), std::vector<OutdatedPackage>{{"vxdemo", "1.0", "2.0"}}},
        {"with pip's notice after it",
         ran(listed + "\n[notice] A new release of pip is available: 23.0.1 -> 24.0\n"),
         std::vector<OutdatedPackage>{{"vxdemo", "1.0", "2.0"}}},
        {"with pip's notice before it",
         ran("[notice] A new release of pip is available\n" + listed),
         std::vector<OutdatedPackage>{{"vxdemo", "1.0", "2.0"}}},
        {"all up to date", ran("[]\n"), std::vector<OutdatedPackage>{}},
        {"offline",
         ran("WARNING: Retrying (Retry(total=4, connect=None, read=None, redirect=None, "
             "status=None)) after connection broken by 'NewConnectionError'\n[]\n"),
         std::nullopt},
        {"pip failed", ran("ERROR: something\n", 1), std::nullopt},
        {"not a list", ran("{\"name\": \"x\"}"), std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(read_outdated_report(row.result), row.expected) << row.name;
    }
    // The mark text carries the newer version.
    EXPECT_EQ(outdated_mark_text("2.0"), "可更新到 2.0");
}

}  // namespace
}  // namespace vx::packages
