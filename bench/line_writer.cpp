// A command that prints like a busy pip, for the output benchmark: RATE lines
// a second for SECONDS, each written on its own (as pip flushes each line)
// and stamped with the monotonic clock when written, "t=<ns>", so that the
// window's side can tell how long a line took to be shown.
//
//   line_writer RATE SECONDS
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: line_writer RATE SECONDS\n");
        return 2;
    }
    const long rate = std::atol(argv[1]);
    const double seconds = std::atof(argv[2]);
    const long total = static_cast<long>(rate * seconds);
    const auto start = std::chrono::steady_clock::now();
    const auto step = std::chrono::nanoseconds(1'000'000'000 / rate);
    for (long line = 0; line < total; ++line) {
        std::this_thread::sleep_until(start + step * line);
        char text[160];
        const int size =
            std::snprintf(text, sizeof text,
                          "  Downloading package-%07ld-py3-none-any.whl (%ld kB) #%ld t=%lld\n",
                          line, 10 + line % 990, line, monotonic_ns());
        if (write(STDOUT_FILENO, text, static_cast<std::size_t>(size)) != size) {
            return 1;
        }
    }
    return 0;
}
