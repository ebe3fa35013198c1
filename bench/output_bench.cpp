// The live output while a command prints 10,000 lines a second for 5 s, on
// the real main window (offscreen) and the real runner: the command's lines
// stream from a worker through the command log into the output panel.
//
// Figures: the GUI thread's CPU over the run (share of one core), the longest
// time the GUI thread was away from its event loop (a 4 ms heartbeat's
// longest lateness: no frame can be shorter than that), the longest single
// event it handled (wall time, and its own CPU time, which a busy machine
// does not inflate), and the delay from a line written by the command (its own
// clock stamp) to the paint of the panel that first shows it (p50, p99, max).
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_results.hpp"
#include "core/command_log.hpp"
#include "core/shell_runner.hpp"
#include "ui/command_output_panel.hpp"
#include "ui/main_window.hpp"

namespace {

constexpr int lines_per_second = 10'000;
constexpr double run_seconds = 5;
constexpr int heartbeat_ms = 4;

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long long thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Times every event the GUI thread handles, and notices the panel's paints.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    QObject* output_viewport = nullptr;
    std::vector<long long> paint_times;  // when each paint of the output ended
    long long longest_event_ns = 0;      // wall time: includes being preempted
    long long longest_event_cpu_ns = 0;  // the GUI thread's own work
    bool measuring = false;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!measuring) {
            return QApplication::notify(receiver, event);
        }
        const long long start = monotonic_ns();
        const long long cpu_start = thread_cpu_ns();
        const bool handled = QApplication::notify(receiver, event);
        const long long end = monotonic_ns();
        longest_event_ns = std::max(longest_event_ns, end - start);
        longest_event_cpu_ns = std::max(longest_event_cpu_ns, thread_cpu_ns() - cpu_start);
        if (receiver == output_viewport && event->type() == QEvent::Paint) {
            on_output_painted(end);
        }
        return handled;
    }

    // Lines newer than the last seen are shown from now on: their delay is
    // now minus their stamp. Read from the document's end backwards.
    void on_output_painted(long long now) {
        auto* box = static_cast<QPlainTextEdit*>(output_viewport->parent());
        long long newest = -1;
        for (QTextBlock block = box->document()->lastBlock(); block.isValid();
             block = block.previous()) {
            const QString text = block.text();
            const qsizetype mark = text.lastIndexOf(QLatin1String(" #"));
            const qsizetype stamp = text.lastIndexOf(QLatin1String(" t="));
            if (mark < 0 || stamp < 0) {
                continue;
            }
            const long long index = text.mid(mark + 2, stamp - mark - 2).toLongLong();
            if (index <= last_index) {
                break;
            }
            newest = std::max(newest, index);
            delays_ns.push_back(now - text.mid(stamp + 3).toLongLong());
        }
        if (newest > last_index) {
            last_index = newest;
        }
    }

    long long last_index = -1;
    std::vector<long long> delays_ns;
};

double percentile_ms(std::vector<long long> values, double share) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(
        values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())));
    return static_cast<double>(values[at]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    vx::core::CommandLog log;
    vx::ui::MainWindow window;
    window.set_command_log(log);
    window.show();
    window.lock_interface();
    auto* box = window.findChild<QPlainTextEdit*>("输出内容");
    app.output_viewport = box->viewport();

    vx::core::ShellRunner runner("/tmp");
    log.begin_operation("安装 benchmark 包", true);
    window.show_command_output();
    // Once painted with text before the clock starts: the first paint loads
    // fonts, which no later frame pays for.
    log.append("warming up\n");
    QEventLoop warm_up;
    QTimer::singleShot(300, &warm_up, &QEventLoop::quit);
    warm_up.exec();

    long long longest_gap_ns = 0;
    long long last_beat = monotonic_ns();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const long long now = monotonic_ns();
        longest_gap_ns = std::max(longest_gap_ns, now - last_beat - heartbeat_ms * 1'000'000LL);
        last_beat = now;
    });

    vx::core::CommandResult result;
    const std::string command = std::string(VX_LINE_WRITER) + " " +
                                std::to_string(lines_per_second) + " " +
                                std::to_string(run_seconds);
    app.measuring = true;
    const long long cpu_start = thread_cpu_ns();
    const long long wall_start = monotonic_ns();
    heartbeat.start(heartbeat_ms);
    last_beat = monotonic_ns();
    // The GUI thread sits in its event loop, as in the program, until the
    // command has ended and a last frame has shown its last lines.
    QEventLoop loop;
    std::thread worker([&] {
        result = runner.run_here(command, [&](std::string_view chunk) {
            log.append(chunk);
            return 0;
        });
        QMetaObject::invokeMethod(
            &loop, [&loop] { QTimer::singleShot(200, &loop, &QEventLoop::quit); },
            Qt::QueuedConnection);
    });
    loop.exec();
    const long long cpu_used = thread_cpu_ns() - cpu_start;
    const long long wall = monotonic_ns() - wall_start;
    heartbeat.stop();
    app.measuring = false;
    worker.join();

    const long long expected = static_cast<long long>(lines_per_second * run_seconds);
    const double cpu_percent = 100.0 * static_cast<double>(cpu_used) / static_cast<double>(wall);
    const double stall_ms = static_cast<double>(longest_gap_ns) / 1e6;
    const double event_ms = static_cast<double>(app.longest_event_ns) / 1e6;
    const double event_cpu_ms = static_cast<double>(app.longest_event_cpu_ns) / 1e6;
    const double p50 = percentile_ms(app.delays_ns, 0.50);
    const double p99 = percentile_ms(app.delays_ns, 0.99);
    const double worst = percentile_ms(app.delays_ns, 1.0);
    std::printf("lines written %lld, seen painted %zu, last index %lld, exit %d\n", expected,
                app.delays_ns.size(), app.last_index, result.exit_status);
    std::printf("GUI thread CPU %.2f %% of one core over %.2f s\n", cpu_percent,
                static_cast<double>(wall) / 1e9);
    std::printf("longest GUI stall %.2f ms, longest single event %.2f ms (%.2f ms CPU)\n", stall_ms,
                event_ms, event_cpu_ms);
    std::printf("line written -> shown: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", p50, p99, worst);
    if (result.exit_status != 0 || app.last_index != expected - 1) {
        std::fprintf(stderr, "output_bench: not every line reached the window\n");
        return 1;
    }
    vx::bench::record_result("output_bench", "gui_cpu_percent", cpu_percent, "%");
    vx::bench::record_result("output_bench", "longest_stall_ms", stall_ms, "ms");
    vx::bench::record_result("output_bench", "longest_event_ms", event_ms, "ms");
    vx::bench::record_result("output_bench", "longest_event_cpu_ms", event_cpu_ms, "ms");
    vx::bench::record_result("output_bench", "delay_p50_ms", p50, "ms");
    vx::bench::record_result("output_bench", "delay_p99_ms", p99, "ms");
    vx::bench::record_result("output_bench", "delay_max_ms", worst, "ms");
    vx::bench::record_result("output_bench", "lines", static_cast<double>(expected), "lines");
    return 0;
}
