#include "platform/app/json_source.h"

#include "platform/app/read_file.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// Reads text that the full parse below accepted before, in this program, with these very
// bytes (the content check's key vouches for that): the same tree, made in one pass without
// the lexer's work per character. Anything it does not expect gives false, and the caller
// parses the text in full, which then reports what is wrong.
class KnownText {
public:
    // A std::string: its text ends in a NUL (see string()).
    explicit KnownText(const std::string& t) : p_(t.data()), end_(t.data() + t.size()) {
        if (t.size() >= 3 && t.compare(0, 3, "\xEF\xBB\xBF") == 0) p_ += 3;  // the parser skips a BOM too
    }

    bool read(Json& out) {
        if (!value(out, 0)) return false;
        skip();
        return p_ == end_;
    }

private:
    void skip() {
        while (p_ < end_) {
            const char c = *p_;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
                const char* q = p_ + 2;
                while (q + 1 < end_ && !(q[0] == '*' && q[1] == '/')) ++q;
                if (q + 1 >= end_) return;  // unclosed: read() fails at the '/'
                p_ = q + 2;
            } else {
                return;
            }
        }
    }

    bool value(Json& out, int depth) {
        skip();
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"':
            out = Json(Json::value_t::string);
            return string(out.get_ref<Json::string_t&>());
        case 't': return literal("true", Json(true), out);
        case 'f': return literal("false", Json(false), out);
        case 'n': return literal("null", Json(nullptr), out);
        default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        skip();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            skip();
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skip();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            // The last of two members with one key wins, as in the parser's tree.
            if (!value(members[key], depth)) return false;
            skip();
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::array);
        auto& items = out.get_ref<Json::array_t&>();
        skip();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        // The elements wait in held_ and go into a vector of their number at the end: grown
        // one by one, a three-number array was three allocations, and most are.
        const size_t first = held_.size();
        for (;;) {
            Json item;
            if (!value(item, depth)) return false;
            held_.push_back(std::move(item));
            skip();
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == ']') break;
            if (c != ',') return false;
        }
        items.reserve(held_.size() - first);
        for (size_t i = first; i < held_.size(); ++i) items.push_back(std::move(held_[i]));
        held_.resize(first);
        return true;
    }

    bool literal(std::string_view word, Json made, Json& out) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        out = std::move(made);
        return true;
    }

    // As the parser: an integer is signed when it has a minus sign, unsigned otherwise, and a
    // double when it has a fraction or an exponent or is too large for 64 bits. The text is
    // JSON's number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool number(Json& out) {
        const char* start = p_;
        auto digits = [this] {
            const char* from = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ - from;
        };
        if (p_ < end_ && *p_ == '-') ++p_;
        const char* first = p_;
        const auto whole = digits();
        if (whole == 0 || (whole > 1 && *first == '0')) return false;
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0) return false;
            integral = false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (digits() == 0) return false;
            integral = false;
        }
        if (integral) {
            if (*start == '-') {
                int64_t v = 0;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = Json(static_cast<Json::number_integer_t>(v));
                    return true;
                }
                if (r.ec != std::errc::result_out_of_range) return false;
            } else {
                uint64_t v = 0;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = Json(static_cast<Json::number_unsigned_t>(v));
                    return true;
                }
                if (r.ec != std::errc::result_out_of_range) return false;
            }
        }
        double d = 0;
#if defined(__cpp_lib_to_chars)
        const auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
#else
        // (The browser's library has no from_chars for doubles.) strtod stops where the
        // number checked above ends; a locale whose decimal point is not '.' stops it
        // sooner, and the full parse then reads the text.
        char* stop = nullptr;
        d = std::strtod(start, &stop);
        if (stop != p_ || !std::isfinite(d)) return false;
#endif
        out = Json(static_cast<Json::number_float_t>(d));
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(uint32_t& v) {
        if (end_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex(*p_++);
            if (d < 0) return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        return true;
    }

    // At the opening quote; appends the text to `out` and stops after the closing one.
    bool string(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            // No bound to test: the text ends in the NUL of its string, which stops the run.
            while (kPlain[static_cast<unsigned char>(*p_)]) ++p_;
            out.append(run, p_);
            if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
            if (*p_++ == '"') return true;
            if (p_ == end_) return false;
            switch (*p_++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(cp, out);
                break;
            }
            default: return false;
            }
        }
    }
    static void utf8(uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // The bytes a string's run goes on over: all but the quote, the backslash and controls.
    static constexpr auto kPlain = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 256; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
        return plain;
    }();

    const char* p_;
    const char* end_;
    std::vector<Json> held_;
};

}  // namespace

JsonSource JsonSource::parse(const std::string& text, const std::string& file, bool known) {
    return parseText(std::string(text), file, known);
}

JsonSource JsonSource::parseText(std::string&& text, const std::string& file, bool known) {
    JsonSource s;
    s.file_ = file;
    if (known) {
        auto root = std::make_unique<Json>();
        if (KnownText(text).read(*root)) {
            s.root_ = std::move(root);
            s.unscanned_ = std::make_shared<const std::string>(std::move(text));
            return s;
        }
    }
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
        s.unscanned_ = std::make_shared<const std::string>(std::move(text));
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
    return parseText(std::move(text), path, known);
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
