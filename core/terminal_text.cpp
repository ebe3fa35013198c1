/*
 * Turns a child's raw output bytes into the lines a terminal would show. feed decodes UTF-8 one
 * byte at a time, and put passes each code point through a small escape-sequence state machine. It
 * then applies carriage return, backspace, tab and a few cursor and erase sequences to the current
 * line. end_line queues finished lines for take_finished_lines, while current_line and
 * take_current_change let a caller redraw the unfinished line. render does all of this in one
 * pass, and download_in_line shortens a "Downloading NAME (SIZE)" line.
 */
#include "core/terminal_text.hpp"
#include "text/text.hpp"

#include <algorithm>

namespace vx::core {
namespace {

// Stands for malformed or cut-off UTF-8.
constexpr char32_t replacement = 0xFFFD;
constexpr char32_t escape_char = 0x1B;
// Tab stops fall every 8 columns: a tab from column 3 goes to 8, and from 8 goes to 16.
constexpr std::size_t tab_width = 8;
// Enough for any real parameter list; longer ones are junk and not kept.
constexpr std::size_t longest_parameters = 32;

std::string to_utf8(const std::u32string& line) {
    std::string out;
    out.reserve(line.size());
    for (char32_t code : line) {
        text::append_utf8(out, code);
    }
    return out;
}

// The first number of a parameter list such as "2" or "1;31"; `fallback` when absent.
std::size_t first_parameter(const std::string& parameters, std::size_t fallback) {
    std::size_t value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c < '0' || c > '9') {
            break;
        }
        any = true;
        // The cap keeps long digit runs from overflowing. "1;31" gives 1, and ";5" gives the
        // fallback because it starts with no digit.
        value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(c - '0'), 100000);
    }
    return any ? value : fallback;
}

}  // namespace

void TerminalText::feed(std::string_view bytes) {
    for (char c : bytes) {
        decode(static_cast<unsigned char>(c));
    }
}

void TerminalText::decode(unsigned char byte) {
    // Inside a multi-byte sequence, next_low_ and next_high_ bound the byte allowed next.
    if (missing_bytes_ > 0) {
        if (byte >= next_low_ && byte <= next_high_) {
            // Each continuation byte adds 6 bits. For E2 82 AC: 2, then (2<<6)|0x02 = 0x82, then
            // (0x82<<6)|0x2C = 0x20AC.
            partial_code_ = (partial_code_ << 6) | (byte & 0x3F);
            // Only the first continuation byte has a narrowed range.
            next_low_ = 0x80;
            next_high_ = 0xBF;
            if (--missing_bytes_ == 0) {
                put(partial_code_);
            }
            return;
        }
        // The sequence broke off: it stands as one replacement character and
        // this byte starts afresh.
        missing_bytes_ = 0;
        // The byte that broke the sequence then falls through and is decoded as a fresh start.
        put(replacement);
    }
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (byte < 0x80) {
        put(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        partial_code_ = byte & 0x1F;
        missing_bytes_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        partial_code_ = byte & 0x0F;
        missing_bytes_ = 2;
        // No overlong forms, no surrogates.
        if (byte == 0xE0) {
            // E0 needs A0 or above to rule out overlong forms, and ED stops at 9F to keep out
            // U+D800 to U+DFFF.
            next_low_ = 0xA0;
        } else if (byte == 0xED) {
            next_high_ = 0x9F;
        }
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        partial_code_ = byte & 0x07;
        missing_bytes_ = 3;
        // F0 needs 90 or above to rule out overlong forms, and F4 stops at 8F so nothing goes past
        // U+10FFFF.
        if (byte == 0xF0) {
            next_low_ = 0x90;
        } else if (byte == 0xF4) {
            next_high_ = 0x8F;
        }
    } else {
        // C0, C1, F5 to FF and stray continuation bytes each become one replacement.
        put(replacement);
    }
}

void TerminalText::put(char32_t code) {
    // Code points that belong to an escape sequence return here. Only the text state, or a broken
    // control sequence, reaches the handling below.
    switch (state_) {
        case State::text:
            break;
        case State::escape:
            if (code == '[') {
                state_ = State::control_sequence;
                parameters_.clear();
            } else if (code == ']' || code == 'P' || code == 'X' || code == '^' || code == '_') {
                // String sequences are skipped whole, up to BEL or ESC followed by a backslash.
                state_ = State::string_sequence;
            } else if (code == '(' || code == ')' || code == '*' || code == '+' || code == '#' ||
                       code == '%') {
                state_ = State::escape_skip_one;
            } else if (code == escape_char) {
                // A second escape starts over.
            } else {
                state_ = State::text;  // a two-character sequence: nothing to show
            }
            return;
        case State::escape_skip_one:
            state_ = State::text;
            return;
        case State::control_sequence:
            // A final byte ends the sequence: "ESC [ 2 K" leaves parameters "2" and final byte K.
            if (code >= 0x40 && code <= 0x7E) {
                state_ = State::text;
                run_control_sequence(static_cast<char>(code));
                return;
            }
            if (code >= 0x20 && code <= 0x3F) {
                // Parameters past the limit are dropped, but the sequence is still consumed up to
                // its final byte.
                if (parameters_.size() < longest_parameters) {
                    parameters_ += static_cast<char>(code);
                }
                return;
            }
            // Anything else breaks the sequence off and counts as itself.
            state_ = State::text;
            // The breaking character falls through to the text handling, so a newline inside a
            // broken sequence still ends the line.
            break;
        case State::string_sequence:
            if (code == 0x07) {
                state_ = State::text;
            } else if (code == escape_char) {
                state_ = State::string_escape;
            }
            return;
        case State::string_escape:
            state_ = code == '\\' ? State::text : State::string_sequence;
            return;
    }

    switch (code) {
        case '\n':
            end_line();
            return;
        case '\r':
            // Later text overwrites from column 0, so "50%\r75%" shows "75%".
            cursor_ = 0;
            return;
        case '\b':
            if (cursor_ > 0) {
                --cursor_;
            }
            return;
        case '\t':
            // A tab is clamped to the last column.
            cursor_ = std::min((cursor_ / tab_width + 1) * tab_width, longest_line - 1);
            return;
        case escape_char:
            state_ = State::escape;
            return;
        default:
            break;
    }
    // Other C0 controls, DEL and the C1 controls show nothing.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
        return;
    }
    put_printable(code);
}

void TerminalText::put_printable(char32_t code) {
    // A full line is ended first, so long output wraps onto the next line.
    if (cursor_ >= longest_line) {
        end_line();
    }
    if (cursor_ < line_.size()) {
        line_[cursor_] = code;
    } else {
        // When the cursor is past the end, after a tab or a CSI C, the gap is padded with spaces.
        line_.resize(cursor_, U' ');
        line_.push_back(code);
    }
    ++cursor_;
    current_changed_ = true;
}

void TerminalText::run_control_sequence(char final_byte) {
    // Private sequences ("?25l", cursor visibility and the like) change nothing shown.
    if (!parameters_.empty() && (parameters_[0] == '?' || parameters_[0] == '>')) {
        return;
    }
    switch (final_byte) {
        case 'K': {
            // Mode 0 erases from the cursor to the end, 1 erases from the start through the
            // cursor, and 2 erases the whole line.
            const std::size_t mode = first_parameter(parameters_, 0);
            if (mode == 0) {
                if (cursor_ < line_.size()) {
                    line_.resize(cursor_);
                }
            } else if (mode == 1) {
                // The min keeps the fill inside the line when the cursor is past its end.
                std::fill(line_.begin(), line_.begin() + std::min(cursor_ + 1, line_.size()), U' ');
            } else if (mode == 2) {
                line_.clear();
            }
            current_changed_ = true;
            return;
        }
        case 'G':
            // Columns are 1-based, and 0 or a missing value counts as 1, so "ESC[5G" puts the
            // cursor at 4.
            cursor_ = std::min(std::max<std::size_t>(first_parameter(parameters_, 1), 1) - 1,
                               longest_line - 1);
            return;
        case 'C':
            cursor_ = std::min(cursor_ + std::max<std::size_t>(first_parameter(parameters_, 1), 1),
                               longest_line - 1);
            return;
        case 'D': {
            const std::size_t back = std::max<std::size_t>(first_parameter(parameters_, 1), 1);
            // The move stops at column 0.
            cursor_ = back > cursor_ ? 0 : cursor_ - back;
            return;
        }
        default:
            // Colours, scrolling, moves between lines: nothing a list of lines shows.
            return;
    }
}

void TerminalText::end_line() {
    // Trailing spaces left by padding or erasing are trimmed before the line is stored.
    while (!line_.empty() && line_.back() == U' ') {
        line_.pop_back();
    }
    finished_.push_back(to_utf8(line_));
    line_.clear();
    cursor_ = 0;
    current_changed_ = true;
}

// The swap leaves finished_ empty, so each line is handed out once.
std::vector<std::string> TerminalText::take_finished_lines() {
    std::vector<std::string> lines;
    lines.swap(finished_);
    return lines;
}

std::string TerminalText::current_line() const {
    // This is a copy, so line_ is left as it is and later bytes still complete the pending
    // sequence.
    std::u32string shown = line_;
    if (missing_bytes_ > 0) {
        // Not completed yet; shown as the terminal would show it if nothing followed.
        shown.push_back(replacement);
    }
    while (!shown.empty() && shown.back() == U' ') {
        shown.pop_back();
    }
    return to_utf8(shown);
}

// Reading clears the flag, so each change is reported once.
bool TerminalText::take_current_change() {
    const bool changed = current_changed_;
    current_changed_ = false;
    return changed;
}

std::string TerminalText::render(std::string_view bytes) {
    TerminalText terminal;
    terminal.feed(bytes);
    std::string text;
    for (const std::string& line : terminal.finished_) {
        text += line;
        text += '\n';
    }
    text += terminal.current_line();
    // One trailing newline is removed: "a\nb\n" renders as "a\nb".
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::optional<std::string> download_in_line(std::string_view line) {
    constexpr std::string_view word = "Downloading ";
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || !line.substr(start).starts_with(word)) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(start + word.size());
    while (!rest.empty() && rest.back() == ' ') {
        rest.remove_suffix(1);
    }
    const std::size_t open = rest.rfind(" (");
    if (open == std::string_view::npos || open == 0 || !rest.ends_with(')') ||
        rest.size() - open <= 3) {
        return std::nullopt;
    }
    std::string_view name = rest.substr(0, open);
    const std::size_t query = name.find_first_of("#?");
    // A query or fragment is cut only from URLs, so plain names that contain '#' or '?' are kept
    // whole.
    if (query != std::string_view::npos && name.find("://") != std::string_view::npos) {
        name = name.substr(0, query);
    }
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && slash + 1 < name.size()) {
        name = name.substr(slash + 1);
    }
    return std::string(name) + std::string(rest.substr(open));
}

}  // namespace vx::core
