#pragma once
// The enabled components of one type on active objects, kept by the components
// themselves (onEnable adds, onDisable/destroy removes), so the renderer walks
// only what draws instead of searching the scene each frame.

#include <algorithm>
#include <vector>

namespace kestrel {

template <class T>
class LiveList {
public:
    static std::vector<T*>& items() {
        static std::vector<T*> v;
        return v;
    }
    static void add(T* p) {
        auto& v = items();
        if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
    }
    static void remove(T* p) {
        auto& v = items();
        v.erase(std::remove(v.begin(), v.end(), p), v.end());
    }
};

}  // namespace kestrel
