/*
 * Builds and queries a compact index of project names for suggestions. Each name is kept twice, in
 * two buffers of "\n"-ended entries with 32-bit start offsets: keys_ holds the normalized keys in
 * ascending order, shown_ the spelling to display. Each starts vector has one extra final offset,
 * so entry i runs from starts[i] to starts[i + 1] - 1. build sorts and drops repeated keys,
 * build_in_order checks an order already given, and both finish with index_grams, which records
 * which characters and character pairs occur in each block of 64 names. suggest binary-searches
 * for names starting with the text, then uses that table to search only candidate blocks for names
 * containing it.
 */
#include "names/name_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>

#include "names/name_rules.hpp"

namespace vx::names {
namespace {

// The buffers are addressed with 32-bit offsets; a list never comes near it
// (a whole page is capped far below), but a build never overflows them.
constexpr std::size_t max_buffer_bytes = std::numeric_limits<std::uint32_t>::max();

// Names per block of the character index.
constexpr std::size_t block_names = 64;
// A normalized name holds a-z, 0-9 and "-" only.
constexpr int alphabet = 37;
// Grams 0 to 36 are single characters and 37 onwards are ordered pairs: 37 + 37 * 37 = 1406 grams
// in all.
constexpr int gram_count = alphabet + alphabet * alphabet;

// The character's place in the alphabet, -1 for one no name holds.
constexpr std::array<std::int8_t, 256> alphabet_places = [] {
    // Every other byte stays -1, "\n" included; index_grams relies on this to find where a name
    // ends.
    std::array<std::int8_t, 256> places{};
    places.fill(-1);
    for (int c = 'a'; c <= 'z'; ++c) {
        places[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a');
    }
    for (int c = '0'; c <= '9'; ++c) {
        places[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(26 + c - '0');
    }
    places['-'] = 36;
    return places;
}();

int letter_of(char c) {
    return alphabet_places[static_cast<unsigned char>(c)];
}

int pair_gram(int first, int second) {
    // For example, "ab" gives 37 + 0 * 37 + 1 = 38, and "--" gives 37 + 36 * 37 + 36 = 1405, the
    // last gram.
    return alphabet + first * alphabet + second;
}

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Appends one entry and its "\n"; false when the buffer would overflow.
bool append_entry(std::string& text, std::vector<std::uint32_t>& starts, std::string_view entry) {
    // The + 1 is the "\n" that ends every entry.
    if (text.size() + entry.size() + 1 > max_buffer_bytes) {
        return false;
    }
    starts.push_back(static_cast<std::uint32_t>(text.size()));
    text += entry;
    text += '\n';
    return true;
}

}  // namespace

NameIndex NameIndex::build(const std::vector<std::string_view>& names) {
    // The normalized names first, in one buffer, then an order over them.
    std::string all_keys;
    std::vector<std::uint32_t> all_starts;
    // The + 1 is room for the closing offset pushed after the loop.
    all_starts.reserve(names.size() + 1);
    std::size_t total = 0;
    for (std::string_view name : names) {
        total += name.size() + 1;
    }
    // Only the reservation is capped; the limit itself is enforced inside the loop.
    all_keys.reserve(std::min(total, max_buffer_bytes));
    for (std::string_view name : names) {
        const std::size_t start = all_keys.size();
        append_normalized_name(all_keys, name);
        all_keys += '\n';
        // The name that would cross the limit is dropped, together with every name after it;
        // resize removes its partial append.
        if (all_keys.size() > max_buffer_bytes) {
            all_keys.resize(start);
            break;
        }
        all_starts.push_back(static_cast<std::uint32_t>(start));
    }
    const std::size_t taken = all_starts.size();
    // This closing offset gives the last taken key an end; key_of subtracts 1 to leave out the
    // "\n".
    all_starts.push_back(static_cast<std::uint32_t>(all_keys.size()));
    const auto key_of = [&](std::size_t i) {
        return std::string_view(all_keys).substr(all_starts[i],
                                                 all_starts[i + 1] - all_starts[i] - 1);
    };

    std::vector<std::uint32_t> order(taken);
    std::iota(order.begin(), order.end(), 0u);
    const auto by_key = [&](std::uint32_t a, std::uint32_t b) { return key_of(a) < key_of(b); };
    // An order that is already sorted is not sorted again. The sort is stable, so among equal keys
    // the earlier name comes first, and that is the spelling kept below.
    if (!std::is_sorted(order.begin(), order.end(), by_key)) {
        std::stable_sort(order.begin(), order.end(), by_key);
    }

    NameIndex index;
    index.keys_.reserve(all_keys.size());
    index.shown_.reserve(all_keys.size());
    index.key_starts_.reserve(taken + 1);
    index.shown_starts_.reserve(taken + 1);
    std::string_view previous;
    bool first = true;
    for (std::uint32_t i : order) {
        const std::string_view key = key_of(i);
        // After the sort, equal keys are adjacent, so comparing with the previous one finds every
        // repeat.
        if (!first && key == previous) {
            continue;  // the same project spelt another way: the first spelling stays
        }
        first = false;
        previous = key;
        append_entry(index.keys_, index.key_starts_, key);
        // The shown buffer gets the name exactly as given, not normalized.
        append_entry(index.shown_, index.shown_starts_, names[i]);
    }
    index.key_starts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
    index.shown_starts_.push_back(static_cast<std::uint32_t>(index.shown_.size()));
    index.index_grams();
    return index;
}

std::optional<NameIndex> NameIndex::build_in_order(const std::vector<std::string_view>& names) {
    NameIndex index;
    std::size_t total = 0;
    for (std::string_view name : names) {
        total += name.size() + 1;
    }
    // The check uses the raw sizes plus one "\n" each, before anything is built.
    if (total > max_buffer_bytes) {
        return std::nullopt;
    }
    index.keys_.reserve(total);
    index.shown_.reserve(total);
    index.key_starts_.reserve(names.size() + 1);
    index.shown_starts_.reserve(names.size() + 1);
    std::size_t previous_start = 0;
    for (std::string_view name : names) {
        const std::size_t start = index.keys_.size();
        append_normalized_name(index.keys_, name);
        // The key just appended runs to the end of the buffer and has no "\n" yet.
        const std::string_view key = std::string_view(index.keys_).substr(start);
        if (start > 0) {
            // The previous key runs from previous_start up to, but not including, the "\n" just
            // before start.
            const std::string_view previous =
                std::string_view(index.keys_).substr(previous_start, start - 1 - previous_start);
            // Keys must rise strictly: a repeat or a step back gives nothing, and read_cache_text
            // takes that as damage.
            if (!(previous < key)) {
                return std::nullopt;
            }
        }
        index.keys_ += '\n';
        index.key_starts_.push_back(static_cast<std::uint32_t>(start));
        previous_start = start;
        append_entry(index.shown_, index.shown_starts_, name);
    }
    index.key_starts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
    index.shown_starts_.push_back(static_cast<std::uint32_t>(index.shown_.size()));
    index.index_grams();
    return index;
}

void NameIndex::index_grams() {
    // Blocks are rounded up: 130 names make 3 blocks (64, 64 and 2 names).
    const std::size_t blocks = (size() + block_names - 1) / block_names;
    // Block b is bit b % 64 of word b / 64. gram_blocks_ holds one row of words_per_gram_ words
    // per gram, so a gram's blocks are contiguous; 130 names need 1 word per gram.
    words_per_gram_ = (blocks + 63) / 64;
    gram_blocks_.assign(static_cast<std::size_t>(gram_count) * words_per_gram_, 0);
    // Each block's grams are gathered in a small set first, so that the large
    // table is written once per gram and block, not once per character.
    std::array<std::uint64_t, (gram_count + 63) / 64> in_block{};
    // The 1406 gram bits fit in 22 words.
    for (std::size_t block = 0; block < blocks; ++block) {
        in_block.fill(0);
        const std::size_t end = std::min(size(), (block + 1) * block_names);
        int previous = -1;
        // The block's bytes run from its first key up to the start of the key after its last,
        // which is the closing offset for the final block.
        for (std::size_t at = key_starts_[block * block_names]; at < key_starts_[end]; ++at) {
            const int letter = letter_of(keys_[at]);
            if (letter < 0) {
                // Resetting previous keeps a pair from spanning two names.
                previous = -1;  // the "\n" after a name
                continue;
            }
            in_block[static_cast<std::size_t>(letter) / 64] |= std::uint64_t{1} << (letter % 64);
            if (previous >= 0) {
                const int gram = pair_gram(previous, letter);
                in_block[static_cast<std::size_t>(gram) / 64] |= std::uint64_t{1} << (gram % 64);
            }
            previous = letter;
        }
        const std::size_t word = block / 64;
        const std::uint64_t bit = std::uint64_t{1} << (block % 64);
        for (std::size_t part = 0; part < in_block.size(); ++part) {
            for (std::uint64_t grams = in_block[part]; grams != 0; grams &= grams - 1) {
                const std::size_t gram =
                    part * 64 + static_cast<std::size_t>(std::countr_zero(grams));
                gram_blocks_[gram * words_per_gram_ + word] |= bit;
            }
        }
    }
}

std::vector<Suggestion> NameIndex::suggest(std::string_view typed, std::size_t limit,
                                           const std::vector<std::string>& installed_keys) const {
    const std::string needle = normalize_name(trim_blanks(typed));
    // Separators alone would match nearly every name and mean nothing yet.
    if (needle.find_first_not_of('-') == std::string::npos || empty() || limit == 0) {
        // This also covers an empty text, for which find_first_not_of gives npos too.
        return {};
    }
    std::vector<std::size_t> chosen;
    chosen.reserve(limit);
    add_prefix_matches(needle, limit, chosen);
    if (chosen.size() < limit) {
        add_contained_matches(needle, limit, chosen);
    }
    std::vector<Suggestion> suggestions;
    suggestions.reserve(chosen.size());
    for (std::size_t i : chosen) {
        suggestions.push_back({std::string(shown(i)), contains_key(installed_keys, key(i))});
    }
    return suggestions;
}

void NameIndex::add_prefix_matches(std::string_view needle, std::size_t limit,
                                   std::vector<std::size_t>& chosen) const {
    const std::size_t count = size();
    std::size_t low = 0;
    std::size_t high = count;
    // A lower bound: low ends at the first key not below the needle, or at count.
    while (low < high) {  // the first key not below the needle
        const std::size_t middle = low + (high - low) / 2;
        if (key(middle) < needle) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t first = low;
    high = count;
    // Keys that start with the needle sort at or after it and before any larger key that does not,
    // so they form one run from first. The starts_with test is true and then false over [first,
    // count), which makes a binary search for the run's end valid.
    while (low < high) {  // the keys that start with the needle follow it directly
        const std::size_t middle = low + (high - low) / 2;
        if (key(middle).starts_with(needle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t end = low;

    // Shorter names first: the name itself, then the closest completions. The
    // lengths are bounded, so counting them picks the shortest without sorting
    // the whole range.
    std::array<std::size_t, max_name_bytes + 2> per_length{};
    const auto length_of = [this](std::size_t i) {
        // Lengths above max_name_bytes share the last bucket.
        return std::min<std::size_t>(key_starts_[i + 1] - key_starts_[i] - 1, max_name_bytes + 1);
    };
    for (std::size_t i = first; i < end; ++i) {
        ++per_length[length_of(i)];
    }
    std::size_t cut_length = 0;
    // cut_length is the smallest length at which the running count reaches limit; if the run holds
    // fewer than limit keys, it ends at per_length.size(). Example: limit 3, one key of length 4
    // and five of length 6: the sum reaches 6 at length 6, so the length-4 key is taken, then the
    // first two length-6 keys in key order.
    for (std::size_t sum = 0; cut_length < per_length.size(); ++cut_length) {
        sum += per_length[cut_length];
        if (sum >= limit) {
            break;
        }
    }
    std::vector<std::size_t> picked;
    // Keys shorter than cut_length number fewer than limit, so all of them fit.
    for (std::size_t i = first; i < end && picked.size() < limit; ++i) {
        if (length_of(i) < cut_length) {
            picked.push_back(i);
        }
    }
    for (std::size_t i = first; i < end && picked.size() < limit; ++i) {
        if (length_of(i) == cut_length) {
            picked.push_back(i);
        }
    }
    // The sort is stable, so keys of equal length keep their key order.
    std::stable_sort(picked.begin(), picked.end(),
                     [&](std::size_t a, std::size_t b) { return length_of(a) < length_of(b); });
    chosen.insert(chosen.end(), picked.begin(), picked.end());
}

void NameIndex::add_contained_matches(std::string_view needle, std::size_t limit,
                                      std::vector<std::size_t>& chosen) const {
    // The blocks that may hold the text: those with every character pair of it.
    std::vector<std::size_t> grams;
    // Collects the needle's character pairs; a block must hold all of them to be searched.
    int previous = -1;
    for (char c : needle) {
        const int letter = letter_of(c);
        if (letter < 0) {
            // A character outside the alphabet cannot occur in any key.
            return;  // a character no name holds
        }
        if (previous >= 0) {
            grams.push_back(static_cast<std::size_t>(pair_gram(previous, letter)));
        }
        previous = letter;
    }
    // A one-character needle has no pairs, so its single-character gram is used; its place in the
    // alphabet is also its gram number.
    if (grams.empty()) {
        grams.push_back(static_cast<std::size_t>(previous));
    }

    const char* base = keys_.data();
    for (std::size_t word = 0; word < words_per_gram_ && chosen.size() < limit; ++word) {
        // All bits start set and are narrowed by each gram's row; bits for blocks past the last
        // are zero in every row, so they drop out.
        std::uint64_t bits = ~std::uint64_t{0};
        for (std::size_t gram : grams) {
            // A block holding every pair may still lack the text itself; memmem decides.
            bits &= gram_blocks_[gram * words_per_gram_ + word];
        }
        while (bits != 0 && chosen.size() < limit) {
            const std::size_t block = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            const std::size_t end_entry = std::min(size(), (block + 1) * block_names);
            std::size_t at = key_starts_[block * block_names];
            const std::size_t to = key_starts_[end_entry];
            while (chosen.size() < limit && at < to) {
                // The needle holds only alphabet characters, never "\n", so a hit never spans two
                // keys.
                const void* hit = memmem(base + at, to - at, needle.data(), needle.size());
                if (hit == nullptr) {
                    break;
                }
                const auto position =
                    static_cast<std::size_t>(static_cast<const char*>(hit) - base);
                // The hit's offset is mapped back to the key that holds it.
                const std::size_t i = entry_at(position);
                // A name that starts with the text is a prefix match, listed already.
                if (position != key_starts_[i]) {
                    chosen.push_back(i);
                }
                // The search jumps to the next key, so each key is listed at most once. A key that
                // starts with the text is not listed again even when the text recurs inside it:
                // all prefix matches were already taken, since this search runs only while fewer
                // than limit are chosen.
                at = key_starts_[i + 1];
            }
        }
    }
}

std::size_t NameIndex::entry_at(std::size_t at) const {
    // Finds the last start not after at. With starts 0, 4 and 9, at = 6 gives upper_bound at 9
    // (place 2), minus one: entry 1.
    const auto after = std::upper_bound(key_starts_.begin(), key_starts_.end(), at);
    return static_cast<std::size_t>(after - key_starts_.begin()) - 1;
}

std::size_t NameIndex::memory_bytes() const {
    // Capacities rather than sizes are counted, so reserved but unused space is included.
    return keys_.capacity() + shown_.capacity() +
           (key_starts_.capacity() + shown_starts_.capacity()) * sizeof(std::uint32_t) +
           gram_blocks_.capacity() * sizeof(std::uint64_t);
}

}  // namespace vx::names
