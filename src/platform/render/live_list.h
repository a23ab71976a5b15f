#pragma once
// The enabled components of one type on active objects, kept by the components
// themselves (onEnable adds, onDisable/destroy removes), so the renderer walks
// only what draws instead of searching the scene each frame.
//
// Adding and removing cost the same however long the list is (a battle's rounds come
// and go by the hundred every second): a removal leaves a hole, and the holes are
// closed up, order kept, when the list is read or when they are half of it.

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kestrel {

template <class T>
class LiveList {
public:
    // In the order they were added, without holes.
    static std::vector<T*>& items() {
        State& s = state();
        if (s.holes) close(s);
        return s.list;
    }
    static void add(T* p) {
        State& s = state();
        if (!s.at.emplace(p, s.list.size()).second) return;
        s.list.push_back(p);
    }
    static void remove(T* p) {
        State& s = state();
        auto it = s.at.find(p);
        if (it == s.at.end()) return;
        s.list[it->second] = nullptr;
        s.at.erase(it);
        if (++s.holes > s.list.size() / 2) close(s);
    }

private:
    struct State {
        std::vector<T*> list;
        std::unordered_map<T*, size_t> at;  // place in `list`
        size_t holes = 0;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void close(State& s) {
        size_t w = 0;
        for (T* p : s.list)
            if (p) {
                s.at[p] = w;
                s.list[w++] = p;
            }
        s.list.resize(w);
        s.holes = 0;
    }
};

}  // namespace kestrel
