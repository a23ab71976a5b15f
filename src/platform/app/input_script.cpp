/*
 * Turns the text of an input script into timed events and plays them into a sink as the game clock
 * reaches them. On the way in, parseInputScript cuts the text into lines, words() cuts a line into
 * words and parseLine makes one ScriptEvent of them; formatScriptEvent goes the other way, so the
 * two must agree on every verb's words. On the way out, InputScriptPlayer walks the events with a
 * cursor and calls the sink method for each verb. SceneScriptSink resolves a call through the
 * component registry and the running scene; its check() can test the same calls before the run,
 * and both use convertArg.
 */
#include "platform/app/input_script.h"

#include "platform/app/read_file.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <iterator>

namespace kestrel {

namespace {

// Thrown by the helpers below, which know what is wrong but not where. parseInputScript catches it
// and puts the file name and line in front.
struct LineError {
    std::string what;
};

// Splits a line into words: whitespace separates, "..." groups (with \" and \\), # ends.
std::vector<std::string> words(std::string_view line) {
    // An empty result means a blank or comment-only line. For example, 1.5 click "Main Menu/Play"
    // gives three words, the last one without its quotes.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only where a word would start, so a # inside an unquoted word is kept: a#b is
        // one word.
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash takes the next character as it is, whichever it is. As the last
                // character of the line it has nothing to escape and is kept, and the quote is
                // then reported as not closed.
                if (d == '\\' && i < line.size()) {
                    w += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    w += d;
                }
            }
            if (!closed) throw LineError{"a quote is not closed"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
        }
        // A quoted word is stored even when empty, so "" counts as an argument. The closing quote
        // also ends the word: "a"b gives the two words a and b.
        out.push_back(std::move(w));
    }
    return out;
}

// The whole word must be used up, so 1.5x is refused rather than read as 1.5. The isfinite test is
// needed because from_chars also accepts inf and nan.
float number(const std::string& w, const char* what) {
    float f = 0;
    auto [end, ec] = fast_float::from_chars(w.data(), w.data() + w.size(), f);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(f))
        throw LineError{fmt::format("{} must be a number, not \"{}\"", what, w)};
    return f;
}

bool downUp(const std::string& w, const char* verb) {
    if (w != "down" && w != "up") throw LineError{fmt::format("{} is down or up, not \"{}\"", verb, w)};
    return w == "down";
}

// An input source's name: the script's own ("script") is written without one.
std::string source(const std::string& w) {
    if (w.empty() || w == "script") throw LineError{fmt::format("\"{}\" is not an input source to name", w)};
    return w;
}

// args leaves out the time and the verb, hence the 2: touch has 4 arguments and needs 6 words.
void arity(const std::vector<std::string>& w, size_t args, const char* usage) {
    if (w.size() != args + 2) throw LineError{fmt::format("expected: <seconds> {}", usage)};
}

// Needs at least one word, since w[0] is read without a check; parseInputScript skips empty lines
// before calling. Each branch checks the word count before it indexes further. The event's line
// stays 0 here and is filled in by the caller.
ScriptEvent parseLine(const std::vector<std::string>& w) {
    ScriptEvent e;
    {
        double t = 0;
        auto [end, ec] = fast_float::from_chars(w[0].data(), w[0].data() + w[0].size(), t);
        if (ec != std::errc() || end != w[0].data() + w[0].size() || !std::isfinite(t) || t < 0)
            throw LineError{fmt::format("a line starts with its time in seconds (0 or more), not \"{}\"", w[0])};
        e.time = t;
    }
    if (w.size() < 2) throw LineError{"the verb is missing"};
    const std::string& verb = w[1];
    if (verb == "call") {
        e.verb = ScriptVerb::Call;
        if (w.size() != 3 && w.size() != 4) throw LineError{"expected: <seconds> call <Class>.<operation> [arg]"};
        // The first dot splits the word, so A.b.c means class A and operation b.c. A dot at either
        // end would leave one of the names empty and is refused.
        size_t dot = w[2].find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == w[2].size())
            throw LineError{fmt::format("call names <Class>.<operation>, not \"{}\"", w[2])};
        e.name = w[2].substr(0, dot);
        e.op = w[2].substr(dot + 1);
        if (w.size() == 4) e.arg = w[3];
    } else if (verb == "click") {
        e.verb = ScriptVerb::Click;
        arity(w, 1, "click <object path>");
        e.name = w[2];
    } else if (verb == "axis") {
        e.verb = ScriptVerb::Axis;
        if (w.size() != 4 && w.size() != 5) throw LineError{"expected: <seconds> axis <name> <value> [source]"};
        e.name = w[2];
        e.v.x = number(w[3], "the value");
        if (w.size() == 5) e.source = source(w[4]);
    } else if (verb == "button") {
        e.verb = ScriptVerb::Button;
        if (w.size() != 4 && w.size() != 5) throw LineError{"expected: <seconds> button <name> down|up [source]"};
        e.name = w[2];
        e.down = downUp(w[3], "button");
        if (w.size() == 5) e.source = source(w[4]);
    } else if (verb == "key") {
        e.verb = ScriptVerb::Key;
        if (w.size() != 3 && w.size() != 4) throw LineError{"expected: <seconds> key <name> [down|up]"};
        e.name = w[2];
        // Giving keyHeld a value is what tells a held or released key from a tap; deliverDue picks
        // the sink method by it. Without a fourth word it stays empty.
        if (w.size() == 4) e.keyHeld = e.down = downUp(w[3], "key");
    } else if (verb == "mouse") {
        e.verb = ScriptVerb::Mouse;
        arity(w, 2, "mouse <x> <y>");
        e.v.x = number(w[2], "x");
        e.v.y = number(w[3], "y");
    } else if (verb == "mousebutton") {
        e.verb = ScriptVerb::MouseButton;
        arity(w, 2, "mousebutton 0|1|2 down|up");
        if (w[2] != "0" && w[2] != "1" && w[2] != "2")
            throw LineError{fmt::format("the mouse button is 0, 1 or 2, not \"{}\"", w[2])};
        // The word is known to be one of three single digits here, so the subtraction gives 0 to
        // 2. The button shares the touchId field with touch.
        e.touchId = w[2][0] - '0';
        e.down = downUp(w[3], "mousebutton");
    } else if (verb == "touch") {
        e.verb = ScriptVerb::Touch;
        arity(w, 4, "touch <id> began|moved|stationary|ended|canceled <x> <y>");
        // from_chars reports a number too big for int through ec. A negative one such as -1 parses
        // well and is stopped by the range test instead.
        auto [end, ec] = std::from_chars(w[2].data(), w[2].data() + w[2].size(), e.touchId);
        if (ec != std::errc() || end != w[2].data() + w[2].size() || e.touchId < 0 || e.touchId > kMaxScriptTouchId)
            throw LineError{fmt::format("the touch id is a whole number from 0 to {}, not \"{}\"", kMaxScriptTouchId, w[2])};
        // These words must match the ones phaseName writes, or a formatted touch event would not
        // read back.
        static const std::pair<const char*, ScriptTouchPhase> phases[] = {
            {"began", ScriptTouchPhase::Began},   {"moved", ScriptTouchPhase::Moved},
            {"stationary", ScriptTouchPhase::Stationary}, {"ended", ScriptTouchPhase::Ended},
            {"canceled", ScriptTouchPhase::Canceled}};
        bool found = false;
        for (auto& [n, p] : phases)
            if (w[3] == n) {
                e.phase = p;
                found = true;
            }
        if (!found)
            throw LineError{fmt::format("the touch phase is began, moved, stationary, ended or canceled, not \"{}\"", w[3])};
        e.v.x = number(w[4], "x");
        e.v.y = number(w[5], "y");
    } else if (verb == "drag") {
        e.verb = ScriptVerb::Drag;
        arity(w, 3, "drag <object path> <x> <y>");
        e.name = w[2];
        e.v.x = number(w[3], "x");
        e.v.y = number(w[4], "y");
    } else if (verb == "accel" || verb == "gravity") {
        e.verb = verb == "accel" ? ScriptVerb::Accel : ScriptVerb::Gravity;
        arity(w, 3, verb == "accel" ? "accel <x> <y> <z>" : "gravity <x> <y> <z>");
        e.v = {number(w[2], "x"), number(w[3], "y"), number(w[4], "z")};
    } else if (verb == "quit") {
        e.verb = ScriptVerb::Quit;
        arity(w, 0, "quit");
    } else {
        throw LineError{fmt::format(
            "unknown verb \"{}\" (call, click, axis, button, key, touch, drag, accel, gravity, mouse, "
            "mousebutton, quit)",
            verb)};
    }
    return e;
}

}  // namespace

// Used both for writing script lines and for log messages. The words must equal the verbs
// parseLine compares against, so a new verb has to be added in both places.
const char* scriptVerbName(ScriptVerb v) {
    switch (v) {
        case ScriptVerb::Call: return "call";
        case ScriptVerb::Click: return "click";
        case ScriptVerb::Axis: return "axis";
        case ScriptVerb::Button: return "button";
        case ScriptVerb::Key: return "key";
        case ScriptVerb::Touch: return "touch";
        case ScriptVerb::Drag: return "drag";
        case ScriptVerb::Accel: return "accel";
        case ScriptVerb::Gravity: return "gravity";
        case ScriptVerb::Mouse: return "mouse";
        case ScriptVerb::MouseButton: return "mousebutton";
        case ScriptVerb::Quit: return "quit";
    }
    return "?";
}

// A plain word goes out unchanged. An empty one must be quoted, or it would vanish from the line
// and shift the word count. A backslash forces quotes too, and is doubled inside them: a\b becomes
// "a\\b".
std::string scriptWord(std::string_view w) {
    if (!w.empty() && w.find_first_of(" \t\r\n\"#\\") == std::string_view::npos) return std::string(w);
    std::string out = "\"";
    for (char c : w) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

namespace {

// Shortest text that reads back to the same float.
std::string num(float f) {
    // fmt's shortest form (std::to_chars for floats is missing from some standard libraries).
    return std::isfinite(f) ? fmt::format("{}", f) : "0";
}

// The fallback after the switch is a word the parser accepts, so even a value outside the enum
// gives a readable line.
const char* phaseName(ScriptTouchPhase p) {
    switch (p) {
        case ScriptTouchPhase::Began: return "began";
        case ScriptTouchPhase::Moved: return "moved";
        case ScriptTouchPhase::Stationary: return "stationary";
        case ScriptTouchPhase::Ended: return "ended";
        case ScriptTouchPhase::Canceled: return "canceled";
    }
    return "began";
}

}  // namespace

std::string formatScriptEvent(const ScriptEvent& e) {
    // Six decimals round 1.23456789 to 1.234568. Rounding can make two close times equal but
    // cannot swap them, so events written in order still pass the parser's order check.
    std::string out = fmt::format("{:.6f} {}", e.time, scriptVerbName(e.verb));
    // Adds the separating space but no quotes, so free text has to go through scriptWord first.
    // Numbers and fixed words need none.
    auto add = [&out](std::string_view w) {
        out += ' ';
        out += w;
    };
    switch (e.verb) {
        case ScriptVerb::Call:
            // Joined before quoting, because the parser expects class and operation as one word
            // and splits it at the first dot.
            add(scriptWord(e.name + "." + e.op));
            // Tests whether there is an argument, not whether it is empty: an empty one is written
            // as "" and stays distinct from none.
            if (e.arg) add(scriptWord(*e.arg));
            break;
        case ScriptVerb::Click: add(scriptWord(e.name)); break;
        case ScriptVerb::Axis:
            add(scriptWord(e.name));
            // num() writes a value that is not finite as 0, since number() would refuse inf or nan
            // when the line is read back.
            add(num(e.v.x));
            // An empty source means the script's own and is left out; the parser refuses an empty
            // source word.
            if (!e.source.empty()) add(scriptWord(e.source));
            break;
        case ScriptVerb::Button:
            add(scriptWord(e.name));
            add(e.down ? "down" : "up");
            if (!e.source.empty()) add(scriptWord(e.source));
            break;
        case ScriptVerb::Key:
            add(scriptWord(e.name));
            if (e.keyHeld) add(*e.keyHeld ? "down" : "up");
            break;
        case ScriptVerb::Touch:
            add(std::to_string(e.touchId));
            add(phaseName(e.phase));
            add(num(e.v.x));
            add(num(e.v.y));
            break;
        case ScriptVerb::Drag:
            add(scriptWord(e.name));
            add(num(e.v.x));
            add(num(e.v.y));
            break;
        case ScriptVerb::Accel:
        case ScriptVerb::Gravity:
            add(num(e.v.x));
            add(num(e.v.y));
            add(num(e.v.z));
            break;
        case ScriptVerb::Mouse:
            add(num(e.v.x));
            add(num(e.v.y));
            break;
        case ScriptVerb::MouseButton:
            add(std::to_string(e.touchId));
            add(e.down ? "down" : "up");
            break;
        case ScriptVerb::Quit: break;
    }
    return out;
}

// All or nothing: the first bad line ends the parse with an error and no events. On success the
// events are in time order, which deliverDue relies on.
ScriptParseResult parseInputScript(std::string_view text, std::string_view file) {
    ScriptParseResult r;
    int lineNo = 0;
    size_t pos = 0;
    double last = 0;
    // The last line may lack a newline, so the end is marked by pos going one past the size. With
    // a, newline, b (size 3), pos goes 0, 2, 4 and the loop stops. An empty text makes one pass
    // over an empty line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before the line is looked at, so blank and comment lines count too and errors
        // match what an editor shows.
        ++lineNo;
        try {
            auto w = words(line);
            if (w.empty()) continue;
            ScriptEvent e = parseLine(w);
            // Equal times are allowed and keep their order in the file. Starting last at 0 never
            // rejects the first event, as parseLine has already refused negative times.
            if (e.time < last)
                throw LineError{fmt::format("time {} is before the previous event's {}", e.time, last)};
            last = e.time;
            e.line = lineNo;
            r.events.push_back(std::move(e));
        } catch (const LineError& err) {
            // Drops the good events read so far, so a caller cannot play half a script.
            r.events.clear();
            r.error = fmt::format("{}:{}: {}", file, lineNo, err.what);
            return r;
        }
    }
    return r;
}

// The reason for a failure is dropped here; loadInputScript is the one that passes it on.
std::optional<std::string> readScriptFile(const std::string& path) {
    std::string text, error;
    if (!readWholeFile(path, text, error)) return std::nullopt;
    return text;
}

ScriptParseResult loadInputScript(const std::string& path) {
    std::string text;
    ScriptParseResult r;
    // The read error goes straight into the result, whose ok() looks only at that text.
    if (!readWholeFile(path, text, r.error)) return r;
    return parseInputScript(text, path);
}

// Two kinds of nothing are kept apart: nullopt means the argument does not fit and error says why,
// while a default OpArg inside the optional means the operation takes none.
std::optional<OpArg> SceneScriptSink::convertArg(const OpInfo& op, const std::optional<std::string>& arg,
                                                 std::string& error) {
    if (op.arg == OpArgKind::None) {
        if (arg) {
            error = fmt::format("{} takes no argument", op.name);
            return std::nullopt;
        }
        // Each result is made in place: g++ 12 under the sanitizers takes the variant moved
        // out of a temporary OpArg for uninitialised (-Wmaybe-uninitialized).
        return std::make_optional<OpArg>();
    }
    // Holds for each kind that takes an argument, text included: a missing argument fails, but an
    // empty text argument is passed on.
    if (!arg) {
        error = fmt::format("{} takes {}", op.name, opArgKindName(op.arg));
        return std::nullopt;
    }
    const std::string& s = *arg;
    switch (op.arg) {
        // The whole word must be an int that fits: 12 converts, while 12.5 stops at the dot and
        // breaks out to the shared error at the end.
        case OpArgKind::Int: {
            int v = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec == std::errc() && end == s.data() + s.size()) return std::make_optional<OpArg>(v);
            break;
        }
        case OpArgKind::Float: {
            float v = 0;
            auto [end, ec] = fast_float::from_chars(s.data(), s.data() + s.size(), v);
            if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(v)) return std::make_optional<OpArg>(v);
            break;
        }
        case OpArgKind::Text: return std::make_optional<OpArg>(s);
        case OpArgKind::Object: {
            // Resolved when called: the object may not exist before the scene is up.
            if (Engine* e = Engine::currentOrNull())
                if (SceneObject* o = e->scene().findIncludingInactive(s)) return std::make_optional<OpArg>(Ref<SceneObject>(o));
            error = fmt::format("no object \"{}\"", s);
            return std::nullopt;
        }
        case OpArgKind::None: break;
    }
    error = fmt::format("{} takes {}, not \"{}\"", op.name, opArgKindName(op.arg), s);
    return std::nullopt;
}

// Returns the first problem found, and looks at call events only. It needs the component classes
// to be registered already, but no running scene.
std::string SceneScriptSink::check(const std::vector<ScriptEvent>& events, std::string_view file) {
    for (const ScriptEvent& e : events) {
        if (e.verb != ScriptVerb::Call) continue;
        const ComponentType* t = ComponentRegistry::find(e.name);
        if (!t) return fmt::format("{}:{}: no component class \"{}\"", file, e.line, e.name);
        const OpInfo* op = t->op(e.op);
        if (!op) return fmt::format("{}:{}: {} has no operation \"{}\"", file, e.line, e.name, e.op);
        // Only the presence of an object argument is tested here. convertArg would search the
        // scene and could reject an object that appears later.
        if (op->arg == OpArgKind::Object) {
            if (!e.arg) return fmt::format("{}:{}: {} takes {}", file, e.line, e.op, opArgKindName(op->arg));
            continue;  // the object is looked up when the call comes due
        }
        std::string error;
        if (!convertArg(*op, e.arg, error)) return fmt::format("{}:{}: {}", file, e.line, error);
    }
    return {};
}

namespace {

// Walks from the type up through its bases, so a class matches itself and whatever derives from
// it.
bool isOfType(const ComponentType* t, const ComponentType* want) {
    for (; t; t = t->base)
        if (t == want) return true;
    return false;
}

// Depth first: an object's own components come before its children's. An inactive object ends the
// search of its whole branch, so nothing below it is found.
Component* firstOfType(SceneObject& o, const ComponentType* want) {
    if (!o.activeInHierarchy()) return nullptr;
    for (const auto& c : o.components())
        if (isOfType(&c->type(), want)) return c.get();
    for (const auto& ch : o.children())
        if (Component* c = firstOfType(*ch, want)) return c;
    return nullptr;
}

}  // namespace

// Returns true on the failures too, because each has already logged its own reason; false would
// make deliverDue log a second message for the same event.
bool SceneScriptSink::call(std::string_view className, std::string_view opName, const std::optional<std::string>& arg) {
    const ComponentType* t = ComponentRegistry::find(className);
    Engine* engine = Engine::currentOrNull();
    if (!t || !engine) {
        Log::error(fmt::format("Input script: no component class \"{}\"", className));
        return true;
    }
    Component* target = nullptr;
    for (const auto& r : engine->scene().roots())
        if ((target = firstOfType(*r, t))) break;
    if (!target) {
        Log::error(fmt::format("Input script: no {} in the running scene for {}", className, opName));
        return true;
    }
    // Looked up on the class the script names, even when the target found is of a derived class.
    const OpInfo* op = t->op(opName);
    if (!op) {
        Log::error(fmt::format("Input script: {} has no operation \"{}\"", className, opName));
        return true;
    }
    std::string error;
    // Converted anew at delivery, so an object path is resolved in the scene as it is now.
    auto a = convertArg(*op, arg, error);
    if (!a) {
        Log::error(fmt::format("Input script: {}.{}: {}", className, opName, error));
        return true;
    }
    callOperation(*target, opName, *a);
    return true;
}

// Only asks for the end: Application::run looks at quitRequested() at the top of each pass.
bool SceneScriptSink::quit() {
    if (Engine* e = Engine::currentOrNull()) e->requestQuit();
    return true;
}

// The same clock that Application::run compares with the seconds and screenshotAt options, so
// script times line up with both.
void InputScriptPlayer::beginFrame() { deliverDue(Time::unscaledTime()); }

// Hands out every due event in order, so a long frame may deliver several. With events at 0.10,
// 0.11 and 0.50 and now at 0.12, the first two go out and next_ becomes 2. The loop stops at the
// first event not yet due, so the events must be sorted by time; the constructor does not check
// this.
void InputScriptPlayer::deliverDue(double now) {
    // A small tolerance: 0.1 s written in the script is due on the frame whose clock
    // reads 0.1 s, even when the clock's sum of frame times lands a hair below.
    constexpr double kEpsilon = 1e-7;
    while (next_ < events_.size() && events_[next_].time <= now + kEpsilon) {
        // The cursor moves on before the sink is called, so an event is handed out once, even if
        // it fails.
        const ScriptEvent& e = events_[next_++];
        // Called before the sink acts, so the listener also hears of events that then fail.
        if (onDeliver) onDeliver(e);
        bool handled = false;
        // The sink's unsupported() only ever sets this flag. Left over from an earlier event, it
        // would make an ordinary failure read as a verb the build lacks.
        sink_.lastWasUnsupported = false;
        switch (e.verb) {
            case ScriptVerb::Call: handled = sink_.call(e.name, e.op, e.arg); break;
            case ScriptVerb::Click: handled = sink_.click(e.name); break;
            case ScriptVerb::Axis:
                handled = e.source.empty() ? sink_.axis(e.name, e.v.x) : sink_.sourceAxis(e.source, e.name, e.v.x);
                break;
            case ScriptVerb::Button:
                handled = e.source.empty() ? sink_.button(e.name, e.down) : sink_.sourceButton(e.source, e.name, e.down);
                break;
            case ScriptVerb::Key: handled = e.keyHeld ? sink_.keyHeld(e.name, *e.keyHeld) : sink_.key(e.name); break;
            case ScriptVerb::Mouse: handled = sink_.mouse(e.v.x, e.v.y); break;
            case ScriptVerb::MouseButton: handled = sink_.mouseButton(e.touchId, e.down); break;
            case ScriptVerb::Touch: handled = sink_.touch(e.touchId, e.phase, e.v.x, e.v.y); break;
            case ScriptVerb::Drag: handled = sink_.drag(e.name, e.v.x, e.v.y); break;
            case ScriptVerb::Accel: handled = sink_.accel(e.v); break;
            case ScriptVerb::Gravity: handled = sink_.gravity(e.v); break;
            case ScriptVerb::Quit: handled = sink_.quit(); break;
        }
        // Neither kind of failure stops the script; the loop goes on with the next due event.
        if (!handled && sink_.lastWasUnsupported)
            Log::error(fmt::format("Input script line {}: {} is not handled in this build", e.line,
                                   scriptVerbName(e.verb)));
        else if (!handled)
            Log::error(fmt::format("Input script line {}: the {} did not happen", e.line, scriptVerbName(e.verb)));
    }
}

}  // namespace kestrel
