/*
 * Hands out and takes back the slots that Ref resolves through, reusing the most recently freed
 * slot before growing the table.
 */
#include "platform/core/ref.h"

namespace kestrel {

std::vector<uint32_t>& SlotTable::freeList() {
    static std::vector<uint32_t> f;
    return f;
}

SlotId SlotTable::acquire(EngineObject* object) {
    auto& s = slots();
    auto& f = freeList();
    uint32_t index;
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        index = static_cast<uint32_t>(s.size());
        s.emplace_back();
    }
    s[index].object = object;
    return {index, s[index].generation};
}

void SlotTable::release(SlotId id) {
    auto& s = slots();
    // A stale id is ignored, so releasing the same id twice does not free the slot twice.
    if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation) return;
    s[id.index].object = nullptr;
    // Generation 0 is skipped: 4294967295 wraps to 1.
    if (++s[id.index].generation == 0) s[id.index].generation = 1;
    freeList().push_back(id.index);
}

size_t SlotTable::liveCount() { return slots().size() - 1 - freeList().size(); }

}  // namespace kestrel
