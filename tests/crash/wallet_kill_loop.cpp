// Crash safety of the player's wallet: the real game, headless, earning coins and
// spending them, killed with SIGKILL at random moments, again and again on the
// same store. Two kinds of run take turns:
//   - the main menu's shop played by an input script (rewarded advertisements for
//     coins, then diamonds, bullets and missiles bought with them);
//   - a level played by --autoplay (coins paid per kill).
// The store logs each coin balance as the commit that writes it begins
// ("Store commit: "score" = <n>"). So after a kill the file must hold the balance of
// the last such line or of the one before it (the commit it announced did not land),
// where the run's first "one before" is the balance the run started from. After every
// kill the store is copied aside and checked: PRAGMA integrity_check is "ok", nothing
// was moved aside, no commit failed, and the coin balance is one of those two.
// The next run starts from the killed files as they were (hot WAL and all).
//
//   kestrel_wallet_kill_loop [--runs N] [--seed N] [--autoplay-every K] [--kestrel PATH]
//                            [--assets DIR] [--input FILE] [--script-seconds N]

#include "kill_loop_support.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>

using namespace kestrel::crash;

namespace {

struct Options {
    int runs = 500;
    uint64_t seed = 1;
    int autoplayEvery = 3;  // every K-th run plays a level; 0: the shop only
    int scriptSeconds = 32;  // game seconds the shop script takes
    std::string kestrel = KESTREL_BINARY;
    std::string assets = KESTREL_ASSETS;
    std::string input = KESTREL_SHOP_INPUT;
};

const std::string kCommitTag = "Store commit: \"score\" ";

// The balances the run announced, in order ("deleted" reads as 0, as the game reads it).
std::vector<long> announcedBalances(const fs::path& log, bool& storeFailed, std::string& failure) {
    std::vector<long> out;
    for (const std::string& line : completeLines(log)) {
        if (line.find("Cannot write the store") != std::string::npos ||
            line.find("is damaged") != std::string::npos) {
            storeFailed = true;
            failure = line;
        }
        size_t at = line.find(kCommitTag);
        if (at == std::string::npos) continue;
        const char* v = line.c_str() + at + kCommitTag.size();
        if (std::strncmp(v, "deleted", 7) == 0) out.push_back(0);
        else if (std::strncmp(v, "= ", 2) == 0) out.push_back(std::strtol(v + 2, nullptr, 10));
    }
    return out;
}

std::vector<std::string> gameArgs(const Options& o, const fs::path& dir, bool autoplay, uint64_t seed) {
    std::vector<std::string> a = {o.kestrel, "--headless", "--fixed-dt", "0.02", "--seed", std::to_string(seed),
                                  "--assets", o.assets, "--store", (dir / "prefs.sqlite").string(),
                                  "--log", (dir / "run.log").string()};
    if (autoplay) {
        a.insert(a.end(), {"--scene", "GamePlay", "--autoplay"});
    } else {
        a.insert(a.end(), {"--scene", "MainMenu", "--input", o.input});
    }
    return a;
}

// No GL context: the game plays without drawing, so a run is a second or two.
const std::vector<std::string> kEnv = {"MESA_GL_VERSION_OVERRIDE=2.1", "SDL_AUDIODRIVER=dummy",
                                       "SDL_VIDEODRIVER=offscreen"};

// How long, in microseconds, a shop run takes to its first frame ("Kestrel started")
// and to the end of its script (--seconds, so it ends by itself): on a store of its
// own, removed after. Kills then land from just before the first frame to the end,
// however busy the machine is.
struct Timing {
    int startUs = 0, endUs = 0;
};

Timing measure(const Options& o, const fs::path& dir) {
    fs::path own = dir / "measure";
    fs::create_directories(own);
    std::vector<std::string> args = gameArgs(o, own, false, 1);
    args.insert(args.end(), {"--seconds", std::to_string(o.scriptSeconds)});
    const auto t0 = std::chrono::steady_clock::now();
    auto elapsedUs = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    };
    pid_t pid = launch(args, kEnv);
    Timing t;
    int status = 0;
    for (;;) {
        if (!t.startUs && readFile(own / "run.log").find("Kestrel started") != std::string::npos) t.startUs = elapsedUs();
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (elapsedUs() > 120'000'000) {
            killAndReap(pid);
            fail("a shop run of " + std::to_string(o.scriptSeconds) + " s did not end within 2 minutes");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    t.endUs = elapsedUs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("a shop run failed to play through:\n" + readFile(own / "run.log"));
    // The whole script must earn and spend: a loop that never does proves nothing about
    // the shop (a renamed button, an advertisement that no longer pays). Checked here, on
    // the run that is not killed, so a busy machine cannot make it look so.
    bool storeFailed = false;
    std::string failure;
    long prev = 0, rises = 0, falls = 0;
    for (long v : announcedBalances(own / "run.log", storeFailed, failure)) {
        rises += v > prev;
        falls += v < prev;
        prev = v;
    }
    if (storeFailed) fail("the measuring run: " + failure);
    if (rises == 0 || falls == 0)
        fail("the shop script never " + std::string(rises == 0 ? "earned" : "spent") +
             " coins: it no longer plays the wallet");
    if (!t.startUs) t.startUs = t.endUs;
    fs::remove_all(own);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (a == "--seed") o.seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--autoplay-every") o.autoplayEvery = std::atoi(argv[i + 1]);
        else if (a == "--script-seconds") o.scriptSeconds = std::atoi(argv[i + 1]);
        else if (a == "--kestrel") o.kestrel = argv[i + 1];
        else if (a == "--assets") o.assets = argv[i + 1];
        else if (a == "--input") o.input = argv[i + 1];
        else fail("unknown option " + a);
    }
    fs::path dir = fs::temp_directory_path() / ("kestrel-wallet-kill-loop-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937_64 rng(o.seed);

    const Timing t = measure(o, dir);
    std::uniform_int_distribution<int> delay(t.startUs * 3 / 4, t.endUs);
    std::printf("wallet kill loop: a shop run starts its first frame %d ms after launch and ends its script at %d ms\n",
                t.startUs / 1000, t.endUs / 1000);

    long balance = 0;  // what the store held after the last run
    int earlyKills = 0, landed = 0, lostInFlight = 0, autoplayRuns = 0;
    long commits = 0, rises = 0, falls = 0;
    std::set<long> balancesSeen;
    for (int run = 1; run <= o.runs; ++run) {
        const bool autoplay = o.autoplayEvery > 0 && run % o.autoplayEvery == 0;
        autoplayRuns += autoplay;
        fs::remove(dir / "run.log");
        pid_t pid = launch(gameArgs(o, dir, autoplay, o.seed * 1000 + static_cast<uint64_t>(run)), kEnv);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        int status = killAndReap(pid);
        const std::string where = "run " + std::to_string(run) + (autoplay ? " (autoplay)" : " (shop)");
        if (WIFEXITED(status)) {
            // The game ended by itself: a start-up error, never a normal end (nothing asks it to quit).
            fail(where + ": the game ended by itself with status " + std::to_string(WEXITSTATUS(status)) + "\n" +
                 readFile(dir / "run.log"));
        }
        if (anyMovedAside(dir)) fail(where + ": the store was found damaged and moved aside");

        bool storeFailed = false;
        std::string failure;
        std::vector<long> announced = announcedBalances(dir / "run.log", storeFailed, failure);
        if (storeFailed) fail(where + ": " + failure);
        StoreState s = checkCopy(dir);
        if (!s.exists || !s.hasTable) {
            if (balance != 0) fail(where + ": the store is gone after it held " + std::to_string(balance) + " coins");
            ++earlyKills;
            continue;
        }
        if (s.integrity != "ok") fail(where + ": integrity_check says " + s.integrity);
        const long stored = s.ints.count("score") ? s.ints["score"] : 0;

        const long last = announced.empty() ? balance : announced.back();
        const long before = announced.size() >= 2 ? announced[announced.size() - 2] : balance;
        if (stored == last) {
            ++landed;
        } else if (stored == before) {
            ++lostInFlight;
        } else {
            std::string trail;
            for (long v : announced) trail += " " + std::to_string(v);
            fail(where + ": the store holds " + std::to_string(stored) + " coins; the run started with " +
                 std::to_string(balance) + " and announced" + (trail.empty() ? " nothing" : trail));
        }
        long prev = balance;
        for (long v : announced) {
            rises += v > prev;
            falls += v < prev;
            prev = v;
            balancesSeen.insert(v);
        }
        commits += static_cast<long>(announced.size());
        if (announced.empty()) ++earlyKills;
        balance = stored;
    }
    std::printf("wallet kill loop: %d runs killed with SIGKILL (%d shop, %d autoplay; %d before any coin commit)\n",
                o.runs, o.runs - autoplayRuns, autoplayRuns, earlyKills);
    std::printf("wallet kill loop: %ld coin commits announced (%ld earned, %ld spent), %zu distinct balances; "
                "after a kill the last announced balance was stored %d times, the one before it %d times\n",
                commits, rises, falls, balancesSeen.size(), landed, lostInFlight);
    std::printf("wallet kill loop: store intact after each; final balance %ld coins\n", balance);
    fs::remove_all(dir);
    std::printf("wallet kill loop: passed\n");
    return 0;
}
