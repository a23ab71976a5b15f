#include "platform/app/settings.h"

#include "platform/app/json_source.h"
#include "platform/app/read_file.h"
#include "platform/app/services.h"
#include "platform/core/log.h"

#include <fmt/format.h>

#include <cctype>
#include <cstring>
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
    std::string problem(const Json& at, const std::string& field, const std::string& what) const {
        return fmt::format("{}: {}: {}", src_.where(at, false), field, what);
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
    // A link that is not one is refused on its own: `out` is emptied (its button then
    // opens nothing) and the reason goes to `problems`; the rest of the file stands.
    void storeLink(const Json& v, const std::string& field, const std::string& path, std::string& out,
                   std::vector<std::string>& problems) {
        out.clear();
        if (!v.is_string() || v.get<std::string>().empty()) {
            problems.push_back(problem(v, field, "expected a non-empty text; the link is off"));
            return;
        }
        const std::string s = v.get<std::string>();
        const std::string why = storeLinkFault(s, path);
        if (!why.empty()) {
            // A refused link is quoted cut short: the log is not the place for a megabyte of it.
            const std::string shown = s.size() > 200 ? s.substr(0, 200) + "..." : s;
            problems.push_back(problem(
                v, field, fmt::format("\"{}\" {}; expected https://<store host>{}?id=<id>; the link is off", shown,
                                      why, path)));
            return;
        }
        out = s;
    }

    // Empty when `s` is a store page link with that path, else what is wrong with it.
    static std::string storeLinkFault(const std::string& s, const std::string& path) {
        const std::string scheme = "https://";
        if (s.rfind(scheme, 0) != 0) return "is not an https link";
        size_t slash = s.find('/', scheme.size());
        if (slash == scheme.size() || slash == std::string::npos) return "has no host";
        if (s[scheme.size()] == '-') return "has a bad host";
        for (size_t i = scheme.size(); i < slash; ++i)
            if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '.' && s[i] != '-') return "has a bad host";
        size_t q = s.find('?', slash);
        if (s.substr(slash, q == std::string::npos ? std::string::npos : q - slash) != path) return "has another path";
        if (q == std::string::npos || s.compare(q, 4, "?id=") != 0 || q + 4 >= s.size()) return "has no id";
        for (size_t i = q + 4; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            // Not strchr: it finds the terminator, so a NUL in the link would pass.
            if (!std::isalnum(c) && std::string_view("._-+%~").find(static_cast<char>(c)) == std::string_view::npos)
                return "has a character a link cannot hold in its id";
        }
        // What the button's click would refuse must not pass here.
        if (!AppServices::isWebUrl(s)) return "is not a link the game opens";
        return {};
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
                                    r.storeLink(x, n, "/store/apps/details", s.RateUsUrl, s.problems);
                                }},
                               {"MoreGamesUrl", [&](const Json& x, const std::string& n) {
                                    r.storeLink(x, n, "/store/apps/developer", s.MoreGamesUrl, s.problems);
                                }}});
                }},
               {"network", [&](const Json& v, const std::string& f) {
                    std::string t = v.is_string() ? v.get<std::string>() : "";
                    if (t == "auto") s.network = NetworkMode::Auto;
                    else if (t == "reachable") s.network = NetworkMode::Reachable;
                    else if (t == "unreachable") s.network = NetworkMode::Unreachable;
                    else r.fail(v, f, "expected \"auto\", \"reachable\" or \"unreachable\"");
                }}});
    // No identifier is built in: a kind the file does not name is off, and said so.
    struct Unit {
        const std::string& id;
        const char *field, *kind;
    };
    const Unit units[] = {{s.banner_unit, "banner_unit", "banner"},
                          {s.interstitial_unit, "interstitial_unit", "interstitial"},
                          {s.rewarded_unit, "rewarded_unit", "rewarded"},
                          {s.app_open_unit, "app_open_unit", "app-open"}};
    for (const Unit& u : units)
        if (u.id.empty())
            s.problems.push_back(fmt::format("{}: ads.{}: missing; {} advertisements are off", file, u.field, u.kind));
    return s;
}

Settings Settings::load(const std::string& path) {
    std::string text, error;
    if (!readWholeFile(path, text, error)) throw SettingsError(error);
    Settings s = parse(text, path);
    for (const std::string& p : s.problems) Log::error(p);
    return s;
}

const Settings& Settings::current() { return installed(); }

void Settings::install(const Settings& settings) { installed() = settings; }

}  // namespace kestrel
