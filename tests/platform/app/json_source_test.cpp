#include "platform/app/json_source.h"

#include <gtest/gtest.h>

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
