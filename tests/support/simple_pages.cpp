/*
 * Builds the project-name listings and index pages used by the type-ahead's tests and benchmarks.
 * generated_project_names first takes well_known_names, then fills up to count with names built
 * from words and separators. A pseudo-random sequence with a fixed seed picks those words, so a
 * given count always yields the same list. A name counts as a duplicate when its normalized key
 * matches an earlier one. simple_index_page uses that same key for each anchor's link but shows
 * the name as written.
 */
#include "tests/support/simple_pages.hpp"

#include <cstdint>
#include <unordered_set>

namespace vx::test {
namespace {

// Words real project names are made of; none starts with "req" or "typ", so
// that the well-known names are found for what they are.
const char* const words[] = {
    "py",     "data",   "net",   "lib",    "core",   "web",    "tool",   "kit",    "json",
    "http",   "django", "flask", "async",  "test",   "cloud",  "ml",     "api",    "db",
    "sql",    "auth",   "log",   "ui",     "cli",    "io",     "graph",  "image",  "text",
    "time",   "math",   "stat",  "aws",    "azure",  "google", "open",   "fast",   "micro",
    "mini",   "super",  "easy",  "simple", "smart",  "auto",   "config", "parser", "client",
    "server", "queue",  "cache", "plot",   "vision", "audio",  "crypto", "chain",  "model",
    "neural", "torch",  "table", "frame",  "stream", "event",  "task",   "job",    "sync"};
constexpr std::size_t word_count = sizeof words / sizeof words[0];
// A dash is three of the six entries, so half of all joins use a dash; the empty entry glues two
// words directly.
const char* const separators[] = {"-", "_", ".", "", "-", "-"};

// Folds a name into its comparison key: each run of '-', '_' and '.' becomes a single '-', and
// only ASCII capitals are lowered. Example: "Zope__.Interface" gives "zope-interface".
std::string normalized(const std::string& name) {
    std::string key;
    bool run = false;
    for (char c : name) {
        if (c == '-' || c == '_' || c == '.') {
            if (!run) {
                key += '-';
            }
            run = true;
            continue;
        }
        run = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

}  // namespace

std::vector<std::string> generated_project_names(std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    std::unordered_set<std::string> keys;
    keys.reserve(count);
    for (const std::string& name : well_known_names) {
        // Well-known names come first, and count caps them too: with count 3, only the first three
        // are taken. A name whose key repeats an earlier key is skipped.
        if (names.size() < count && keys.insert(normalized(name)).second) {
            names.push_back(name);
        }
    }
    // The seed is fixed, so the sequence, and with it the list, depends only on count.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state](std::uint64_t below) {
        // One linear congruential step. The result is drawn from the bits above 33 rather than the
        // low bits, which repeat with short periods in such a sequence.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((state >> 33) % below);
    };
    while (names.size() < count) {
        // Each name has two to four words, with a drawn separator before every word after the
        // first. One word in eight gets a capital first letter, and one name in three gets a
        // number below 1000 appended.
        const std::size_t parts = 2 + next(3);
        std::string name;
        for (std::size_t part = 0; part < parts; ++part) {
            if (part > 0) {
                name += separators[next(std::size(separators))];
            }
            std::string word = words[next(word_count)];
            if (next(8) == 0) {
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            }
            name += word;
        }
        if (next(3) == 0) {
            name += std::to_string(next(1000));
        }
        // A name that collides after normalization is dropped and drawing goes on; for example,
        // "py-data" and "Py_data" collide. The loop therefore ends only when count distinct keys
        // exist.
        if (keys.insert(normalized(name)).second) {
            names.push_back(name);
        }
    }
    return names;
}

std::string simple_index_page(const std::vector<std::string>& names) {
    std::string page =
        "<!DOCTYPE html>\n<html>\n  <head>\n"
        "    <meta name=\"pypi:repository-version\" content=\"1.1\">\n"
        "    <title>Simple index</title>\n  </head>\n  <body>\n";
    // 48 bytes per anchor is only an estimate for reserve; longer names simply grow the string.
    page.reserve(page.size() + names.size() * 48);
    for (const std::string& name : names) {
        // The href uses the normalized key while the link text keeps the spelling, so
        // "zope.interface" links to /simple/zope-interface/.
        page += "    <a href=\"/simple/" + normalized(name) + "/\">" + name + "</a>\n";
    }
    page += "  </body>\n</html>\n";
    return page;
}

}  // namespace vx::test
