#include "platform/app/json_source.h"

#include "platform/app/read_file.h"

#include <fmt/format.h>

#include <cstring>
#include <unordered_set>

namespace kestrel {

namespace {

using Json = nlohmann::json;

JsonPos positionAt(const std::string& text, size_t offset) {
    JsonPos p{1, 1};
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++p.column;  // columns count characters, not UTF-8 bytes
        }
    }
    return p;
}

// Deeper nesting than any content needs; the scan below and the readers of the tree
// recurse once per level, so a hostile file of a million '[' must stop here.
constexpr int kMaxDepth = 256;

// The offset of the first bracket that opens level kMaxDepth + 1, or npos. Skips
// strings and comments as the parser does; malformed text is left to the parser.
size_t tooDeepAt(const std::string& t) {
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            for (++i; i < t.size() && t[i] != '"'; ++i)
                if (t[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t end = t.find("*/", i + 2);
            if (end == std::string::npos) return std::string::npos;
            i = end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// Walks valid JSON text alongside its parsed tree.
class Scanner {
public:
    Scanner(const std::string& text, const std::string& file, std::unordered_map<const Json*, JsonPos>& values,
            std::unordered_map<const Json*, JsonPos>& keys)
        : text_(text), file_(file), values_(values), keys_(keys) {}

    // `node` is the parsed value this text is; null where the text holds a value the
    // tree does not: the first of two members with one key (the parser keeps the last).
    // Such text is still walked, so the second key is found and reported.
    void value(const Json* node) {
        skip();
        if (node) values_[node] = here();
        char c = text_[i_];
        if (c == '{') {
            ++i_;
            std::unordered_set<std::string> seen;
            skip();
            if (text_[i_] == '}') {
                ++i_;
                return;
            }
            for (;;) {
                skip();
                JsonPos keyPos = here();
                size_t start = i_;
                skipString();
                std::string raw = text_.substr(start, i_ - start);
                std::string key = raw.find('\\') == std::string::npos ? raw.substr(1, raw.size() - 2)
                                                                      : Json::parse(raw).get<std::string>();
                if (!seen.insert(key).second)
                    throw JsonSourceError(
                        fmt::format("{}:{}:{}: \"{}\" is given twice", file_, keyPos.line, keyPos.column, key));
                skip();
                ++i_;  // ':'
                const Json* child = nullptr;
                if (node && node->is_object())
                    if (auto it = node->find(key); it != node->end()) child = &*it;
                value(child);
                if (child) keys_[child] = keyPos;
                skip();
                if (text_[i_++] == '}') return;
            }
        }
        if (c == '[') {
            ++i_;
            skip();
            if (text_[i_] == ']') {
                ++i_;
                return;
            }
            for (size_t k = 0;; ++k) {
                value(node && node->is_array() && k < node->size() ? &(*node)[k] : nullptr);
                skip();
                if (text_[i_++] == ']') return;
            }
        }
        if (c == '"') {
            skipString();
            return;
        }
        while (i_ < text_.size() && !std::strchr(",]} \t\r\n/", text_[i_])) ++i_;
    }

private:
    JsonPos here() {
        // Incremental: the scan only moves forward.
        for (; pos_ < i_; ++pos_) {
            if (text_[pos_] == '\n') {
                ++line_;
                col_ = 1;
            } else if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) {
                ++col_;
            }
        }
        return {line_, col_};
    }
    void skip() {
        while (i_ < text_.size()) {
            char c = text_[i_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i_;
            } else if (c == '/' && i_ + 1 < text_.size() && text_[i_ + 1] == '/') {
                // As the parser does, a line comment also ends at a lone carriage return.
                while (i_ < text_.size() && text_[i_] != '\n' && text_[i_] != '\r') ++i_;
            } else if (c == '/' && i_ + 1 < text_.size() && text_[i_ + 1] == '*') {
                size_t end = text_.find("*/", i_ + 2);
                i_ = end == std::string::npos ? text_.size() : end + 2;
            } else {
                break;
            }
        }
    }
    void skipString() {
        ++i_;  // opening quote
        while (i_ < text_.size() && text_[i_] != '"') i_ += text_[i_] == '\\' ? 2 : 1;
        ++i_;
    }

    const std::string& text_;
    const std::string& file_;
    std::unordered_map<const Json*, JsonPos>& values_;
    std::unordered_map<const Json*, JsonPos>& keys_;
    size_t i_ = 0;
    size_t pos_ = 0;
    int line_ = 1, col_ = 1;
};

}  // namespace

JsonSource JsonSource::parse(const std::string& text, const std::string& file, bool known) {
    JsonSource s;
    s.file_ = file;
    // The parser takes a NUL byte for the end of the text and would accept "2\0garbage";
    // a text file has none.
    if (size_t at = text.find('\0'); at != std::string::npos) {
        JsonPos p = positionAt(text, at);
        throw JsonSourceError(fmt::format("{}:{}:{}: a NUL byte: this is not a text file", file, p.line, p.column));
    }
    if (size_t at = tooDeepAt(text); at != std::string::npos) {
        JsonPos p = positionAt(text, at);
        throw JsonSourceError(
            fmt::format("{}:{}:{}: nested deeper than {} levels", file, p.line, p.column, kMaxDepth));
    }
    try {
        s.root_ = std::make_unique<Json>(Json::parse(text, nullptr, true, /*ignore_comments=*/true));
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e999"): the parser gives no offset, only the
        // number's text, so the first place that text appears is the position.
        std::string what = e.what();
        size_t colon = what.find("] ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        size_t q1 = what.find('\''), q2 = what.rfind('\'');
        size_t at = q1 != std::string::npos && q2 > q1 ? text.find(what.substr(q1 + 1, q2 - q1 - 1)) : 0;
        JsonPos p = positionAt(text, at == std::string::npos ? 0 : at);
        throw JsonSourceError(fmt::format("{}:{}:{}: {}", file, p.line, p.column, what));
    } catch (const Json::parse_error& e) {
        JsonPos p = positionAt(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
        size_t colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        throw JsonSourceError(fmt::format("{}:{}:{}: {}", file, p.line, p.column, what));
    }
    if (known) {
        s.unscanned_ = std::make_shared<const std::string>(text);
        return s;
    }
    s.scanText(text);
    return s;
}

void JsonSource::scan() const {
    const std::shared_ptr<const std::string> text = std::move(unscanned_);
    unscanned_.reset();
    scanText(*text);
}

void JsonSource::scanText(const std::string& text) const {
    // About one value per dozen bytes of content: room for them at once, not by rehashing.
    values_.reserve(text.size() / 12 + 16);
    keys_.reserve(text.size() / 24 + 16);
    Scanner(text, file_, values_, keys_).value(root_.get());
}

JsonSource JsonSource::load(const std::string& path, bool known) {
    std::string text, error;
    if (!readWholeFile(path, text, error)) throw JsonSourceError(error);
    return parse(text, path, known);
}

JsonPos JsonSource::position(const Json& v) const {
    scanned();
    auto it = values_.find(&v);
    return it == values_.end() ? JsonPos{} : it->second;
}

JsonPos JsonSource::keyPosition(const Json& v) const {
    scanned();
    auto it = keys_.find(&v);
    return it == keys_.end() ? position(v) : it->second;
}

std::string JsonSource::where(const Json& v, bool atKey) const {
    JsonPos p = atKey ? keyPosition(v) : position(v);
    if (p.line == 0) return file_;
    return fmt::format("{}:{}:{}", file_, p.line, p.column);
}

}  // namespace kestrel
