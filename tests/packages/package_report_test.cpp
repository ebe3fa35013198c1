/*
 * Tests how fill_package_list turns the text of "pip list" into kept lines and name/version items,
 * and how it rewrites the text it is given. It drops the title lines, then collapses runs of
 * spaces with a number of pair passes that the hyphen count limits. A table of reports is run once
 * as given and once in CR LF form. collapsed_run_length is checked against repeated pair
 * replacement, and package_item_from_line against its first two single-space fields. Chosen texts
 * and seeded random texts are then compared against the rule in literal::fill_package_list.
 */
#include "packages/package_report.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "tests/packages/literal_package_report.hpp"
#include "text/text.hpp"

namespace vx::packages {

// gtest finds this through argument-dependent lookup because it sits in the same namespace as
// PackageItem, so failed comparisons of items print as {"name", "version"}.
void PrintTo(const PackageItem& item, std::ostream* out) {
    *out << "{\"" << item.name << "\", \"" << item.version << "\"}";
}

namespace {

using Lines = std::vector<std::string>;
using Items = std::vector<PackageItem>;

// Outputs of "python -m pip list" captured from pip 23.0.1 in fresh venvs.
constexpr std::string_view fresh_venv_report =
    "Package    Version\n"
    "---------- -------\n"
    "pip        23.0.1\n"
    "setuptools 66.1.1\n";

// The third column (the project location) stays in the installed line, but the item takes only the
// name and the version.
constexpr std::string_view editable_install_report =
    "Package     Version Editable project location\n"
    "----------- ------- -------------------------\n"
    "pip         23.0.1\n"
    "setuptools  66.1.1\n"
    "vx-tiny-pkg 0.1.0   /tmp/vxpl/proj\n";

// Covers names with hyphens, dots and capitals, and versions with post and rc suffixes, under a
// rule whose Version part is wider than the title.
constexpr std::string_view hyphenated_names_report =
    "Package      Version\n"
    "------------ ------------\n"
    "pip          23.0.1\n"
    "setuptools   66.1.1\n"
    "vx-alpha-one 1.2.3\n"
    "Vx.Delta     10.0.0.post2\n"
    "vx-gamma     0.9.1rc1\n"
    "vxbeta       2.0\n";

// One table case: a label for failure messages, the raw pip output, the expected installed_lines
// and the expected items.
struct ReportRow {
    const char* name;
    std::string output;
    Lines lines;
    Items items;
};

// Returns a new vector on each call, so the table test and the literal comparison each get their
// own copies of the outputs.
std::vector<ReportRow> report_rows() {
    return {
        {"fresh venv",
         std::string(fresh_venv_report),
         {"pip 23.0.1", "setuptools 66.1.1"},
         {{"pip", "23.0.1"}, {"setuptools", "66.1.1"}}},
        {"editable install keeps the third column in the line only",
         std::string(editable_install_report),
         {"pip 23.0.1", "setuptools 66.1.1", "vx-tiny-pkg 0.1.0 /tmp/vxpl/proj"},
         {{"pip", "23.0.1"}, {"setuptools", "66.1.1"}, {"vx-tiny-pkg", "0.1.0"}}},
        {"hyphenated names",
         std::string(hyphenated_names_report),
         {"pip 23.0.1", "setuptools 66.1.1", "vx-alpha-one 1.2.3", "Vx.Delta 10.0.0.post2",
          "vx-gamma 0.9.1rc1", "vxbeta 2.0"},
         {{"pip", "23.0.1"},
          {"setuptools", "66.1.1"},
          {"vx-alpha-one", "1.2.3"},
          {"Vx.Delta", "10.0.0.post2"},
          {"vx-gamma", "0.9.1rc1"},
          {"vxbeta", "2.0"}}},
        {"four-line report",
         "Package    Version\r\n---------- -------\r\nnumpy      1.21.0\r\npip        21.1.1\r\n",
         {"numpy 1.21.0", "pip 21.1.1"},
         {{"numpy", "1.21.0"}, {"pip", "21.1.1"}}},
        // Without hyphens nothing collapses: two spaces give an empty field.
        {"no hyphen keeps runs of spaces",
         "Package Version\n======= =======\nnumpy   1.21.0\npip 21.1.1\n",
         {"numpy   1.21.0", "pip 21.1.1"},
         {{"numpy", ""}, {"pip", "21.1.1"}}},
        {"one hyphen is no pass", "Package Version\n- =\nab  1.0\n", {"ab  1.0"}, {{"ab", ""}}},
        {"output without line break stays one line",
         "ERROR: No module named pip",
         {"ERROR: No module named pip"},
         {{"ERROR:", "No"}}},
        // The break makes it a title line.
        {"one line with a final break is dropped", "python: not found\n", {}, {}},
        {"empty output", "", {}, {}},
        // After the first drop no break is left, so the second drops nothing.
        {"titles only leave the rule",
         "Package Version\n------- -------\n",
         {"------- -------"},
         {{"-------", "-------"}}},
        // A break at the very start makes the first drop remove only blank lines.
        {"leading blank lines use up a drop",
         "\n\nPackage Version\n\n------- -------\n\n\nabc 1.0\n\n",
         {"------- -------", "", "", "abc 1.0"},
         {{"-------", "-------"}, {"", ""}, {"", ""}, {"abc", "1.0"}}},
        {"blank line between packages is an empty item",
         "Package Version\n------- -------\nabc 1.0\n\ndef 2.0\n",
         {"abc 1.0", "", "def 2.0"},
         {{"abc", "1.0"}, {"", ""}, {"def", "2.0"}}},
        {"single word gives an empty version",
         "Package Version\n------- -------\nlonely\n",
         {"lonely"},
         {{"lonely", ""}}},
        {"trailing space gives no extra field",
         "Package Version\n------- -------\nabc \n",
         {"abc "},
         {{"abc", ""}}},
        {"mixed line ends",
         "Package Version\r\n------- -------\nabc     1.0\r\ndef     2.0\n",
         {"abc 1.0", "def 2.0"},
         {{"abc", "1.0"}, {"def", "2.0"}}},
        {"a CR before a CR LF stays in the line",
         "Package Version\r\n------- -------\r\nabc 1.0\r\r\n",
         {"abc 1.0\r"},
         {{"abc", "1.0\r"}}},
        {"multi-byte text passes through",
         "包 版本\n--- ---\n包名    1.0\n",
         {"包名 1.0"},
         {{"包名", "1.0"}}},
    };
}

TEST(FillPackageList, table_of_reports_gives_lines_and_items) {
    for (const ReportRow& row : report_rows()) {
        for (bool crlf : {false, true}) {
            // The string is a non-const copy because fill_package_list rewrites the text it is
            // given, as the next test shows.
            std::string output = crlf ? literal::to_crlf(row.output) : row.output;
            const PackageReport report = fill_package_list(output);
            // Both line-end forms must give the same lines and items, and the label says which
            // form failed.
            EXPECT_EQ(report.installed_lines, row.lines) << row.name << (crlf ? " (CR LF)" : "");
            EXPECT_EQ(report.items, row.items) << row.name << (crlf ? " (CR LF)" : "");
        }
    }
}

TEST(FillPackageList, last_output_holds_the_reduced_report_with_lf_breaks) {
    std::string output =
        "Package    Version\r\n---------- -------\r\nnumpy      1.21.0\r\npip        21.1.1\r\n";
    // The return value is ignored; only the rewrite of the argument is checked here.
    fill_package_list(output);
    // The title lines are gone, each run of spaces is collapsed to one, the lines are joined with
    // LF, and no final break remains.
    EXPECT_EQ(output, "numpy 1.21.0\npip 21.1.1");
}

TEST(FillPackageList, passes_are_limited_by_the_hyphen_count) {
    // 4 hyphens: 2 passes, so 8 spaces become 2 and the version field is empty.
    std::string output = "a\n-\nx--y        1\n-\n";
    // The two title lines "a" and "-" are dropped, but the closing "-" line is kept as a package
    // line.
    const PackageReport report = fill_package_list(output);
    EXPECT_EQ(report.installed_lines, (Lines{"x--y  1", "-"}));
    EXPECT_EQ(report.items.front(), (PackageItem{"x--y", ""}));
}

// Each run length from 0 to 70 is paired with each pass count from 0 to 9, so odd and even runs
// and counts beyond what a run needs are all checked.
TEST(CollapsedRunLength, matches_repeated_pair_replacement) {
    for (std::size_t run = 0; run <= 70; ++run) {
        std::string text = "a" + std::string(run, ' ') + "b";
        for (std::size_t passes = 0; passes <= 9; ++passes) {
            // The two letters bound the run, so text.size() - 2 is the run left after the passes
            // applied so far.
            EXPECT_EQ(collapsed_run_length(run, passes), text.size() - 2)
                << run << " spaces, " << passes << " passes";
            // Each new pass works on the already reduced text, so the next pass count is compared
            // against one more replacement.
            text = vx::text::replace_all(text, "  ", " ");
        }
    }
    // Even a million spaces with the largest pass count must end at exactly one space, so a huge
    // count must not overflow or leave the run empty.
    EXPECT_EQ(collapsed_run_length(1'000'000, std::size_t(-1)), 1u);
}

// Fields are split on single spaces, so two spaces in a row or a leading space yield an empty
// field; only the first two fields are taken.
TEST(PackageItemFromLine, takes_the_first_two_space_separated_fields) {
    struct Row {
        const char* name;
        std::string line;
        PackageItem item;
    };
    const Row rows[] = {
        {"name and version", "numpy 1.21.0", {"numpy", "1.21.0"}},
        {"later fields ignored", "vx-tiny 0.1.0 /src/vx-tiny", {"vx-tiny", "0.1.0"}},
        {"single word", "numpy", {"numpy", ""}},
        {"empty line", "", {"", ""}},
        {"two spaces give an empty version", "numpy  1.0", {"numpy", ""}},
        {"leading space gives an empty name", " numpy 1.0", {"", "numpy"}},
        {"trailing space", "numpy ", {"numpy", ""}},
        {"lone space", " ", {"", ""}},
    };
    for (const Row& row : rows) {
        // The label names the failing row.
        EXPECT_EQ(package_item_from_line(row.line), row.item) << row.name;
    }
}

// Both implementations on the same text: ours on the text as given, the
// literal one on its CR LF form.
void expect_same_as_literal(const std::string& output, const std::string& label) {
    std::string ours_text = output;
    std::string literal_text = literal::to_crlf(output);
    const PackageReport ours = fill_package_list(ours_text);
    const PackageReport expected = literal::fill_package_list(literal_text);
    ASSERT_EQ(ours.installed_lines, expected.installed_lines) << label;
    ASSERT_EQ(ours.items, expected.items) << label;
    // The rewrite must match the literal rule's rewritten text once its CR LF breaks become LF.
    // ASSERT_* returns only from this helper, so the caller's loop goes on with the next text.
    ASSERT_EQ(ours_text, vx::text::replace_all(literal_text, "\r\n", "\n")) << label;
}

TEST(FillPackageList, equals_the_literal_rule_on_chosen_texts) {
    // These are edge cases: empty text, a lone CR, text made only of blanks, a 200-hyphen rule
    // against a 100-space run, and a CR just before CR LF.
    const std::string rows[] = {
        "",
        "-",
        "\n",
        "\r\n\r\n",
        "a\nb",
        "a\r\nb\r\nc",
        "  \n  \n  ",
        "t\n--\n" + std::string(33, ' ') + "x",
        "t\n" + std::string(200, '-') + "\nname" + std::string(100, ' ') + "1.0\n",
        "t\r\r\n-\r\r\nx  \r  y\r\n\r\n",
        "\r",
        "\n\r\n\n\rx",
    };
    for (const auto& row : rows) {
        expect_same_as_literal(row, "chosen text");
    }
    // Every table report is also checked against the literal rule.
    for (const ReportRow& report : report_rows()) {
        expect_same_as_literal(report.output, report.name);
    }
}

// Random texts built from the pieces a report is made of, plus stray bytes.
std::string random_text(std::mt19937& random) {
    static const std::string_view pieces[] = {
        "numpy",        "a",    "Package", "1.0", "-",  "--", "---------- -------",
        "\n",           "\r\n", "\r",      " ",   "  ", "\t", "包",
        "\xE3\x80\x80", "==",   "\xFF"};
    // A text has up to 60 pieces. With a chance of 1 in 6, a run of 3 to 70 spaces takes the place
    // of a piece, so long runs meet the pass limit.
    std::uniform_int_distribution<std::size_t> count(0, 60);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> spaces(3, 70);
    std::uniform_int_distribution<int> coin(0, 5);
    std::string text;
    for (std::size_t n = count(random); n > 0; --n) {
        if (coin(random) == 0) {
            text.append(spaces(random), ' ');
        } else {
            text += pieces[piece(random)];
        }
    }
    return text;
}

// A pip-like report with padded columns and random line ends.
std::string random_report(std::mt19937& random) {
    // There are 0 to 30 names, each 1 to 25 characters long. letter gives values 0 to 12: values 0
    // to 2 become a hyphen and the rest become 'd' to 'm', so about 3 in 13 characters add to the
    // hyphen count.
    std::uniform_int_distribution<std::size_t> packages(0, 30);
    std::uniform_int_distribution<std::size_t> length(1, 25);
    std::uniform_int_distribution<int> letter(0, 12);
    std::uniform_int_distribution<int> coin(0, 1);
    std::vector<std::string> names;
    for (std::size_t n = packages(random); n > 0; --n) {
        std::string name;
        for (std::size_t i = length(random); i > 0; --i) {
            const int c = letter(random);
            name += c < 3 ? '-' : static_cast<char>('a' + c);
        }
        names.push_back(name);
    }
    // The width starts at 7, the length of "Package", so the title always keeps at least one
    // space. For example, if the longest name has 10 characters, "Package" gets 4 spaces before
    // "Version".
    std::size_t width = 7;
    for (const auto& name : names) {
        width = std::max(width, name.size());
    }
    // Each line end is drawn on its own, so one report mixes LF and CR LF.
    const auto line_end = [&] { return coin(random) ? "\n" : "\r\n"; };
    std::string text = "Package" + std::string(width - 7 + 1, ' ') + "Version" + line_end();
    text += std::string(width, '-') + " " + std::string(7, '-') + line_end();
    for (const auto& name : names) {
        text += name + std::string(width - name.size() + 1, ' ') + "1.0" + line_end();
    }
    return text;
}

TEST(FillPackageList, equals_the_literal_rule_on_random_texts) {
    // The fixed seed makes any failure repeat, and the label carries the index i of the text that
    // failed.
    std::mt19937 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        expect_same_as_literal(random_text(random), "random text " + std::to_string(i));
        expect_same_as_literal(random_report(random), "random report " + std::to_string(i));
    }
}

}  // namespace
}  // namespace vx::packages
