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
// name is reported instead of quietly doing nothing.

#include <stdexcept>
#include <string>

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
    std::string banner_unit = "kestrel-banner";
    std::string interstitial_unit = "kestrel-interstitial";
    std::string rewarded_unit = "kestrel-rewarded";
    std::string app_open_unit = "kestrel-app-open";
    SimulatedAdSettings simulated;
    // The game's details page and the maker's page in the app store.
    std::string RateUsUrl = "https://play.google.com/store/apps/details?id=com.kestrel.aircombat";
    std::string MoreGamesUrl = "https://play.google.com/store/apps/developer?id=Kestrel+Games";
    NetworkMode network = NetworkMode::Auto;

    // Throws SettingsError "<file>:<line>:<column>: <field>: <what>".
    static Settings parse(const std::string& text, const std::string& file);
    static Settings load(const std::string& path);

    // The settings in force: the defaults until install() is called.
    static const Settings& current();
    static void install(const Settings& settings);
};

const char* networkModeName(NetworkMode m);

}  // namespace kestrel
