// What the live output and the last output show of a command's bytes: what a
// terminal would show, in every way the bytes may be cut into chunks.
#include "core/terminal_text.hpp"
#include "core/command_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::core {
namespace {

// One case: the raw bytes a command writes, and the text expected after rendering, with lines
// joined by "\n" and the unfinished last line included.
struct Row {
    const char* name;
    std::string bytes;
    std::string shown;
};

// Worked cases: each "\r" returns to column 0, so only " 100%" survives the progress row. In
// "abcd\x1b[2DX\x1b[CY", the cursor moves back to column 2, X overwrites c, the cursor steps over
// d and Y is appended, giving "abXdY". A tab after "a" pads to column 8. An overlong or surrogate
// form gives one U+FFFD per byte, but a truncated sequence gives a single one.
const Row rows[] = {
    {"plain lines", "Collecting vxdemo\nInstalling\n", "Collecting vxdemo\nInstalling"},
    {"unfinished last line is shown", "a\nb", "a\nb"},
    {"carriage return rewrites the line", "  10%\r  55%\r 100%\ndone\n", " 100%\ndone"},
    {"CR LF is one line break", "one\r\ntwo\r\n", "one\ntwo"},
    {"colours are dropped", "\x1b[31mERROR\x1b[0m: no\n", "ERROR: no"},
    {"erase to the end of the line", "progress 99%\r\x1b[Kok\n", "ok"},
    {"erase the whole line", "long text\r\x1b[2Kab\n", "ab"},
    {"cursor column", "abcdef\x1b[3GX\n", "abXdef"},
    {"cursor back and forward", "abcd\x1b[2DX\x1b[CY\n", "abXdY"},
    {"hidden cursor sequences show nothing", "\x1b[?25lbar\x1b[?25h\n", "bar"},
    {"title sequence ends at BEL", "\x1b]0;title\x07text\n", "text"},
    {"title sequence ends at ST", "\x1b]0;title\x1b\\text\n", "text"},
    {"charset selection shows nothing", "\x1b(Btext\n", "text"},
    {"backspace overwrites", "ab\bc\n", "ac"},
    {"tab moves to the next stop", "a\tb\n", "a       b"},
    {"other controls are dropped", std::string("a\x01\x7f") + "b\n", "ab"},
    {"invalid byte becomes U+FFFD",
     "a\xff"
     "b\n",
     "a\xEF\xBF\xBD"
     "b"},
    {"broken sequence becomes one U+FFFD",
     "a\xE4\xB8"
     "b\n",
     "a\xEF\xBF\xBD"
     "b"},
    {"overlong form is refused", "\xC0\xAF\n", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate is refused", "\xED\xA0\x80\n", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Chinese text passes", "安装 完成\n", "安装 完成"},
    {"C1 control is dropped",
     "a\xC2\x9B"
     "b\n",
     "ab"},
    {"trailing blanks are trimmed", "abc   \n", "abc"},
};

TEST(TerminalText, shows_what_a_terminal_would) {
    for (const Row& row : rows) {
        // render is the one-shot form: every byte is given at once and the whole text is compared.
        EXPECT_EQ(TerminalText::render(row.bytes), row.shown) << row.name;
    }
}

TEST(TerminalText, any_cut_into_chunks_shows_the_same) {
    for (const Row& row : rows) {
        // Every split point from 1 to size-1 is tried. Feeding the two halves must match one whole
        // feed in both the finished lines and the current line, so a UTF-8 character or escape
        // sequence cut in two must render as if it had arrived whole.
        for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
            TerminalText whole;
            whole.feed(row.bytes);
            TerminalText pieces;
            pieces.feed(std::string_view(row.bytes).substr(0, cut));
            pieces.feed(std::string_view(row.bytes).substr(cut));
            EXPECT_EQ(pieces.take_finished_lines(), whole.take_finished_lines())
                << row.name << " cut at " << cut;
            EXPECT_EQ(pieces.current_line(), whole.current_line()) << row.name << " cut at " << cut;
        }
    }
}

TEST(TerminalText, a_line_without_end_is_broken_at_the_longest_line) {
    TerminalText terminal;
    // A run of longest_line*2+5 characters with no newline gives two finished lines of
    // longest_line each and leaves the last five as the current line.
    terminal.feed(std::string(TerminalText::longest_line * 2 + 5, 'x'));
    const auto lines = terminal.take_finished_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), TerminalText::longest_line);
    EXPECT_EQ(terminal.current_line(), "xxxxx");
}

TEST(TerminalText, a_huge_cursor_move_stays_within_the_line) {
    TerminalText terminal;
    // Both counts are far beyond any line length; 99999999999 is even larger than a 32-bit integer
    // holds. Neither the column move nor the forward move may grow a line past longest_line.
    terminal.feed("\x1b[99999999999Ga\x1b[99999999Cb\n");
    const auto lines = terminal.take_finished_lines();
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), TerminalText::longest_line);
    }
}

TEST(DownloadInLine, names_the_file_pip_downloads_where_pip_gives_its_size) {
    struct DownloadRow {
        const char* line;
        std::optional<std::string> download;
    };
    // Only a "Downloading" line that carries a size in parentheses names a download. A URL is cut
    // to its last path segment with the "#" fragment removed. A line with no size, any other line,
    // and an empty name all give nullopt.
    const DownloadRow download_rows[] = {
        {"  Downloading vxslow-1.0-py3-none-any.whl (2.0 MB)",
         "vxslow-1.0-py3-none-any.whl (2.0 MB)"},
        {"  Downloading https://localhost:4433/files/vxslow-1.0-py3-none-any.whl#sha256=ab (120 "
         "kB)",
         "vxslow-1.0-py3-none-any.whl (120 kB)"},
        {"Downloading vxdemo-1.0.tar.gz", std::nullopt},
        {"Collecting vxdemo", std::nullopt},
        {"Downloading  ()", std::nullopt},
    };
    for (const auto& row : download_rows) {
        EXPECT_EQ(download_in_line(row.line), row.download) << row.line;
    }
}

TEST(CommandLog, hands_the_window_new_lines_and_keeps_the_whole_output) {
    CommandLog log;
    log.begin_operation("安装 vxdemo 包", true);
    // The command is recorded as the first line, prefixed with "$ ", as the expected new_lines
    // show.
    log.begin_command("python -m pip install vxdemo");
    // The bytes end in " 50%" with no newline, so that text is the current line and not a finished
    // one.
    log.append("Collecting vxdemo\n  Downloading vxdemo-1.0-py3-none-any.whl (2 kB)\n 50%");
    CommandLogUpdate first = log.take_update();
    EXPECT_TRUE(first.running);
    EXPECT_TRUE(first.cancellable);
    EXPECT_EQ(first.title, "安装 vxdemo 包");
    EXPECT_EQ(first.new_lines,
              (std::vector<std::string>{"$ python -m pip install vxdemo", "Collecting vxdemo",
                                        "  Downloading vxdemo-1.0-py3-none-any.whl (2 kB)"}));
    EXPECT_EQ(first.current_line, " 50%");
    EXPECT_EQ(first.download, "vxdemo-1.0-py3-none-any.whl (2 kB)");

    // Nothing was appended, so no lines and no current line come back: an update holds only what
    // is new since the last take_update.
    CommandLogUpdate nothing_new = log.take_update();
    EXPECT_TRUE(nothing_new.new_lines.empty());
    EXPECT_FALSE(nothing_new.current_line);

    // "\r100%" overwrites the unfinished " 50%" line, so "100%" is the finished line. Neither the
    // update nor the last output text keeps " 50%".
    log.append("\r100%\nSuccessfully installed vxdemo-1.0\n");
    log.end_operation();
    CommandLogUpdate last = log.take_update();
    EXPECT_FALSE(last.running);
    EXPECT_EQ(last.new_lines,
              (std::vector<std::string>{"100%", "Successfully installed vxdemo-1.0"}));
    // The text holds every rendered line since begin_command, including lines already handed out,
    // with no newline at the end.
    EXPECT_EQ(log.last_output_text(),
              "$ python -m pip install vxdemo\nCollecting vxdemo\n"
              "  Downloading vxdemo-1.0-py3-none-any.whl (2 kB)\n100%\n"
              "Successfully installed vxdemo-1.0");
}

TEST(CommandLog, cancel_is_taken_only_while_a_cancellable_operation_runs) {
    CommandLog log;
    // With no operation running, a cancel request is refused.
    EXPECT_FALSE(log.request_cancel()) << "nothing runs";
    log.begin_operation("卸载 vxdemo 包", true);
    EXPECT_TRUE(log.request_cancel());
    EXPECT_TRUE(log.cancel_requested());
    EXPECT_TRUE(log.cancel_signal().raised());
    // After stop_cancelling, request_cancel is refused for the rest of that operation, and
    // begin_operation clears a cancel left by an earlier operation.
    log.stop_cancelling();
    log.end_operation();

    log.begin_operation("next", true);
    EXPECT_FALSE(log.cancel_requested()) << "an earlier cancel is forgotten";
    log.stop_cancelling();
    EXPECT_FALSE(log.request_cancel()) << "the reload runs to its end";
    EXPECT_FALSE(log.cancel_requested());
}

TEST(CommandLog, a_window_that_does_not_look_gets_the_newest_lines_and_the_count_of_the_rest) {
    CommandLog log;
    log.begin_operation("many", false);
    std::string bytes;
    // The lines are numbered 0 to limit+499. Nobody takes an update until all of them are
    // appended, so the first 500 are dropped and only their count is reported.
    const std::size_t total = CommandLog::waiting_line_limit + 500;
    for (std::size_t line = 0; line < total; ++line) {
        bytes += std::to_string(line) + "\n";
    }
    log.append(bytes);
    CommandLogUpdate update = log.take_update();
    EXPECT_EQ(update.new_lines.size(), CommandLog::waiting_line_limit);
    EXPECT_EQ(update.dropped_lines, 500u);
    EXPECT_EQ(update.new_lines.back(), std::to_string(total - 1));
    // last_output keeps the raw bytes in full; the line limit applies only to what the window is
    // handed.
    EXPECT_EQ(log.last_output(), bytes) << "the last output keeps every line";
}

}  // namespace
}  // namespace vx::core
