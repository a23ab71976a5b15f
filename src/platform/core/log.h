#pragma once
// The engine's log: ordinary and error entries, one line each, to any number of
// sinks. The console sink writes to stderr; the file sink writes
// "<scaled time, 3 decimals>\t<info|error>\t<text>\n". Tests read the recorded
// entries through Log::entries().

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class LogLevel { Info, Error };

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

    // Replaces the console sink's state: on by default, off in tests that want quiet.
    static void setConsole(bool on);
    // Opens (truncating) a log file; returns false and logs an error when it cannot.
    static bool openFile(const std::string& path);
    static void closeFile();
    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);

    // The clock stamped on entries; the engine points it at its scaled time.
    static void setClock(std::function<double()> clock);

    // Entries kept in memory (bounded: the oldest go first past `capacity`).
    static const std::vector<LogEntry>& entries();
    static void clearEntries();
    static bool contains(std::string_view text, LogLevel level = LogLevel::Info);
    static void setCapacity(size_t capacity);

    static std::string formatLine(const LogEntry& entry);
};

}  // namespace kestrel
