/*
 * Runs one store command from the shell in a fixed order: check the words, parse the value of a
 * set, open the store, then act. Results go to `out` and complaints to `err`, so a dump can be
 * piped without messages mixed in. Edits change memory first, and the save at the end decides the
 * exit status.
 */
#include "platform/store/store_tool.h"

#include "platform/store/pref_store.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace kestrel {

namespace {

// Texts are printed on one line: backslash, newline and tab are escaped.
std::string oneLine(const std::string& s) {
    // Escaping the backslash too keeps the output unambiguous: a real newline prints as \n, while
    // a backslash followed by an n prints as \\n.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

}  // namespace

std::string storeCommandError(const std::vector<std::string>& c) {
    if (c.empty()) return "store needs a command: dump, get KEY, set KEY int|float|text VALUE or reset";
    const std::string& verb = c[0];
    // The count includes the verb, so `set score int 5` is 4 words. No verb needs 0 words, which
    // leaves 0 to mean an unknown one.
    size_t want = verb == "dump" || verb == "reset" ? 1 : verb == "get" ? 2 : verb == "set" ? 4 : 0;
    if (want == 0) return fmt::format("unknown store command \"{}\" (dump, get, set, reset)", verb);
    if (c.size() != want) {
        const char* usage = verb == "get" ? "store get KEY" : verb == "set" ? "store set KEY int|float|text VALUE"
                                                                            : verb == "dump" ? "store dump" : "store reset";
        return fmt::format("usage: kestrel {} [--store PATH]", usage);
    }
    if (verb == "set" && c[2] != "int" && c[2] != "float" && c[2] != "text")
        return fmt::format("store set: the type is int, float or text, not \"{}\"", c[2]);
    return {};
}

int runStoreCommand(const std::vector<std::string>& cmd, const std::string& pathIn, std::ostream& out,
                    std::ostream& err) {
    if (std::string bad = storeCommandError(cmd); !bad.empty()) {
        err << "kestrel: " << oneLine(bad) << "\n";  // as the option parser words it
        return 2;
    }
    const std::string path = pathIn.empty() ? PrefStore::defaultPath() : pathIn;
    const std::string& verb = cmd[0];

    // Check the value before the store is opened: a bad value changes nothing.
    PrefValue value;
    if (verb == "set") {
        const std::string& type = cmd[2];
        const std::string& text = cmd[3];
        if (type == "int") {
            int32_t v = 0;
            // Parsing stops at the first character that doesn't fit, so "12x" gives 12 without an
            // error and only the `end` test refuses it. "2147483648" fails through `ec` as out of
            // range.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size()) {
                err << fmt::format("kestrel store: \"{}\" is not a 32-bit integer\n", text);
                return 2;
            }
            value = PrefValue::ofInt(v);
        } else if (type == "float") {
            float v = 0;
            auto [end, ec] = fast_float::from_chars(text.data(), text.data() + text.size(), v);
            // "inf" and "nan" parse without an error, so isfinite is what refuses them.
            if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
                err << fmt::format("kestrel store: \"{}\" is not a finite 32-bit float\n", text);
                return 2;
            }
            value = PrefValue::ofFloat(v);
        } else {
            value = PrefValue::ofText(text);
        }
    }

    std::string error;
    // A damaged store is reported and left as it is: one bad value must not hide a
    // player's progress from the next start. Only the game moves it aside.
    auto store = PrefStore::open(path, error, /*moveAside=*/false);
    if (!store) {
        err << "kestrel store: " << error << "\n";
        return 1;
    }
    if (verb == "dump") {
        // Keys are escaped as well, so a tab inside one can't add a column to its line.
        for (const auto& [key, v] : store->entries())
            out << oneLine(key) << '\t' << prefTypeName(v.type) << '\t'
                << (v.type == PrefType::Text ? oneLine(v.s) : prefValueText(v)) << '\n';
        return 0;
    }
    if (verb == "get") {
        // A null result tells an absent key from a stored 0 or empty text, which getInt and
        // getString would not.
        const PrefValue* v = store->find(cmd[1]);
        if (!v) {
            err << fmt::format("kestrel store: no key \"{}\" in {}\n", cmd[1], path);
            return 1;
        }
        // Text is printed raw here, unlike in dump, so it may span several lines.
        out << prefValueText(*v) << '\n';
        return 0;
    }
    if (verb == "set") {
        store->set(cmd[1], value);
    } else {
        store->deleteAll();  // reset: the only verb left
    }
    // No frame loop runs here to commit the change, so it is written by this call.
    if (!store->save()) {
        err << fmt::format("kestrel store: cannot write {}\n", path);
        return 1;
    }
    return 0;
}

}  // namespace kestrel
