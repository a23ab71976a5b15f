#include "platform/app/json_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace kestrel;

namespace {

std::string errorOf(const std::string& text) {
    try {
        JsonSource::parse(text, "f.json");
    } catch (const JsonSourceError& e) {
        return e.what();
    }
    return "";
}

std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
}

// Inputs a fuzzer found or that would blow the stack: each must be a positioned error,
// not an escaped exception or a crash.
TEST(JsonSourceHostile, HostileTextIsAPositionedError) {
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n \"b\": 8999e3999}", "f.json:2:7: number overflow parsing '8999e3999'"},
        {"[-1e400]", "f.json:1:2: number overflow parsing '-1e400'"},
        // The parser stops at a NUL byte: the text after it went unchecked, and the
        // position scan then walked off the parsed tree.
        {std::string("//c\n2\0{\"a\": [", 12), "f.json:2:2: a NUL byte: this is not a text file"},
        // The parser keeps the last of two members with one key; the position scan
        // looked the first one's members up in it and threw out_of_range.
        {"{\"l\": {\"a\": 1},\n \"l\": {\"b\": [1]}}", "f.json:2:2: \"l\" is given twice"},
        {"[{\"l\": [[1, 2, {\"x\": 1}]], \"l\": []}]", "f.json:1:28: \"l\" is given twice"},
        // The parser ends a line comment at a carriage return too; the position scan
        // did not, lost step and read past the end of the text.
        {"{ //\r\"a\": 1, \"a\": 2}", "f.json:1:14: \"a\" is given twice"},
        {nested(100000), "f.json:1:257: nested deeper than 256 levels"},
        {"{\"x\":" + nested(300, '{', '}'), "f.json:1:261: nested deeper than 256 levels"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text.substr(0, 60);
}

TEST(JsonSourceHostile, DeepButReasonableNestingAndBracketsInStringsAndCommentsParse) {
    EXPECT_EQ(errorOf(nested(256)), "");
    const std::string brackets(1000, '[');
    EXPECT_EQ(errorOf("{\"s\": \"" + brackets + "\" // " + brackets + "\n /* " + brackets + " */ }"), "");
    EXPECT_EQ(errorOf("[\"\\\"" + brackets + "\"]"), "");
}

}  // namespace

// Content known to have passed its checks is parsed without the position pass; a message
// that needs a position later still gets the same one, the text having been kept.
TEST(JsonSourceKnown, PositionsOfKnownTextAreWorkedOutWhenFirstAskedAndMatch) {
    const std::string text = "// scene\n{\n  \"objects\": [\n    {\"name\": \"a\", \"x\": 1},\n    {\"name\": \"b\", \"x\": [2, 3]}\n  ]\n}\n";
    const JsonSource eager = JsonSource::parse(text, "s.json");
    std::string copy = text;
    const JsonSource known = JsonSource::parse(copy, "s.json", true);
    copy.assign(copy.size(), ' ');  // the caller's text may go: the source kept its own
    const auto& e = eager.root()["objects"][1]["x"][1];
    const auto& k = known.root()["objects"][1]["x"][1];
    EXPECT_EQ(known.where(k), eager.where(e));
    EXPECT_EQ(known.where(known.root()["objects"][1]["x"], true), eager.where(eager.root()["objects"][1]["x"], true));
    EXPECT_EQ(known.where(k), "s.json:5:28");
}

namespace {

// The tree with each value's kind spelled out: nlohmann's == takes 1 (unsigned), 1 (signed)
// and 1.0 for equal, and the readers of the tree do not.
std::string typed(const nlohmann::json& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
    case T::object: {
        std::string s = "{";
        for (auto it = v.begin(); it != v.end(); ++it) {
            s += nlohmann::json(it.key()).dump();
            s += ':';
            s += typed(it.value());
            s += ',';
        }
        s += '}';
        return s;
    }
    case T::array: {
        std::string s = "[";
        for (const auto& e : v) {
            s += typed(e);
            s += ',';
        }
        s += ']';
        return s;
    }
    case T::number_unsigned:
    case T::number_integer: {
        std::string s = v.type() == T::number_unsigned ? "u" : "i";
        s += v.dump();
        return s;
    }
    case T::number_float: {
        const double d = v.get<double>();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        std::string s = "f";
        s += std::to_string(bits);
        return s;
    }
    default: return v.dump();
    }
}

std::string knownErrorOf(const std::string& text) {
    try {
        JsonSource::parse(text, "f.json", true);
    } catch (const JsonSourceError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Known text goes through a quicker reader than the parser: it must make the parser's very
// tree (every kind of number, escape, comment and nesting, and every content file shipped),
// and text it cannot read still gets the parser's positioned error.
TEST(JsonSourceKnown, TheQuickReaderMakesTheParsersTreeAndLeavesErrorsToIt) {
    const std::string texts[] = {
        "{}",
        "[]",
        " \t\r\n[ ]\n",
        "\xEF\xBB\xBF{\"bom\": 1}",
        "[0, -0, 7, -7, 1.5, -0.25, 1e3, 1E+2, 2e-3, -0.0, 3.0, 123456789012345678]",
        "[9223372036854775807, 9223372036854775808, -9223372036854775808, -9223372036854775809]",
        "[18446744073709551615, 18446744073709551616, 0.1, 0.30000000000000004, 5e-324, 1.7976931348623157e308]",
        "[true, false, null, \"\", \"a rather longer string than fifteen\"]",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC", "\ud83d\ude00", "caf\u00E9 é", "\u0000x"])",
        "// a line\n{ /* a block */ \"a\": [1, /* x */ 2] // end\r, \"b\": {\"c\": {\"d\": []}}}",
        "{\"a\": 1, \"a\": 2}",
        "{\"z\": 1, \"y\": {\"x\": [[], [[]], {}]}, \"1\": null}",
        nested(256),
    };
    auto parsed = [](const std::string& t) { return typed(nlohmann::json::parse(t, nullptr, true, true)); };
    for (const std::string& t : texts) EXPECT_EQ(typed(JsonSource::parse(t, "t.json", true).root()), parsed(t)) << t.substr(0, 60);

    size_t files = 0;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& e : std::filesystem::directory_iterator(std::string(KESTREL_SOURCE_DIR) + "/assets/" + folder)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(typed(JsonSource::parse(text, "c.json", true).root()), parsed(text)) << e.path();
            ++files;
        }
    EXPECT_GT(files, 10u);

    const std::string bad[] = {
        "{\"a\": 1,}", "[1 2]", "[01]", "[1.]", "[-]", "[tru]", "{\"a\" 1}", "\"open", "[\"\\x\"]", "[\"\\ud800\"]",
        "[1] x", "/* open", "[1e999]", std::string("[1]\0", 4), nested(257), "",
    };
    for (const std::string& t : bad) EXPECT_EQ(knownErrorOf(t), errorOf(t)) << t.substr(0, 60);
    for (const std::string& t : bad) EXPECT_NE(errorOf(t), "") << t.substr(0, 60);
}
