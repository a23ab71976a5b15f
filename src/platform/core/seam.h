#pragma once
// How game code reaches the engine's modules: each game folder declares one seam,
// `class XPlatform : public Seam<XPlatform>`, in `<folder>/<folder>_platform.h`.
//
//  - Its virtual calls are the engine services the folder's rules use (the
//    player's store, widgets, cameras, bodies, sounds, input, the application).
//    The base class's calls do nothing and return the neutral value, with store
//    keys kept in memory: that is the built-in seam, in use until one is installed.
//  - `<folder>_engine_adapter.cpp` overrides them on the engine's modules, and the
//    folder's `registerXComponents()` installs it.
//  - A test installs a fake of its own (and null puts the built-in back).
//
// The calls several seams share are declared once, below, and bound to the
// engine once (platform/render/camera_seam.h).

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <string>
#include <unordered_map>
#include <variant>

namespace kestrel {

template <class P>
class Seam {
public:
    // The installed services, or the built-in ones.
    static P& get() {
        P* p = installed();
        return p ? *p : builtIn();
    }
    // Not owned; null restores the built-in one.
    static void install(P* platform) { installed() = platform; }

private:
    static P& builtIn() {
        static P p;
        return p;
    }
    static P*& installed() {
        static P* p = nullptr;
        return p;
    }
};

// The store keys a built-in seam keeps: in memory, one value per key whatever its
// type; a key never written, or written as another type, reads as `unset`.
class MemoryKeys {
public:
    template <class T>
    T get(const std::string& key, T unset) const {
        auto it = keys_.find(key);
        if (it == keys_.end()) return unset;
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : unset;
    }
    template <class T>
    void set(const std::string& key, T value) {
        keys_[key] = std::move(value);
    }
    void erase(const std::string& key) { keys_.erase(key); }

private:
    std::unordered_map<std::string, std::variant<int, float, std::string>> keys_;
};

// Cameras and their projection, as every seam that draws over the world sees them.
class CameraSeam {
public:
    virtual ~CameraSeam() = default;
    // The main camera (tagged "MainCamera", else the first enabled one); null when none.
    virtual Component* mainCamera() { return nullptr; }
    // The camera rendering now, or the last one drawn; null before any.
    virtual Component* renderingCamera() { return nullptr; }
    // Pixels with the origin at the bottom-left; z the depth along the view axis,
    // negative behind. A handle that is no camera gives (0, 0, 0).
    virtual Vec3 worldToScreenPoint(Component& /*camera*/, const Vec3&) { return {0, 0, 0}; }
};

}  // namespace kestrel
