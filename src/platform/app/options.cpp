/*
 * Turns the command line into an AppOptions or a one-line error, and holds the help text.
 * parseOptions calls parseOptionsAsGiven, which walks the arguments once, finds each option name
 * in a table of flags or a table of setters, and checks the rules between options after the walk,
 * since options may come in any order. Helpers and setters refuse a value by throwing BadArgs,
 * which is caught in that same function and becomes ParsedOptions::error. After an error the
 * options may be half filled, so a caller has to look at ok() before using them.
 */
#include "platform/app/options.h"

#include "platform/store/store_tool.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

namespace kestrel {

namespace {

// Carries the message without the "kestrel: " prefix, which is added where it is caught in
// parseOptionsAsGiven.
struct BadArgs {
    std::string message;
};

double number(std::string_view opt, std::string_view v, double lo, bool loOpen) {
    double d = 0;
    auto [end, ec] = fast_float::from_chars(v.data(), v.data() + v.size(), d);
    // The number has to use up all of v: "1.5s" stops at the s and is refused, as is an empty
    // value. fast_float also reads "inf" and "nan", so the isfinite test is what keeps those out.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d))
        throw BadArgs{fmt::format("{} needs a number, not \"{}\"", opt, v)};
    // The bound itself passes unless loOpen is set: --seconds 0 is accepted with lo 0.
    if (loOpen ? !(d > lo) : !(d >= lo))
        throw BadArgs{fmt::format("{} needs a number {} {}, not \"{}\"", opt, loOpen ? "above" : "of at least", lo, v)};
    return d;
}

// An empty path would quietly mean "the default" (or nothing): say so instead.
std::string_view path(std::string_view opt, std::string_view v) {
    if (v.empty()) throw BadArgs{fmt::format("{} needs a path, not an empty one", opt)};
    return v;
}

// Strict like number(): from_chars skips no blanks and takes no plus sign, so " 5", "+5" and "5x"
// are all refused, and so is a value too large for T. For an unsigned T a minus sign is refused
// too, so --seed -1 is an error and does not wrap round.
template <class T>
T integer(std::string_view opt, std::string_view v, T lo) {
    T n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n < lo)
        throw BadArgs{fmt::format("{} needs a whole number of at least {}, not \"{}\"", opt, lo, v)};
    return n;
}

void checkStoreCommand(const std::vector<std::string>& c) {
    // An empty message from storeCommandError means the command is accepted.
    if (std::string bad = storeCommandError(c); !bad.empty()) throw BadArgs{bad};
}

}  // namespace

// The defaults and limits in this text are written by hand: a change to AppOptions or to a setter
// below has to be repeated here.
std::string optionsHelp() {
    return "usage: kestrel [options]\n"
           "       kestrel store dump|get KEY|set KEY int|float|text VALUE|reset [--store PATH]\n"
           "options:\n"
           "  --headless          run the frame loop with no window and no audio device\n"
           "  --scene NAME        first scene (default Splash)\n"
           "  --store PATH        the player's store (default $XDG_DATA_HOME/kestrel/prefs.sqlite)\n"
           "  --settings PATH     settings file (default <assets>/settings.json)\n"
           "  --assets DIR        content folder (default the build tree's assets/ when run from\n"
           "                      the build folder, else <bin>/../share/kestrel)\n"
           "  --seed N            seed the random source\n"
           "  --fixed-dt S        every frame lasts S seconds; run as fast as possible\n"
           "  --seconds S         stop after S seconds of unscaled time\n"
           "  --frames N          stop after N frames\n"
           "  --input FILE        play a script of timed input events\n"
           "  --record FILE       write every input event read, with the seed and the frame times\n"
           "  --replay FILE       play a recording back: its seed, steps, scene and input\n"
           "  --autoplay          a bot flies, aims and fires\n"
           "  --autoplay-once     the bot plays one level; the game ends 2 s after its result\n"
           "  --offline           the network counts as unreachable\n"
           "  --debug-touch       show the touch diagnostic on the control layout screen\n"
           "  --log PATH          write the log to PATH (default $XDG_STATE_HOME/kestrel/kestrel.log)\n"
           "  --log-level LEVEL   info (default) or debug: debug adds the per-frame diagnostics\n"
           "  --screenshot PATH   save a PNG of the window at --at S seconds (default 0)\n"
           "  --at S              when to take the screenshot\n"
           "  --width N, --height N   window size in pixels (default 1280 x 720)\n"
           "  --max-fps N         frame rate cap when the display does not set one (default 60;\n"
           "                      0: no cap and no vsync, to measure)\n"
           "  --validate          load every scene and template, print ok or the errors\n"
           "  --help              this text\n"
           "  --version           the version and the commit it was built from\n"
           "exit status: 0 normal end, 1 content or store error, 2 bad arguments\n";
}

namespace {
ParsedOptions parseOptionsAsGiven(int argc, const char* const* argv) {
    ParsedOptions out;
    AppOptions& o = out.options;
    bool atGiven = false;
    try {
        using Setter = std::function<void(std::string_view opt, std::string_view value)>;
        // The setters capture out.options and atGiven by reference, so this table must not outlive
        // the call. A repeated option simply runs its setter again and the last value wins.
        const std::map<std::string_view, Setter, std::less<>> valued = {
            {"--scene",
             [&](auto opt, auto v) {
                 if (v.empty()) throw BadArgs{fmt::format("{} needs a scene name", opt)};
                 o.scene = v;
             }},
            {"--store", [&](auto opt, auto v) { o.storePath = path(opt, v); }},
            {"--settings", [&](auto opt, auto v) { o.settingsPath = path(opt, v); }},
            {"--assets", [&](auto opt, auto v) { o.assetsDir = path(opt, v); }},
            {"--seed", [&](auto opt, auto v) { o.seed = integer<uint64_t>(opt, v, 0); }},
            {"--fixed-dt",
             [&](auto opt, auto v) {
                 // Below a microsecond every frame would round to no time at all: a run
                 // with --seconds would never end.
                 o.fixedDt = number(opt, v, 1e-6, false);
                 // headerLine in recording.cpp refuses a fixed step above 1, so a larger one here
                 // would make recordings that cannot be replayed.
                 if (o.fixedDt > 1.0) throw BadArgs{fmt::format("{} is at most 1 second, not \"{}\"", opt, v)};
             }},
            {"--seconds", [&](auto opt, auto v) { o.seconds = number(opt, v, 0, false); }},
            {"--frames", [&](auto opt, auto v) { o.frames = integer<int64_t>(opt, v, 0); }},
            {"--input", [&](auto opt, auto v) { o.inputScript = path(opt, v); }},
            {"--record", [&](auto opt, auto v) { o.recordPath = path(opt, v); }},
            {"--replay", [&](auto opt, auto v) { o.replayPath = path(opt, v); }},
            {"--log", [&](auto opt, auto v) { o.logPath = path(opt, v); }},
            {"--log-level",
             [&](auto opt, auto v) {
                 if (v != "info" && v != "debug") throw BadArgs{fmt::format("{} is info or debug, not \"{}\"", opt, v)};
                 o.logDebug = v == "debug";
             }},
            {"--screenshot", [&](auto opt, auto v) { o.screenshotPath = path(opt, v); }},
            {"--at",
             [&](auto opt, auto v) {
                 o.screenshotAt = number(opt, v, 0, false);
                 // screenshotAt is 0 by default, so its value cannot tell --at 0 from no --at; the
                 // check after the loop needs this flag.
                 atGiven = true;
             }},
            {"--width", [&](auto opt, auto v) { o.width = integer<int>(opt, v, 1); }},
            {"--height", [&](auto opt, auto v) { o.height = integer<int>(opt, v, 1); }},
            {"--max-fps",
             [&](auto opt, auto v) {
                 // 0 has to pass, as it lifts the cap.
                 o.maxFps = integer<int>(opt, v, 0);
                 if (o.maxFps > 1000) throw BadArgs{fmt::format("{} is at most 1000, not \"{}\"", opt, v)};
             }},
        };
        // Points straight at the fields of out.options. A flag can only be switched on, so giving
        // it twice changes nothing.
        const std::map<std::string_view, bool*, std::less<>> flags = {
            {"--headless", &o.headless}, {"--autoplay", &o.autoplay}, {"--autoplay-once", &o.autoplayOnce},
            {"--offline", &o.offline}, {"--debug-touch", &o.debugTouch},
            {"--validate", &o.validate}, {"--help", &o.help}, {"--version", &o.version},         {"-h", &o.help},
        };
        bool storeMode = false;
        for (int i = 1; i < argc; ++i) {
            std::string_view a = argv[i] ? argv[i] : "";
            // "store" is the verb only as the first argument. Later it is an ordinary word:
            // "kestrel store get store" gives the command words get and store.
            if (i == 1 && a == "store") {
                storeMode = true;
                continue;
            }
            // Two dashes mark an option, so a single one does not: in "kestrel store set KEY int
            // -5" the -5 is kept as a word of the command. -h is the one exception.
            if (a.rfind("--", 0) != 0 && a != "-h") {
                if (storeMode) {
                    o.storeCommand.emplace_back(a);
                    continue;
                }
                throw BadArgs{fmt::format("unexpected argument \"{}\" (see --help)", a)};
            }
            std::string_view name = a, value;
            bool inlineValue = false;
            // Splits at the first '=' alone, so a value may hold more of them: --input=a=b.txt
            // gives the path a=b.txt. inlineValue remembers that an '=' was there, because
            // "--scene=" has an empty value that must reach the setter and be refused, not be
            // replaced by the next argument.
            if (size_t eq = a.find('='); eq != std::string_view::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inlineValue = true;
            }
            if (auto f = flags.find(name); f != flags.end()) {
                // Even "--headless=" is refused, though its value is empty.
                if (inlineValue) throw BadArgs{fmt::format("{} takes no value", name)};
                *f->second = true;
                continue;
            }
            auto s = valued.find(name);
            if (s == valued.end()) throw BadArgs{fmt::format("unknown option {} (see --help)", name)};
            if (storeMode && name != "--store")
                throw BadArgs{fmt::format("{} does not apply to kestrel store", name)};
            if (!inlineValue) {
                if (i + 1 >= argc) throw BadArgs{fmt::format("{} needs a value", name)};
                // Moving i on keeps the loop from reading the value as an argument of its own. It
                // is taken whatever it looks like: "--scene --headless" names a scene
                // "--headless".
                value = argv[++i];
            }
            s->second(name, value);
        }
        // Help and version skip the rules between options below, but not the errors of the loop:
        // "--help --bogus" has already thrown by now.
        if (o.help || o.version) return out;
        // Checked after the loop because --store PATH may stand before, between or after the words
        // of the command.
        if (storeMode) checkStoreCommand(o.storeCommand);
        if (atGiven && o.screenshotPath.empty()) throw BadArgs{"--at needs --screenshot PATH"};
        if (o.validate && (!o.inputScript.empty() || !o.screenshotPath.empty() || !o.recordPath.empty() ||
                           !o.replayPath.empty()))
            throw BadArgs{"--validate runs nothing: it takes no --input, --screenshot, --record or --replay"};
        // A recording brings its own input events, so a script beside it would be a second source
        // of input for the same run.
        if (!o.replayPath.empty() && !o.inputScript.empty())
            throw BadArgs{"--replay plays the recording's input: it takes no --input"};
        if (!o.replayPath.empty() && !o.recordPath.empty())
            throw BadArgs{"--replay and --record together: record the run itself instead"};
    } catch (const BadArgs& e) {
        // Options set before the bad one keep their new values in out.options.
        out.error = "kestrel: " + e.message;
    }
    return out;
}
}  // namespace

// An argument is echoed in the error; a control character in it (a newline, an escape
// sequence) is written as \xNN so the message stays one plain line on the terminal.
ParsedOptions parseOptions(int argc, const char* const* argv) {
    ParsedOptions out = parseOptionsAsGiven(argc, argv);
    std::string safe;
    safe.reserve(out.error.size());
    for (char ch : out.error) {
        // char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative, count
        // as below 0x20 and index digits out of range. Bytes from 0x80 up pass through unchanged.
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7f) {
            static constexpr char digits[] = "0123456789abcdef";
            safe += "\\x";
            // High half first: a newline is 0x0a, so 0 and then 10 pick the digits of \x0a.
            safe += digits[u >> 4];
            safe += digits[u & 15];
        } else {
            safe += ch;
        }
    }
    out.error = std::move(safe);
    return out;
}

}  // namespace kestrel
