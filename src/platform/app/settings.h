#pragma once
// The application's settings (assets/settings.json, or --settings PATH): the four
// ad-unit identifiers, the two store links, how the simulated advertising service
// behaves and whether the network counts as reachable.
//
//   {
//     "ads": {
//       "banner_unit": "...", "interstitial_unit": "...", "rewarded_unit": "...", "app_open_unit": "...",
//       "simulated": { "fill_rate": 1.0, "load_latency_s": 0.5, "failure_rate": 0.0,
//                      "show_duration_s": 5.0, "close_early": false }
//     },
//     "links": { "RateUsUrl": "https://...", "MoreGamesUrl": "https://..." },
//     "network": "auto"
//   }
//
// Missing entries keep their defaults; an unknown entry is an error, so a misspelt
// name is reported instead of quietly doing nothing. The ad-unit identifiers live in
// the file only: one the file does not name is empty, and that kind of advertisement
// is off (a logged problem, not a refused file). A store link that is not an https
// link to a store page is refused on its own: it is logged, the link is empty and its
// button opens nothing, and the rest of the file is used.

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NetworkMode { Auto, Reachable, Unreachable };

struct SimulatedAdSettings {
    float fill_rate = 1.0f;        // share of requests that get an advertisement, 0..1
    float load_latency_s = 0.5f;   // seconds from request to load report, >= 0
    float failure_rate = 0.0f;     // share of requests that fail with an error, 0..1
    float show_duration_s = 5.0f;  // seconds a shown advertisement stays up, >= 0
    bool close_early = false;      // the player closes rewarded ones before the reward
};

struct Settings {
    // Empty: that kind of advertisement is not requested.
    std::string banner_unit;
    std::string interstitial_unit;
    std::string rewarded_unit;
    std::string app_open_unit;
    SimulatedAdSettings simulated;
    // The game's details page and the maker's page in the app store; empty when the
    // file's link was refused (the button then opens nothing).
    std::string RateUsUrl = "https://play.google.com/store/apps/details?id=com.kestrel.aircombat";
    std::string MoreGamesUrl = "https://play.google.com/store/apps/developer?id=Kestrel+Games";
    NetworkMode network = NetworkMode::Auto;
    // What the file got wrong without being refused, one line each:
    // "<file>[:<line>:<column>]: <field>: <what>".
    std::vector<std::string> problems;

    // Throws SettingsError "<file>:<line>:<column>: <field>: <what>".
    static Settings parse(const std::string& text, const std::string& file);
    // Reads and parses the file, then logs each of its problems as an error.
    static Settings load(const std::string& path);

    // The settings in force: the defaults until install() is called.
    static const Settings& current();
    static void install(const Settings& settings);
};

const char* networkModeName(NetworkMode m);

}  // namespace kestrel
