#pragma once
// A JSON document that remembers where every value came from, so that errors
// about content and settings files can name the file, line and column.
//
// nlohmann-json parses (and reports syntax errors with their position); a second
// pass over the now valid text records the line and column of every value and of
// every member's key. Comments (// and /* */) are allowed; a key given twice in
// one object is an error, since the second would silently win.

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kestrel {

struct JsonPos {
    int line = 0;  // 1-based; 0 when unknown
    int column = 0;
};

class JsonSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonSource {
public:
    // Throws JsonSourceError "<file>:<line>:<column>: <what>" on a syntax error.
    // `known`: the text passed every check before (the content check's key matched), so it
    // is read by a quicker reader that trusts it (the full parse runs if that reader meets
    // anything it does not expect), and the second pass (positions, keys given twice) waits
    // until a position is asked for.
    static JsonSource parse(const std::string& text, const std::string& file, bool known = false);
    // Reads the file first; a missing or unreadable file is a JsonSourceError too.
    static JsonSource load(const std::string& path, bool known = false);

    const nlohmann::json& root() const { return *root_; }
    const std::string& file() const { return file_; }
    JsonPos position(const nlohmann::json& value) const;
    // The key's position for an object member; the value's otherwise.
    JsonPos keyPosition(const nlohmann::json& value) const;
    // "<file>:<line>:<column>" of a value (of its key with `atKey`).
    std::string where(const nlohmann::json& value, bool atKey = false) const;

private:
    static JsonSource parseText(std::string&& text, const std::string& file, bool known);
    void scan() const;
    void scanText(const std::string& text) const;
    void scanned() const {
        if (unscanned_) scan();
    }

    std::string file_;
    mutable std::shared_ptr<const std::string> unscanned_;  // the text, until the second pass
    std::unique_ptr<nlohmann::json> root_;  // on the heap: positions are keyed by node address
    mutable std::unordered_map<const nlohmann::json*, JsonPos> values_;
    mutable std::unordered_map<const nlohmann::json*, JsonPos> keys_;
};

}  // namespace kestrel
