#include "platform/app/settings.h"

#include "platform/app/json_source.h"

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>

namespace kestrel {

namespace {

using Json = nlohmann::json;

Settings& installed() {
    static Settings s;
    return s;
}

class Reader {
public:
    explicit Reader(const JsonSource& src) : src_(src) {}

    [[noreturn]] void fail(const Json& at, const std::string& field, const std::string& what, bool atKey = false) {
        throw SettingsError(fmt::format("{}: {}: {}", src_.where(at, atKey), field, what));
    }

    // Calls the handler of each member; a member with no handler is an error.
    void members(const Json& obj, const std::string& field,
                 const std::map<std::string, std::function<void(const Json&, const std::string&)>>& handlers) {
        if (!obj.is_object()) fail(obj, field.empty() ? "settings" : field, "expected an object");
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            std::string name = field.empty() ? it.key() : field + "." + it.key();
            auto h = handlers.find(it.key());
            if (h == handlers.end()) {
                std::string known;
                for (auto& [k, _] : handlers) known += (known.empty() ? "" : ", ") + k;
                fail(it.value(), name, "unknown entry (known: " + known + ")", true);
            }
            h->second(it.value(), name);
        }
    }

    std::string text(const Json& v, const std::string& field) {
        if (!v.is_string() || v.get<std::string>().empty()) fail(v, field, "expected a non-empty text");
        return v.get<std::string>();
    }

    float number(const Json& v, const std::string& field, float lo, float hi) {
        if (!v.is_number()) fail(v, field, "expected a number");
        double d = v.get<double>();
        if (!(d >= lo && d <= hi)) {
            if (hi >= 1e30f)
                fail(v, field, fmt::format("{} is below {}", d, lo));
            fail(v, field, fmt::format("{} is outside {} to {}", d, lo, hi));
        }
        return static_cast<float>(d);
    }

    bool boolean(const Json& v, const std::string& field) {
        if (!v.is_boolean()) fail(v, field, "expected true or false");
        return v.get<bool>();
    }

    // https://<host>/<path>?id=<id>: the store's page for an application or a maker.
    std::string storeLink(const Json& v, const std::string& field, const std::string& path) {
        std::string s = text(v, field);
        const std::string scheme = "https://";
        auto bad = [&](const std::string& why) {
            fail(v, field, fmt::format("\"{}\" {}; expected https://<store host>{}?id=<id>", s, why, path));
        };
        if (s.rfind(scheme, 0) != 0) bad("is not an https link");
        size_t slash = s.find('/', scheme.size());
        if (slash == scheme.size() || slash == std::string::npos) bad("has no host");
        for (size_t i = scheme.size(); i < slash; ++i)
            if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '.' && s[i] != '-') bad("has a bad host");
        size_t q = s.find('?', slash);
        if (s.substr(slash, q == std::string::npos ? std::string::npos : q - slash) != path) bad("has another path");
        if (q == std::string::npos || s.compare(q, 4, "?id=") != 0 || q + 4 >= s.size()) bad("has no id");
        for (size_t i = q + 4; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (!std::isalnum(c) && !std::strchr("._-+%~", c)) bad("has a character a link cannot hold in its id");
        }
        return s;
    }

private:
    const JsonSource& src_;
};

}  // namespace

const char* networkModeName(NetworkMode m) {
    switch (m) {
        case NetworkMode::Auto: return "auto";
        case NetworkMode::Reachable: return "reachable";
        case NetworkMode::Unreachable: return "unreachable";
    }
    return "auto";
}

Settings Settings::parse(const std::string& textIn, const std::string& file) {
    JsonSource src = [&] {
        try {
            return JsonSource::parse(textIn, file);
        } catch (const JsonSourceError& e) {
            throw SettingsError(e.what());
        }
    }();
    Settings s;
    Reader r(src);
    auto& sim = s.simulated;
    constexpr float kAny = 3.0e38f;
    r.members(src.root(), "",
              {{"ads",
                [&](const Json& v, const std::string& f) {
                    r.members(v, f,
                              {{"banner_unit", [&](const Json& x, const std::string& n) { s.banner_unit = r.text(x, n); }},
                               {"interstitial_unit",
                                [&](const Json& x, const std::string& n) { s.interstitial_unit = r.text(x, n); }},
                               {"rewarded_unit",
                                [&](const Json& x, const std::string& n) { s.rewarded_unit = r.text(x, n); }},
                               {"app_open_unit",
                                [&](const Json& x, const std::string& n) { s.app_open_unit = r.text(x, n); }},
                               {"simulated", [&](const Json& x, const std::string& n) {
                                    r.members(
                                        x, n,
                                        {{"fill_rate",
                                          [&](const Json& y, const std::string& m) { sim.fill_rate = r.number(y, m, 0, 1); }},
                                         {"load_latency_s",
                                          [&](const Json& y, const std::string& m) {
                                              sim.load_latency_s = r.number(y, m, 0, kAny);
                                          }},
                                         {"failure_rate",
                                          [&](const Json& y, const std::string& m) {
                                              sim.failure_rate = r.number(y, m, 0, 1);
                                          }},
                                         {"show_duration_s",
                                          [&](const Json& y, const std::string& m) {
                                              sim.show_duration_s = r.number(y, m, 0, kAny);
                                          }},
                                         {"close_early", [&](const Json& y, const std::string& m) {
                                              sim.close_early = r.boolean(y, m);
                                          }}});
                                }}});
                }},
               {"links",
                [&](const Json& v, const std::string& f) {
                    r.members(v, f,
                              {{"RateUsUrl",
                                [&](const Json& x, const std::string& n) {
                                    s.RateUsUrl = r.storeLink(x, n, "/store/apps/details");
                                }},
                               {"MoreGamesUrl", [&](const Json& x, const std::string& n) {
                                    s.MoreGamesUrl = r.storeLink(x, n, "/store/apps/developer");
                                }}});
                }},
               {"network", [&](const Json& v, const std::string& f) {
                    std::string t = v.is_string() ? v.get<std::string>() : "";
                    if (t == "auto") s.network = NetworkMode::Auto;
                    else if (t == "reachable") s.network = NetworkMode::Reachable;
                    else if (t == "unreachable") s.network = NetworkMode::Unreachable;
                    else r.fail(v, f, "expected \"auto\", \"reachable\" or \"unreachable\"");
                }}});
    return s;
}

Settings Settings::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SettingsError(fmt::format("{}: cannot read the settings file", path));
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw SettingsError(fmt::format("{}: cannot read the settings file", path));
    return parse(text, path);
}

const Settings& Settings::current() { return installed(); }

void Settings::install(const Settings& settings) { installed() = settings; }

}  // namespace kestrel
