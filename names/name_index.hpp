#pragma once
// Every project name of an index, held compactly for a type-ahead: the names
// sorted by their normalized form in one buffer, so that a prefix is found by
// binary search and a part of a name by one pass over contiguous memory.
//
// An index is immutable once built, so any number of threads may read one;
// a new list comes as a new index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::names {

// The names shown under the search box at most.
inline constexpr std::size_t default_suggestion_count = 50;

struct Suggestion {
    std::string name;  // as the index spells it
    bool installed = false;
    bool operator==(const Suggestion&) const = default;
};

class NameIndex {
public:
    NameIndex() = default;

    // Builds the index from names as the index spells them (each a project
    // name). Of names with the same normalized form the first is kept.
    static NameIndex build(const std::vector<std::string_view>& names);

    // The same for names already in strictly increasing normalized order (as
    // the cache keeps them), without sorting; nothing when they are not.
    static std::optional<NameIndex> build_in_order(const std::vector<std::string_view>& names);

    std::size_t size() const { return key_starts_.empty() ? 0 : key_starts_.size() - 1; }
    bool empty() const { return size() == 0; }

    // Entry i (0 <= i < size()) in normalized order.
    std::string_view key(std::size_t i) const { return entry(keys_, key_starts_, i); }
    std::string_view shown(std::size_t i) const { return entry(shown_, shown_starts_, i); }

    // Up to limit names for what the user typed, compared as normalized
    // names: first the names that start with it (the exact name first, then
    // shorter names before longer ones, equal lengths in order), then the
    // names that contain it, in order. installed_keys (sorted normalized
    // names) marks the installed ones. Empty for a text that is only blanks
    // and separators.
    std::vector<Suggestion> suggest(std::string_view typed, std::size_t limit,
                                    const std::vector<std::string>& installed_keys = {}) const;

    // Bytes the index holds (for the memory figure).
    std::size_t memory_bytes() const;

private:
    static std::string_view entry(const std::string& text, const std::vector<std::uint32_t>& starts,
                                  std::size_t i) {
        // Each entry is followed by one "\n", which is not part of it.
        return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i] - 1);
    }
    void add_prefix_matches(std::string_view needle, std::size_t limit,
                            std::vector<std::size_t>& chosen) const;
    void add_contained_matches(std::string_view needle, std::size_t limit,
                               std::vector<std::size_t>& chosen) const;
    // The entry whose text holds position at of keys_.
    std::size_t entry_at(std::size_t at) const;
    // Fills gram_blocks_ from keys_.
    void index_grams();

    // Normalized names in sorted order, each followed by "\n"; a search for a
    // part of a name never matches across two of them, as "\n" is in none.
    std::string keys_;
    std::vector<std::uint32_t> key_starts_;  // size() + 1 offsets into keys_
    std::string shown_;                      // the names as spelt, same order and form
    std::vector<std::uint32_t> shown_starts_;
    // For every character and every pair of characters a name may hold, one
    // bit per block of names: set when some name of the block holds it. A
    // search for a part of a name reads only the blocks whose bits all its
    // pairs have, so a rare text costs a few blocks, not the whole list.
    std::vector<std::uint64_t> gram_blocks_;
    std::size_t words_per_gram_ = 0;
};

}  // namespace vx::names
