#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {
namespace {

std::atomic<bool> g_debug{false};

const char* levelText(LogLevel l) {
    return l == LogLevel::Error ? "error" : l == LogLevel::Debug ? "debug" : "info";
}

struct LogState {
    std::mutex mutex;  // the advertising worker may log; everything else is the main thread
    bool console = true;
    FILE* file = nullptr;
    std::string filePath;
    uint64_t fileCap = Log::kDefaultFileCap;
    uint64_t fileBytes = 0;  // written to the current file so far
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::function<double()> clock;
    std::vector<LogEntry> entries;
    size_t capacity = 20000;
    int batchDepth = 0;
    std::string consoleHeld;  // console lines not yet written, each with its newline
    std::string line;         // the line being written, reused
    // The stamp of the last line: a frame's lines share one, and formatting a
    // double to three places costs more than the rest of the line.
    double stampTime = -1;
    std::string stamp;

    std::chrono::steady_clock::time_point consoleWritten{};
    std::chrono::steady_clock::time_point fileFlushed{};

    ~LogState() { writeHeld(); }
    // With the lock held (or at exit). With `now` on, everything held goes out. With it
    // off (a batch's end) the console gets its lines only every kConsoleEvery or past
    // kConsoleHeld, and the file's buffer is handed to the system every kFileEvery:
    // nobody reads either faster, and a headless run makes thousands of frames a
    // second, each a write of its own otherwise. (The file's buffer also goes out by
    // itself when full; a writer whose line must be on disk before it goes on calls
    // Log::flush.)
    static constexpr auto kConsoleEvery = std::chrono::milliseconds(50);
    static constexpr auto kFileEvery = std::chrono::milliseconds(20);
    static constexpr size_t kConsoleHeld = 16 * 1024;
    void writeHeld(bool now = true) {
        if (!now && consoleHeld.empty() && !file) return;
        const auto t = std::chrono::steady_clock::now();
        if (!consoleHeld.empty() &&
            (now || consoleHeld.size() >= kConsoleHeld || t - consoleWritten >= kConsoleEvery)) {
            std::fwrite(consoleHeld.data(), 1, consoleHeld.size(), stderr);
            consoleHeld.clear();
            consoleWritten = t;
        }
        if (file && (now || t - fileFlushed >= kFileEvery)) {
            std::fflush(file);
            fileFlushed = t;
        }
    }
};

LogState& state() {
    static LogState s;
    return s;
}

// Creates or truncates `path` for writing, user-only. A file that exists keeps its
// mode on open, so it is narrowed too: the log may hold the player's store path.
FILE* openUserOnly(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    ::fchmod(fd, 0600);
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Room for a frame's lines or more: they go out in one write at the batch's end.
    std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
    return f;
}

// Called with the lock held, before writing `lineBytes` more.
void rotateIfFull(LogState& s, uint64_t lineBytes) {
    if (!s.file || s.fileBytes == 0 || s.fileBytes + lineBytes <= s.fileCap) return;
    std::fclose(s.file);
    s.file = nullptr;
    const std::string previous = s.filePath + ".1";
    std::string why;
    if (std::rename(s.filePath.c_str(), previous.c_str()) != 0) why = std::strerror(errno);
    // Truncating anyway keeps the cap even when the rename failed: the old lines go.
    std::string openWhy;
    s.file = openUserOnly(s.filePath, openWhy);
    s.fileBytes = 0;
    if (s.console && !why.empty())
        std::fprintf(stderr, "Cannot move the full log \"%s\" to \"%s\": %s\n", s.filePath.c_str(),
                     previous.c_str(), why.c_str());
    if (s.console && !s.file)
        std::fprintf(stderr, "Cannot reopen the log \"%s\": %s\n", s.filePath.c_str(), openWhy.c_str());
}

}  // namespace

std::string Log::formatLine(const LogEntry& e) {
    return fmt::format("{:.3f}\t{}\t{}", e.time, levelText(e.level), e.text);
}

bool Log::debugOn() { return g_debug.load(std::memory_order_relaxed); }
void Log::setDebug(bool on) { g_debug.store(on, std::memory_order_relaxed); }

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    LogEntry e{s.clock ? s.clock() : 0.0, level, std::string(text)};
    if (e.time != s.stampTime || s.stamp.empty()) {
        s.stamp = fmt::format("{:.3f}", e.time);
        s.stampTime = e.time;
    }
    std::string& line = s.line;
    line.assign(s.stamp);
    line += '\t';
    line += levelText(level);
    line += '\t';
    line += e.text;
    line += '\n';
    const bool hold = s.batchDepth > 0 && level != LogLevel::Error;
    if (s.console) s.consoleHeld += line;
    if (s.file) {
        rotateIfFull(s, line.size());
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            s.fileBytes += line.size();
        }
    }
    if (!hold) s.writeHeld();
    for (auto& sink : s.sinks) sink->write(e);
    if (s.entries.size() >= s.capacity && !s.entries.empty())
        s.entries.erase(s.entries.begin(), s.entries.begin() + static_cast<long>(s.entries.size() / 2));
    s.entries.push_back(std::move(e));
}

void Log::setConsole(bool on) {
    std::lock_guard lock(state().mutex);
    state().writeHeld();
    state().console = on;
}

bool Log::openFile(const std::string& path, uint64_t capBytes) {
    std::string why;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        s.writeHeld();
        if (s.file) std::fclose(s.file);
        s.file = openUserOnly(path, why);
        s.filePath = path;
        s.fileCap = std::max<uint64_t>(capBytes, 1);
        s.fileBytes = 0;
        s.fileFlushed = {};  // a new log's first lines go out at once
        if (s.file) return true;
    }
    error(fmt::format("Cannot open log file \"{}\": {}", path, why));
    return false;
}

void Log::closeFile() {
    std::lock_guard lock(state().mutex);
    state().writeHeld();
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
}

void Log::beginBatch() {
    std::lock_guard lock(state().mutex);
    ++state().batchDepth;
}

void Log::endBatch() {
    std::lock_guard lock(state().mutex);
    LogState& s = state();
    if (s.batchDepth > 0) --s.batchDepth;
    if (s.batchDepth == 0) s.writeHeld(false);
}

void Log::flush() {
    std::lock_guard lock(state().mutex);
    state().writeHeld(true);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(state().mutex);
    state().sinks.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(state().mutex);
    auto& v = state().sinks;
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void Log::setClock(std::function<double()> clock) {
    std::lock_guard lock(state().mutex);
    state().clock = std::move(clock);
}

const std::vector<LogEntry>& Log::entries() { return state().entries; }

void Log::clearEntries() {
    std::lock_guard lock(state().mutex);
    state().entries.clear();
}

bool Log::contains(std::string_view text, LogLevel level) {
    std::lock_guard lock(state().mutex);
    for (const auto& e : state().entries)
        if (e.level == level && e.text == text) return true;
    return false;
}

void Log::setCapacity(size_t capacity) {
    std::lock_guard lock(state().mutex);
    state().capacity = std::max<size_t>(capacity, 16);
}

}  // namespace kestrel
