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

struct LogState;
void noteFileResult(LogState& s, bool ok);

struct LogState {
    std::mutex mutex;  // the advertising worker may log; everything else is the main thread
    bool console = true;
    FILE* file = nullptr;
    std::string filePath;
    uint64_t fileCap = Log::kDefaultFileCap;
    uint64_t fileBytes = 0;  // written to the current file so far
    bool fileFailing = false;  // the last write to the file failed (told once)
    uint64_t unflushed = 0;    // bytes handed to the file since its last flush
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
            const bool ok = std::fflush(file) == 0;
            // Only a flush that had lines to write ends an outage: an empty one proves nothing.
            if (!ok || unflushed > 0) noteFileResult(*this, ok);
            unflushed = 0;
            fileFlushed = t;
        }
    }
};

LogState& state() {
    static LogState s;
    return s;
}

// True when `head` (the first bytes of a file) starts as a log line does:
// "<seconds>.<3 decimals>\t<level>\t".
bool startsWithLogLine(std::string_view head) {
    size_t i = 0;
    if (i < head.size() && head[i] == '-') ++i;
    const size_t digits = i;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
    if (i == digits || i >= head.size() || head[i++] != '.') return false;
    for (int d = 0; d < 3; ++d, ++i)
        if (i >= head.size() || head[i] < '0' || head[i] > '9') return false;
    if (i >= head.size() || head[i++] != '\t') return false;
    const size_t level = i;
    while (i < head.size() && head[i] >= 'a' && head[i] <= 'z') ++i;
    return i > level && i < head.size() && head[i] == '\t';
}

// Opens `path` for writing the log. A file the game makes is user-only (0600): the
// log may hold the player's store path. A file that is already there keeps its mode
// and owner (it is not the game's to change: a device node, someone's file); a regular
// one is truncated only when it is empty or holds a log already, so a mistyped --log
// never wipes a document. Anything else (a device, a pipe) is written as it is.
FILE* openLogFile(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
                char head[64];
                const ssize_t n = ::pread(fd, head, sizeof head, 0);
                if (n < 0 || !startsWithLogLine(std::string_view(head, static_cast<size_t>(n)))) {
                    ::close(fd);
                    why = "the file is not a log (its first line is not a log line); it is left as it is";
                    return nullptr;
                }
            }
            if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
                why = std::strerror(errno);
                ::close(fd);
                return nullptr;
            }
        } else {
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        }
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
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

// With the lock held, after a write or flush of the file: a failure (a full disk) is
// told once on stderr and the game goes on; the store's commits are its record, not
// this file. A write that goes through again ends the outage.
void noteFileResult(LogState& s, bool ok) {
    if (!s.file) return;
    if (ok) {
        s.fileFailing = false;
        return;
    }
    const int e = errno;
    std::clearerr(s.file);
    if (s.fileFailing) return;
    s.fileFailing = true;
    std::fprintf(stderr, "Cannot write the log \"%s\": %s; the game goes on, lines may be missing from it\n",
                 s.filePath.c_str(), std::strerror(e));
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
    s.file = openLogFile(s.filePath, openWhy);
    s.fileBytes = 0;
    if (s.console && !why.empty())
        std::fprintf(stderr, "Cannot move the full log \"%s\" to \"%s\": %s\n", s.filePath.c_str(),
                     previous.c_str(), why.c_str());
    if (s.console && !s.file)
        std::fprintf(stderr, "Cannot reopen the log \"%s\": %s\n", s.filePath.c_str(), openWhy.c_str());
}

// A log text is one line: a newline in a name from the command line or a content
// file must not make a line of its own. Control characters are written as \n, \r,
// \t or \xNN; every other byte as it is.
void appendEscaped(std::string& out, std::string_view text) {
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    if (std::none_of(text.begin(), text.end(), isControl)) {
        out += text;
        return;
    }
    for (char c : text) {
        if (!isControl(c)) out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    }
}

}  // namespace

std::string Log::formatLine(const LogEntry& e) {
    std::string line = fmt::format("{:.3f}\t{}\t", e.time, levelText(e.level));
    appendEscaped(line, e.text);
    return line;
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
    appendEscaped(line, e.text);
    line += '\n';
    const bool hold = s.batchDepth > 0 && level != LogLevel::Error;
    if (s.console) s.consoleHeld += line;
    if (s.file) {
        rotateIfFull(s, line.size());
        if (s.file) {
            const bool whole = std::fwrite(line.data(), 1, line.size(), s.file) == line.size();
            if (!whole) noteFileResult(s, false);
            s.fileBytes += line.size();
            s.unflushed += line.size();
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
        s.file = openLogFile(path, why);
        s.fileFailing = false;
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
