// Crash safety of the player's store, shown the hard way: a headless game that
// writes 21 keys every frame is killed with SIGKILL at random moments, again and
// again on the same store. After every kill the files are copied aside and checked:
//   - PRAGMA integrity_check is "ok";
//   - every copy key holds the same count as "frames" (one frame's writes landed
//     together or not at all);
//   - "frames" is the count of the last commit the game logged, or one more (a
//     commit may land after the last log line), and never less than before the run.
//     A run's first commit carries its first two frames (nothing is committed until
//     the content check after the first frame), so before a run has logged a commit
//     of its own "frames" may be two past the last one logged.
// The next run starts from the killed files as they were, so recovery of a hot WAL
// is exercised every time. Then a garbage and a truncated store must be moved aside.
//
//   kestrel_kill_loop [--runs N] [--seed N] [--kestrel PATH] [--assets DIR] [--max-ms N]

#include "kill_loop_support.h"

#include <chrono>
#include <optional>
#include <random>
#include <thread>

using namespace kestrel::crash;

namespace {

struct Options {
    int runs = 200;
    uint64_t seed = 1;
    int maxMs = 120;
    std::string kestrel = KESTREL_BINARY;
    std::string assets = KESTREL_CRASH_ASSETS;
};

pid_t launch(const Options& o, const fs::path& dir, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {o.kestrel,  "--headless",
                                     "--assets", o.assets,
                                     "--scene",  "Counter",
                                     "--store",  (dir / "prefs.sqlite").string(),
                                     "--log",    (dir / "run.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return kestrel::crash::launch(args);
}

// The count of the last "store committed <n>" line, if any.
// The count of the last "store committed" line, and how many such lines the run wrote.
std::optional<long> lastCommitted(const fs::path& log, int* lines = nullptr) {
    std::ifstream in(log);
    std::string line;
    std::optional<long> n;
    int count = 0;
    const std::string tag = "store committed ";
    while (std::getline(in, line)) {
        size_t at = line.find(tag);
        if (at != std::string::npos) {
            n = std::strtol(line.c_str() + at + tag.size(), nullptr, 10);
            ++count;
        }
    }
    if (lines) *lines = count;
    return n;
}

// Microseconds from launch to the first logged commit (a run of its own, then killed);
// the store it left is removed.
int measureStartUs(const Options& o, const fs::path& dir) {
    fs::remove(dir / "run.log");
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = launch(o, dir, {"--fixed-dt", "0.001"});
    int us = 0;
    for (;;) {
        us = static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
        if (lastCommitted(dir / "run.log") || us > 20'000'000) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const char* f : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm", "run.log"}) fs::remove(dir / f);
    return us;
}

void expectMovedAside(const Options& o, const fs::path& dir, const std::string& what, int n) {
    pid_t pid = launch(o, dir, {"--fixed-dt", "0.01", "--frames", "5"});
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(what + ": the game did not start with defaults");
    fs::path aside = dir / ("prefs.sqlite.corrupt-" + std::to_string(n));
    if (!fs::exists(aside)) fail(what + ": not moved aside to " + aside.string());
    StoreState s = readStore(dir / "prefs.sqlite");
    if (s.integrity != "ok" || s.ints["frames"] != 5)
        fail(what + ": expected a fresh store with frames = 5, found " + std::to_string(s.ints["frames"]));
    std::printf("kill loop: %s store moved aside to %s; the game started with defaults\n", what.c_str(),
                aside.filename().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (a == "--seed") o.seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--kestrel") o.kestrel = argv[i + 1];
        else if (a == "--assets") o.assets = argv[i + 1];
        else if (a == "--max-ms") o.maxMs = std::atoi(argv[i + 1]);
        else fail("unknown option " + a);
    }
    fs::path dir = fs::temp_directory_path() / ("kestrel-kill-loop-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937_64 rng(o.seed);
    // Kills that all land before the first frame prove nothing, and on a busy machine
    // the start alone can take longer than --max-ms: so the kill moments span from
    // three quarters of the measured start to the start plus --max-ms.
    const int startUs = measureStartUs(o, dir);
    std::uniform_int_distribution<int> delay(startUs * 3 / 4, startUs + o.maxMs * 1000);
    std::printf("kill loop: the game's first frame commits %d ms after launch\n", startUs / 1000);

    long previous = 0;
    int earlyKills = 0;
    long commitsSeen = 0;
    for (int run = 1; run <= o.runs; ++run) {
        fs::remove(dir / "run.log");
        pid_t pid = launch(o, dir, {"--fixed-dt", "0.001"});
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            std::ifstream log(dir / "run.log");
            std::string text((std::istreambuf_iterator<char>(log)), {});
            fail("run " + std::to_string(run) + ": the game ended by itself with status " +
                 std::to_string(WEXITSTATUS(status)) + "\n" + text);
        }
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos)
                fail("run " + std::to_string(run) + ": the store was found damaged and moved aside");

        StoreState s = checkCopy(dir);
        if (!s.exists) {
            ++earlyKills;
            continue;
        }
        if (s.integrity != "ok") fail("run " + std::to_string(run) + ": integrity_check says " + s.integrity);
        long frames = s.ints.count("frames") ? s.ints["frames"] : 0;
        for (int i = 0; i < 20; ++i) {
            std::string k = "frames." + std::to_string(i);
            long v = s.ints.count(k) ? s.ints[k] : 0;
            if (v != frames)
                fail("run " + std::to_string(run) + ": \"" + k + "\" = " + std::to_string(v) + " but \"frames\" = " +
                     std::to_string(frames) + ": a frame was torn");
        }
        int lines = 0;
        std::optional<long> logged = lastCommitted(dir / "run.log", &lines);
        long floor = logged ? *logged : previous;
        // The first line of a run names the count it started from; its first commit
        // (frames 1 and 2 together) is named by the second.
        const long most = floor + (lines <= 1 ? 2 : 1);
        if (frames < floor || frames > most)
            fail("run " + std::to_string(run) + ": \"frames\" = " + std::to_string(frames) +
                 ", the last committed frame logged was " + std::to_string(floor));
        if (frames < previous)
            fail("run " + std::to_string(run) + ": \"frames\" went back from " + std::to_string(previous) + " to " +
                 std::to_string(frames));
        if (!logged) ++earlyKills;
        commitsSeen += frames - previous;
        previous = frames;
    }
    std::printf("kill loop: %d runs killed with SIGKILL (%d before the first frame); store intact after each, "
                "%ld frames committed in all\n",
                o.runs, earlyKills, commitsSeen);

    // Damaged files: garbage, then a truncated store.
    fs::remove(dir / "prefs.sqlite-wal");
    {
        std::ofstream(dir / "prefs.sqlite", std::ios::binary | std::ios::trunc) << std::string(3000, 'G');
    }
    expectMovedAside(o, dir, "garbage", 1);
    {
        // Enough keys to span several pages, then cut the file.
        pid_t pid = launch(o, dir, {"--fixed-dt", "0.01", "--frames", "5"});
        int status = 0;
        waitpid(pid, &status, 0);
        sqlite3* db = nullptr;
        sqlite3_open((dir / "prefs.sqlite").c_str(), &db);
        sqlite3_exec(db,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT OR REPLACE INTO prefs SELECT 'filler' || i, 'text', printf('%.200c', 'x') FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        fs::remove(dir / "prefs.sqlite-wal");
        fs::resize_file(dir / "prefs.sqlite", fs::file_size(dir / "prefs.sqlite") / 2);
    }
    expectMovedAside(o, dir, "truncated", 2);
    fs::remove_all(dir);
    std::printf("kill loop: passed\n");
    return 0;
}
