#include "platform/app/start_clock.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace kestrel {

namespace {

// Seconds since boot at which this process started, or a negative value.
[[maybe_unused]] double processStartSinceBoot() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name (field 2) is in parentheses and may hold spaces: count the
    // fields from the last ')'. The start time is field 22.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    int field = 2;
    unsigned long long start = 0;
    for (++p; *p; ++p) {
        if (*p != ' ') continue;
        if (++field == 22) {
            start = std::strtoull(p + 1, nullptr, 10);
            break;
        }
    }
    const long hz = sysconf(_SC_CLK_TCK);
    if (field != 22 || hz <= 0) return -1;
    return static_cast<double>(start) / static_cast<double>(hz);
}

[[maybe_unused]] double bootSeconds() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

double msSinceProcessStart() {
#if defined(__EMSCRIPTEN__)
    // The page's clock starts as the page begins to load: fetching and compiling the
    // game count, as a program's loading does on the desktop.
    return emscripten_get_now();
#else
    static const double start = [] {
        const double s = processStartSinceBoot();
        return s >= 0 ? s : bootSeconds();
    }();
    return (bootSeconds() - start) * 1000.0;
#endif
}

}  // namespace kestrel
