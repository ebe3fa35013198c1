#pragma once
// Turns the bytes a command prints into the lines a terminal would show for
// them: carriage returns rewrite the line (progress bars end up as their last
// state), backspaces and tabs move the cursor, ANSI escape sequences (colours,
// erase-in-line, cursor columns) are applied or dropped instead of shown, other
// control characters are dropped, and bytes that are no valid UTF-8 become
// U+FFFD. Bytes may arrive in any pieces: a sequence cut between two chunks is
// completed by the next.
//
// Thread use: one object belongs to one thread at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::core {

class TerminalText {
public:
    // A line longer than this is broken, as a terminal window would wrap it.
    static constexpr std::size_t longest_line = 4096;

    void feed(std::string_view bytes);

    // Lines ended since the last call, oldest first, as UTF-8 without trailing blanks.
    std::vector<std::string> take_finished_lines();
    // The line being written (not ended yet), as UTF-8.
    std::string current_line() const;
    // Whether the current line changed since the last take_current_change().
    bool take_current_change();

    // All the lines a whole output shows, the unfinished last one included,
    // joined by "\n".
    static std::string render(std::string_view bytes);

private:
    enum class State {
        text,
        escape,
        escape_skip_one,
        control_sequence,
        string_sequence,
        string_escape
    };

    void decode(unsigned char byte);
    void put(char32_t code);
    void put_printable(char32_t code);
    void run_control_sequence(char final_byte);
    void end_line();

    State state_ = State::text;
    std::string parameters_;
    // An unfinished UTF-8 sequence: its code so far, the bytes still missing,
    // and the range the next byte must fall into.
    char32_t partial_code_ = 0;
    int missing_bytes_ = 0;
    unsigned char next_low_ = 0x80;
    unsigned char next_high_ = 0xBF;

    std::u32string line_;
    std::size_t cursor_ = 0;
    bool current_changed_ = false;
    std::vector<std::string> finished_;
};

// What pip says it downloads, from one line of its output: "Downloading
// NAME (SIZE)" gives "NAME (SIZE)" with NAME cut to its last path segment
// when pip wrote a URL. Nothing for any other line, or when pip gave no size.
std::optional<std::string> download_in_line(std::string_view line);

}  // namespace vx::core
