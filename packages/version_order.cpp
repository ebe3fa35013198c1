/*
 * Turns pip-style version texts into comparison keys and orders them the way pip does. Each text
 * is trimmed and lowercased, then a Reader walks it once while parse_version fills a VersionKey.
 * Parts the text leaves out keep default values chosen to sort where pip sorts them. compare_keys
 * then compares the fields in precedence order. compare_versions compares two texts, and
 * newest_first sorts a list using keys parsed once per entry; in both, a text that does not parse
 * sorts below every parsed one.
 */
#include "packages/version_order.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>

#include "text/text.hpp"

namespace vx::packages {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only, so the result does not depend on the locale; it is used to accept the characters of
// local segments.
bool is_alnum(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The parts of a version that take part in the comparison, ready to compare:
// every missing part holds the value that puts it where pip puts it.
struct VersionKey {
    std::uint64_t epoch = 0;
    std::vector<std::uint64_t> release;  // without trailing zeros
    // Pre-release: phase 0 a, 1 b, 2 rc; -1 for a bare development release
    // (before every pre-release), 3 for none (after every pre-release).
    int pre_phase = 3;
    std::uint64_t pre_number = 0;
    bool has_post = false;
    std::uint64_t post_number = 0;
    bool has_dev = false;
    std::uint64_t dev_number = 0;
    // Local segments: a number sorts after every word.
    std::vector<std::variant<std::string, std::uint64_t>> local;
    // Set only after "+"; a parsed local part always has at least one segment, because an empty
    // segment rejects the whole text.
    bool has_local = false;
};

// A cursor over the lowered text. Each take_* either consumes what it matched and returns true, or
// leaves the position unchanged; rewind lets callers undo a partial match.
class Reader {
public:
    explicit Reader(std::string text) : text_(std::move(text)) {}

    bool done() const { return at_ == text_.size(); }
    // Yields '\0' at the end, so take never matches past the text.
    char peek() const { return done() ? '\0' : text_[at_]; }
    bool take(char c) {
        if (peek() == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool take_separator() { return take('.') || take('-') || take('_'); }
    bool take_word(std::string_view word) {
        if (std::string_view(text_).substr(at_).starts_with(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    std::optional<std::uint64_t> number() {
        const std::size_t start = at_;
        std::uint64_t value = 0;
        while (!done() && is_digit(peek())) {
            // Absurdly long numbers saturate instead of wrapping round.
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Once the value is UINT64_MAX it stays there, because the test stays true for every
            // later digit.
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
            ++at_;
        }
        // Nothing is consumed when no digit follows, so in "1.a" the "." is left for the caller.
        return at_ == start ? std::nullopt : std::optional(value);
    }
    std::size_t position() const { return at_; }
    void rewind(std::size_t to) { at_ = to; }
    std::string rest() const { return text_.substr(at_); }

private:
    std::string text_;
    std::size_t at_ = 0;
};

// Optional separator, then one of the words, then an optional separator and
// number; the phase is the index of the word's group.
struct Suffix {
    int phase = -1;
    std::uint64_t number = 0;
    bool found = false;
};

// A word matched without a number still counts, with number 0: "1.0rc" reads as rc 0. If no word
// matches, the leading separator is given back too.
Suffix read_suffix(Reader& reader,
                   std::initializer_list<std::pair<std::string_view, int>> spellings) {
    const std::size_t start = reader.position();
    reader.take_separator();
    for (const auto& [word, phase] : spellings) {
        if (reader.take_word(word)) {
            const std::size_t after_word = reader.position();
            reader.take_separator();
            Suffix suffix{phase, 0, true};
            if (const auto n = reader.number()) {
                suffix.number = *n;
            } else {
                // Undoes the separator as well, so in "1.0a." the trailing "." stays unread and
                // the text is later rejected.
                reader.rewind(after_word);
            }
            return suffix;
        }
    }
    reader.rewind(start);
    return {};
}

std::optional<VersionKey> parse_version(std::string_view raw) {
    // Lowercasing makes "1.0RC1" and "1.0rc1" equal; a leading "v" is skipped.
    Reader reader(text::to_lower_ascii(std::string(text::trim(raw))));
    VersionKey key;
    reader.take('v');
    auto first = reader.number();
    if (!first) {
        return std::nullopt;
    }
    // "2!1.0" gives epoch 2 and a release starting at 1; "2!" with nothing after it is not a
    // version.
    if (reader.take('!')) {
        key.epoch = *first;
        first = reader.number();
        if (!first) {
            return std::nullopt;
        }
    }
    key.release.push_back(*first);
    for (;;) {
        const std::size_t before = reader.position();
        if (!reader.take('.')) {
            break;
        }
        if (const auto part = reader.number()) {
            key.release.push_back(*part);
        } else {
            // "1.a" ends the release at "1" and leaves ".a" for the suffix readers.
            reader.rewind(before);
            break;
        }
    }
    // "1.0.0" becomes [1], so it compares equal to "1.0"; "0.0" becomes [0] and is then emptied,
    // which still sorts before any non-zero release.
    while (key.release.size() > 1 && key.release.back() == 0) {
        key.release.pop_back();
    }
    if (key.release.size() == 1 && key.release.back() == 0) {
        key.release.clear();
    }

    // Longer spellings first, so that "alpha" is not read as "a" + "lpha".
    const Suffix pre = read_suffix(reader, {{"alpha", 0},
                                            {"a", 0},
                                            {"beta", 1},
                                            {"b", 1},
                                            {"preview", 2},
                                            {"pre", 2},
                                            {"rc", 2},
                                            {"c", 2}});
    if (pre.found) {
        key.pre_phase = pre.phase;
        key.pre_number = pre.number;
    }
    // An implicit post release such as "1.0-1" gives post 1. Without a number the dash is given
    // back, so "1.0-dev" is still read as a development release.
    if (const std::size_t before = reader.position(); reader.take('-')) {
        if (const auto n = reader.number()) {
            key.has_post = true;
            key.post_number = *n;
        } else {
            reader.rewind(before);
        }
    }
    if (!key.has_post) {
        const Suffix post = read_suffix(reader, {{"post", 0}, {"rev", 0}, {"r", 0}});
        if (post.found) {
            key.has_post = true;
            key.post_number = post.number;
        }
    }
    const Suffix dev = read_suffix(reader, {{"dev", 0}});
    if (dev.found) {
        key.has_dev = true;
        key.dev_number = dev.number;
        // A bare "1.0.dev1" gets phase -1, so it sorts before "1.0a1". "1.0a1.dev1" keeps phase 0
        // and "1.0.post1.dev1" keeps phase 3; there the dev flag alone puts them just before
        // "1.0a1" and "1.0.post1".
        if (!pre.found && !key.has_post) {
            key.pre_phase = -1;
        }
    }
    // Everything after "+" must be alphanumeric segments split by ".", "-" or "_". A leading,
    // trailing or doubled separator, or any other character, rejects the whole text.
    if (reader.take('+')) {
        key.has_local = true;
        std::string segment;
        const auto close_segment = [&] {
            if (segment.empty()) {
                return false;
            }
            if (std::all_of(segment.begin(), segment.end(), is_digit)) {
                // Keeping 18 digits keeps stoull within range; a longer run compares by its first
                // 18 digits only.
                key.local.emplace_back(std::uint64_t(std::stoull(segment.substr(0, 18))));
            } else {
                key.local.emplace_back(segment);
            }
            segment.clear();
            return true;
        };
        for (const char c : reader.rest()) {
            if (c == '.' || c == '-' || c == '_') {
                if (!close_segment()) {
                    return std::nullopt;
                }
            } else if (is_alnum(c)) {
                segment += c;
            } else {
                return std::nullopt;
            }
        }
        if (!close_segment()) {
            return std::nullopt;
        }
        return key;
    }
    // Any unread remainder, as in "1.0foo", means the text is no version.
    if (!reader.done()) {
        return std::nullopt;
    }
    return key;
}

// Needs only operator<, so it serves numbers, vectors (lexicographic), strings and variants alike.
template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// "1.0+x" sorts after "1.0". Segments compare one by one, words by bytes, and a longer list wins
// over its own prefix: "1.0+a" < "1.0+a.1".
int compare_local(const VersionKey& a, const VersionKey& b) {
    if (a.has_local != b.has_local) {
        return a.has_local ? 1 : -1;
    }
    const std::size_t common = std::min(a.local.size(), b.local.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto& x = a.local[i];
        const auto& y = b.local[i];
        // Variant index 1 is the number alternative.
        if (x.index() != y.index()) {
            return x.index() == 1 ? 1 : -1;  // a number is newer than a word
        }
        if (const int c = three_way(x, y); c != 0) {
            return c;
        }
    }
    return three_way(a.local.size(), b.local.size());
}

int compare_keys(const VersionKey& a, const VersionKey& b) {
    if (const int c = three_way(a.epoch, b.epoch); c != 0) {
        return c;
    }
    if (const int c = three_way(a.release, b.release); c != 0) {
        return c;
    }
    // Phase 3 (no pre-release) puts "2.0" after "2.0rc1", and -1 puts a bare dev release before
    // both.
    if (const int c = three_way(a.pre_phase, b.pre_phase); c != 0) {
        return c;
    }
    if (const int c = three_way(a.pre_number, b.pre_number); c != 0) {
        return c;
    }
    // false < true, so "1.0" sorts before "1.0.post1".
    if (const int c = three_way(a.has_post, b.has_post); c != 0) {
        return c;
    }
    if (const int c = three_way(a.post_number, b.post_number); c != 0) {
        return c;
    }
    // A development release comes before the release it leads to.
    if (const int c = three_way(!a.has_dev, !b.has_dev); c != 0) {
        return c;
    }
    if (const int c = three_way(a.dev_number, b.dev_number); c != 0) {
        return c;
    }
    return compare_local(a, b);
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
    const auto key_a = parse_version(a);
    const auto key_b = parse_version(b);
    if (key_a && key_b) {
        return compare_keys(*key_a, *key_b);
    }
    if (key_a || key_b) {
        // A parsed version is always newer than text that does not parse.
        return key_a ? 1 : -1;
    }
    // Neither side parses, so they compare by bytes: "abc" vs "abd" gives -1.
    return three_way(a, b);
}

std::vector<std::string> newest_first(std::vector<std::string> versions) {
    struct Entry {
        std::optional<VersionKey> key;
        std::string text;
    };
    std::vector<Entry> entries;
    entries.reserve(versions.size());
    for (std::string& version : versions) {
        auto key = parse_version(version);
        entries.push_back({std::move(key), std::move(version)});
    }
    // Parsed once, compared many times: a record with thousands of releases
    // sorts in a few milliseconds.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        if (x.key && y.key) {
            return compare_keys(*x.key, *y.key) > 0;
        }
        if (x.key || y.key) {
            return x.key.has_value();
        }
        return x.text > y.text;
    });
    std::vector<std::string> sorted;
    sorted.reserve(entries.size());
    for (Entry& entry : entries) {
        sorted.push_back(std::move(entry.text));
    }
    return sorted;
}

}  // namespace vx::packages
