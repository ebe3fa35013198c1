// The text helpers on any bytes: no crash; UTF-8 conversion gives valid UTF-8
// and keeps valid text as it is; splitting and joining give the text back.
//   input: text \0 separator
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "text/text.hpp"

namespace {

// Puts separator only between neighbours, never before the first piece or after the last; no
// pieces give an empty string.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += pieces[i];
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx::text;
    const vx::fuzz::FuzzInput input(data, size);
    const std::string_view text = input.text();
    const std::string_view separator = input.field(0, crlf);

    const std::string converted = utf8_to_text(text);
    VX_FUZZ_CHECK(is_valid_utf8(converted));
    // Both directions are checked: valid UTF-8 must come back unchanged, and any invalid input
    // must come back changed.
    VX_FUZZ_CHECK(is_valid_utf8(text) == (converted == text));

    for (const std::string& line : split_lines(text)) {
        VX_FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    // Lines may be fewer but never more than the newlines allow, e.g. "a\nb" has one "\n", so at
    // most two lines.
    VX_FUZZ_CHECK(split_lines(text).size() <= count_occurrences(text, "\n") + 1);

    const std::vector<std::string> pieces = split(text, separator);
    if (!separator.empty()) {
        // Only a last piece that would be empty is missing from the join.
        const std::string back = joined(pieces, separator);
        // E.g. "a,b," split on "," may give ["a","b"], which joins to "a,b"; adding the separator
        // gives back the text.
        VX_FUZZ_CHECK(back == text || back + std::string(separator) == text);
        VX_FUZZ_CHECK(pieces.size() <= count_occurrences(text, separator) + 1);
    }

    const std::string trimmed = trim(text);
    // Trimming may only cut from the text, so its result must still occur inside it.
    VX_FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
    VX_FUZZ_CHECK(to_lower_ascii(text).size() == text.size());
    VX_FUZZ_CHECK(equals_ignoring_case(to_upper_ascii(text), to_lower_ascii(text)));
    if (!separator.empty()) {
        const std::size_t at = find_ignoring_case(text, separator);
        VX_FUZZ_CHECK(at == std::string::npos ||
                      equals_ignoring_case(text.substr(at, separator.size()), separator));
        // The count called with false must agree with the case-ignoring search: no match exactly
        // when the count is zero.
        VX_FUZZ_CHECK((at == std::string::npos) ==
                      (count_occurrences(text, separator, false) == 0));
        // Each counted occurrence vanishes whole, e.g. "abab" without "ab": count 2, size 4 - 2*2
        // = 0.
        VX_FUZZ_CHECK(remove_all(text, separator).size() ==
                      text.size() - count_occurrences(text, separator) * separator.size());
    }
    std::string affixed(text);
    trim_affix(affixed, separator);
    // trim_affix works in place and must leave a piece of the original, even when the separator is
    // empty.
    VX_FUZZ_CHECK(text.find(affixed) != std::string_view::npos);
    return 0;
}
