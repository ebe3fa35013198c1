#include "names/name_index.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

#include "names/name_rules.hpp"

namespace vx::names {
namespace {

// The buffers are addressed with 32-bit offsets; a list never comes near it
// (a whole page is capped far below), but a build never overflows them.
constexpr std::size_t max_buffer_bytes = std::numeric_limits<std::uint32_t>::max();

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

}  // namespace

NameIndex NameIndex::build(const std::vector<std::string_view>& names) {
    // The normalized names first, in one buffer, then an order over them.
    std::string all_keys;
    std::vector<std::uint32_t> all_starts;
    all_starts.reserve(names.size() + 1);
    std::size_t total = 0;
    for (std::string_view name : names) {
        total += name.size() + 1;
    }
    all_keys.reserve(std::min(total, max_buffer_bytes));
    std::size_t taken = 0;
    for (std::string_view name : names) {
        const std::string key = normalize_name(name);
        if (all_keys.size() + key.size() + 1 > max_buffer_bytes) {
            break;
        }
        all_starts.push_back(static_cast<std::uint32_t>(all_keys.size()));
        all_keys += key;
        all_keys += '\n';
        ++taken;
    }
    all_starts.push_back(static_cast<std::uint32_t>(all_keys.size()));
    const auto key_of = [&](std::size_t i) {
        return std::string_view(all_keys).substr(all_starts[i],
                                                 all_starts[i + 1] - all_starts[i] - 1);
    };

    std::vector<std::uint32_t> order(taken);
    std::iota(order.begin(), order.end(), 0u);
    const auto by_key = [&](std::uint32_t a, std::uint32_t b) { return key_of(a) < key_of(b); };
    // A list read back from the cache is in order already; only a page is sorted.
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
        if (!first && key == previous) {
            continue;  // the same project spelt another way: the first spelling stays
        }
        first = false;
        previous = key;
        index.key_starts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
        index.keys_ += key;
        index.keys_ += '\n';
        index.shown_starts_.push_back(static_cast<std::uint32_t>(index.shown_.size()));
        index.shown_ += names[i];
        index.shown_ += '\n';
    }
    index.key_starts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
    index.shown_starts_.push_back(static_cast<std::uint32_t>(index.shown_.size()));
    index.keys_.shrink_to_fit();
    index.shown_.shrink_to_fit();
    return index;
}

std::vector<Suggestion> NameIndex::suggest(std::string_view typed, std::size_t limit,
                                           const std::vector<std::string>& installed_keys) const {
    const std::string needle = normalize_name(trim_blanks(typed));
    // Separators alone would match nearly every name and mean nothing yet.
    if (needle.find_first_not_of('-') == std::string::npos || empty() || limit == 0) {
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
        return std::min<std::size_t>(key(i).size(), max_name_bytes + 1);
    };
    for (std::size_t i = first; i < end; ++i) {
        ++per_length[length_of(i)];
    }
    std::size_t cut_length = 0;
    for (std::size_t sum = 0; cut_length < per_length.size(); ++cut_length) {
        sum += per_length[cut_length];
        if (sum >= limit) {
            break;
        }
    }
    std::vector<std::size_t> picked;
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
    std::stable_sort(picked.begin(), picked.end(),
                     [&](std::size_t a, std::size_t b) { return length_of(a) < length_of(b); });
    chosen.insert(chosen.end(), picked.begin(), picked.end());
}

void NameIndex::add_contained_matches(std::string_view needle, std::size_t limit,
                                      std::vector<std::size_t>& chosen) const {
    if (needle.find('\n') != std::string_view::npos) {
        return;
    }
    const char* base = keys_.data();
    std::size_t at = 0;
    while (chosen.size() < limit && at < keys_.size()) {
        const void* hit = memmem(base + at, keys_.size() - at, needle.data(), needle.size());
        if (hit == nullptr) {
            break;
        }
        const auto position = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        const std::size_t i = entry_at(position);
        // A name that starts with the text is a prefix match, listed already.
        if (position != key_starts_[i]) {
            chosen.push_back(i);
        }
        at = key_starts_[i + 1];
    }
}

std::size_t NameIndex::entry_at(std::size_t at) const {
    const auto after = std::upper_bound(key_starts_.begin(), key_starts_.end(), at);
    return static_cast<std::size_t>(after - key_starts_.begin()) - 1;
}

std::size_t NameIndex::memory_bytes() const {
    return keys_.capacity() + shown_.capacity() +
           (key_starts_.capacity() + shown_starts_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace vx::names
