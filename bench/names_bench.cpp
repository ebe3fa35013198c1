// The search box's type-ahead over 600,000 project names: the suggestions for
// each keystroke of a typed word (median and worst over its keystrokes), both
// the search alone and the search with the drop-down filled and painted in a
// window (offscreen), which is what the GUI thread does per keystroke; loading
// the cached list; and the resident memory of the process without and with
// the list.
//
// Prints a small table. With VX_BENCH_RESULTS naming a file, also appends
// one JSON object per figure to it (see bench/run).
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_results.hpp"
#include "names/name_cache.hpp"
#include "names/name_index.hpp"
#include "names/name_rules.hpp"
#include "tests/support/simple_pages.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/name_suggestions.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t name_count = 600'000;
constexpr int rounds = 50;  // each keystroke is timed this often; its median counts

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void record(const char* name, double value, const char* unit) {
    vx::bench::record_result("names_bench", name, value, unit);
}

struct Typed {
    const char* name;  // the figure's name
    const char* word;  // typed one character at a time
};

// A search box and its drop-down in a window, as in the main window.
struct Window {
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    vx::ui::NameSuggestions* suggestions = nullptr;
    Window() {
        window.setGeometry(50, 50, 700, 520);
        box->setGeometry(205, 2, 320, 28);
        suggestions = new vx::ui::NameSuggestions(box, &window);
        window.show();
        QCoreApplication::processEvents();
    }
};

// Each keystroke's time: the median of its rounds. Returns median and worst
// over the keystrokes of the word. With a window, the suggestions are also
// shown and the window has processed its layout and paint.
std::pair<double, double> keystrokes(const vx::names::NameIndex& index, const std::string& word,
                                     const std::vector<std::string>& installed,
                                     Window* window = nullptr) {
    std::vector<double> per_keystroke;
    std::size_t shown = 0;
    for (std::size_t typed = 1; typed <= word.size(); ++typed) {
        const std::string text = word.substr(0, typed);
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            const auto suggestions =
                index.suggest(text, vx::names::default_suggestion_count, installed);
            if (window != nullptr) {
                window->suggestions->show_suggestions(suggestions);
                window->suggestions->list()->repaint();
                QCoreApplication::processEvents();
            }
            times.push_back(ms_since(start));
            shown += suggestions.size();
        }
        per_keystroke.push_back(median(times));
    }
    std::printf("  (%zu suggestions shown in all)\n", shown);
    return {median(per_keystroke), *std::max_element(per_keystroke.begin(), per_keystroke.end())};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const double resident_before = resident_mb();
    std::printf("names_bench: %zu generated names\n", name_count);

    vx::test::TempDir folder("vx-names-bench");
    const std::string cache_file = folder.str() + "/index-names";
    {
        const auto names = vx::test::generated_project_names(name_count);
        const std::vector<std::string_view> views(names.begin(), names.end());
        const auto index = vx::names::NameIndex::build(views);
        vx::names::save_cache(cache_file, {"https://127.0.0.1/simple/", "\"e\"", "", 1}, index);
    }
    malloc_trim(0);  // what the page and the build left behind is not the list's
    const double resident_without = resident_mb();

    std::vector<double> loads;
    std::shared_ptr<const vx::names::NameIndex> index;
    for (int round = 0; round < 5; ++round) {
        index.reset();
        const auto start = Clock::now();
        auto cached = vx::names::load_cache(cache_file);
        loads.push_back(ms_since(start));
        index = cached->index;
    }
    malloc_trim(0);
    const double resident_with = resident_mb();
    const double load_ms = median(loads);
    std::printf("cache load: %.1f ms (median of 5); index holds %.1f MB\n", load_ms,
                double(index->memory_bytes()) / (1024.0 * 1024.0));
    std::printf("resident: %.1f MB at start, %.1f MB without the list, %.1f MB with it\n",
                resident_before, resident_without, resident_with);
    record("cache_load_ms", load_ms, "ms");
    record("index_mb", double(index->memory_bytes()) / (1024.0 * 1024.0), "MB");
    record("resident_without_mb", resident_without, "MB");
    record("resident_with_mb", resident_with, "MB");

    const auto installed =
        vx::names::installed_keys({"requests 2.31.0", "typing_extensions 4.9.0", "pip 24.0"});
    const Typed words[] = {
        {"requests", "requests"},      // a popular name, many prefix matches early
        {"typing_ext", "typing_ext"},  // separators typed differently
        {"rare", "zqxv"},              // nothing matches: every keystroke scans it all
        {"contained", "interface"},    // few prefix matches, contains fill the rest
    };
    for (const Typed& typed : words) {
        const auto [median_ms, worst_ms] = keystrokes(*index, typed.word, installed);
        std::printf("keystroke '%s': median %.3f ms, worst %.3f ms\n", typed.word, median_ms,
                    worst_ms);
        record((std::string("keystroke_median_") + typed.name).c_str(), median_ms, "ms");
        record((std::string("keystroke_worst_") + typed.name).c_str(), worst_ms, "ms");
    }
    Window window;
    for (const Typed& typed : words) {
        const auto [median_ms, worst_ms] = keystrokes(*index, typed.word, installed, &window);
        std::printf("keystroke '%s' shown in the window: median %.3f ms, worst %.3f ms\n",
                    typed.word, median_ms, worst_ms);
        record((std::string("shown_median_") + typed.name).c_str(), median_ms, "ms");
        record((std::string("shown_worst_") + typed.name).c_str(), worst_ms, "ms");
    }
    return 0;
}
