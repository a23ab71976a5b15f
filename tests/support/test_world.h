#pragma once
// A scene built in code, stepped frame by frame with a chosen frame time, with
// a seeded random source and the log kept for reading. Shared by every test.

#include "platform/core/core.h"
#include "platform/core/screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::test {

class TestWorld {
public:
    explicit TestWorld(uint64_t seed = 1) {
        Log::setConsole(false);
        Log::clearEntries();
        Random::seed(seed);
        // Every world starts on the reference screen, whatever a window test left.
        Screen::setSize(1280, 720);
        Screen::setDpiScale(1.0f);
    }
    ~TestWorld() { Log::setConsole(true); }

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }

    SceneObject& object(std::string name, SceneObject* parent = nullptr) {
        return engine_.scene().createObject(std::move(name), parent);
    }

    // Steps `frames` frames of `dt` seconds each.
    void step(int frames = 1, double dt = 0.02) {
        for (int i = 0; i < frames; ++i) engine_.frame(dt);
    }
    // Steps whole frames of `dt` until `seconds` of real time have passed.
    void stepSeconds(double seconds, double dt = 0.02) {
        int n = static_cast<int>(seconds / dt + 0.5);
        step(n, dt);
    }

    static bool logged(std::string_view text, LogLevel level = LogLevel::Info) { return Log::contains(text, level); }
    static bool loggedError(std::string_view fragment) {
        for (const auto& e : Log::entries())
            if (e.level == LogLevel::Error && e.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    static std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const auto& e : Log::entries()) out.push_back(e.text);
        return out;
    }

private:
    Engine engine_;
};

}  // namespace kestrel::test
