#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <mutex>

namespace kestrel {
namespace {

struct LogState {
    std::mutex mutex;  // the advertising worker may log; everything else is the main thread
    bool console = true;
    FILE* file = nullptr;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::function<double()> clock;
    std::vector<LogEntry> entries;
    size_t capacity = 20000;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

std::string Log::formatLine(const LogEntry& e) {
    return fmt::format("{:.3f}\t{}\t{}", e.time, e.level == LogLevel::Error ? "error" : "info", e.text);
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    LogEntry e{s.clock ? s.clock() : 0.0, level, std::string(text)};
    std::string line = formatLine(e);
    if (s.console) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
        std::fprintf(s.file, "%s\n", line.c_str());
        std::fflush(s.file);
    }
    for (auto& sink : s.sinks) sink->write(e);
    if (s.entries.size() >= s.capacity && !s.entries.empty())
        s.entries.erase(s.entries.begin(), s.entries.begin() + static_cast<long>(s.entries.size() / 2));
    s.entries.push_back(std::move(e));
}

void Log::setConsole(bool on) {
    std::lock_guard lock(state().mutex);
    state().console = on;
}

bool Log::openFile(const std::string& path) {
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.file) std::fclose(s.file);
        s.file = std::fopen(path.c_str(), "w");
        if (s.file) return true;
    }
    error(fmt::format("Cannot open log file \"{}\"", path));
    return false;
}

void Log::closeFile() {
    std::lock_guard lock(state().mutex);
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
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
