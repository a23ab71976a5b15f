#pragma once
// The engine's log: ordinary and error entries, one line each, to any number of
// sinks. The console sink writes to stderr; the file sink writes
// "<scaled time, 3 decimals>\t<info|error|debug>\t<text>\n". Debug entries (a
// component's per-frame diagnostics) are dropped unless Log::setDebug(true) turned them on. Tests read the recorded
// entries through Log::entries().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class LogLevel { Info, Error, Debug };

struct LogEntry {
    double time = 0;  // scaled game time when written
    LogLevel level = LogLevel::Info;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

class Log {
public:
    static void info(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);
    // A per-frame diagnostic: written only while debug lines are on (--log-level debug).
    // A caller that builds its text first asks debugOn() before building it.
    static void debug(std::string_view text) {
        if (debugOn()) write(LogLevel::Debug, text);
    }
    static bool debugOn();
    static void setDebug(bool on);

    // Replaces the console sink's state: on by default, off in tests that want quiet.
    static void setConsole(bool on);
    // Opens a log file; returns false and logs an error when it cannot. A file it makes
    // is readable by the user only (0600); one already there keeps its mode, and is
    // started afresh only when empty or a log already (anything else is refused and
    // left as it is); a device or pipe is written as it is. A write that fails (a full
    // disk) is told once on stderr and the run goes on. Control characters in a text
    // are written escaped (\n, \t, \xNN), so every entry is one line. Some components log every frame, so the file
    // is capped: a line that would take it past `capBytes` first moves it to
    // "<path>.1" (replacing the one before) and starts the file afresh, so the log
    // never holds more than about twice the cap on disk.
    static constexpr uint64_t kDefaultFileCap = 20ull * 1024 * 1024;
    static bool openFile(const std::string& path, uint64_t capBytes = kDefaultFileCap);
    static void closeFile();
    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);

    // The clock stamped on entries; the engine points it at its scaled time.
    static void setClock(std::function<double()> clock);

    // Between beginBatch and endBatch (the engine brackets each frame with them) the
    // console and file lines of ordinary entries are held in memory and written
    // together at endBatch: a few lines a frame, each its own write, cost more than
    // the rest of a headless frame. From there the console's lines go out at most
    // every 50 ms and the file's every 20 ms. An error entry writes everything held,
    // then itself, at once. Outside a batch every line is written as it comes;
    // closing the file and exiting write what is held.
    static void beginBatch();
    static void endBatch();
    // Writes every held line now (the batch goes on): for a line that must be on
    // disk before the writer goes on, as a store commit's record before the commit.
    static void flush();

    // Entries kept in memory (bounded: the oldest go first past `capacity`).
    static const std::vector<LogEntry>& entries();
    static void clearEntries();
    static bool contains(std::string_view text, LogLevel level = LogLevel::Info);
    static void setCapacity(size_t capacity);

    static std::string formatLine(const LogEntry& entry);
};

}  // namespace kestrel
