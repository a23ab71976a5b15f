#pragma once
// What the kill loops share: starting a headless game, killing it, and reading the
// store it left (from a copy, so the check does not change what the next run finds).

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrel::crash {

namespace fs = std::filesystem;

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "kill loop: FAILED: %s\n", what.c_str());
    std::exit(1);
}

// Starts `args` (args[0] is the binary) with stderr to /dev/null and `env` added.
inline pid_t launch(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        std::vector<std::string> a = args;
        std::vector<char*> argv;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Kills with SIGKILL and reaps; the status is returned (WIFEXITED when it ended first).
inline int killAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The complete lines of a log (a line cut by the kill has no newline and is left out).
inline std::vector<std::string> completeLines(const fs::path& log) {
    std::string text = readFile(log);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    return lines;
}

struct StoreState {
    bool exists = false;
    bool hasTable = false;
    std::string integrity;
    std::map<std::string, long> ints;
};

inline StoreState readStore(const fs::path& file) {
    StoreState s;
    if (!fs::exists(file)) return s;
    s.exists = true;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("cannot open " + file.string());
    auto rows = [&](const char* sql, auto&& each) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(std::string(sql) + ": " + sqlite3_errmsg(db) + " in " + file.string());
        while (sqlite3_step(st) == SQLITE_ROW) each(st);
        sqlite3_finalize(st);
    };
    rows("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
        s.integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    });
    // A kill during the very first start may leave a file without the table yet.
    rows("SELECT 1 FROM sqlite_master WHERE name = 'prefs'", [&](sqlite3_stmt*) { s.hasTable = true; });
    if (s.hasTable)
        rows("SELECT key, value FROM prefs WHERE type = 'int'", [&](sqlite3_stmt* st) {
            s.ints[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
        });
    sqlite3_close(db);
    return s;
}

// Copies the store aside and reads the copy.
inline StoreState checkCopy(const fs::path& dir, const std::string& name = "prefs.sqlite") {
    fs::path check = dir / "check";
    fs::remove_all(check);
    fs::create_directories(check);
    for (const std::string& f : {name, name + "-wal"})
        if (fs::exists(dir / f)) fs::copy_file(dir / f, check / f);
    return readStore(check / name);
}

inline bool anyMovedAside(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

}  // namespace kestrel::crash
