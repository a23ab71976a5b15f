// The control layout's seam bound to the engine: the player's store, the GUI's HUD
// switch and the input layer's touches.
#include "controls/controls_platform.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"

namespace kestrel {

// These five overrides send keys to PrefStore in place of the base class's in-memory map, so that
// map stays empty here.
std::string StoreControlsPlatform::getString(const std::string& key) { return PrefStore::GetString(key); }
void StoreControlsPlatform::setString(const std::string& key, const std::string& value) {
    PrefStore::SetString(key, value);
}
float StoreControlsPlatform::getFloat(const std::string& key) { return PrefStore::GetFloat(key); }
void StoreControlsPlatform::setFloat(const std::string& key, float value) { PrefStore::SetFloat(key, value); }
void StoreControlsPlatform::deleteKey(const std::string& key) { PrefStore::DeleteKey(key); }

namespace {

// Adds the HUD and touch calls to the inherited store access; other code reaches it through the
// ControlsPlatform interface.
class EngineControlsPlatform final : public StoreControlsPlatform {
public:
    void hideHud() override { GUI::hideHud(); }
    void showHud() override { GUI::showHud(); }
    int touchCount() override { return Input::touchCount(); }
    bool touchEnded(int index) override {
        const Touch* t = Input::getTouch(index);
        // A null touch counts as not ended, so an index with no finger gives false.
        return t && t->phase == TouchPhase::Ended;
    }
};

}  // namespace

void installControlsEngineAdapter() {
    // Static because install() is handed its address: the object must outlive this call, and a
    // repeated call installs the same one.
    static EngineControlsPlatform platform;
    ControlsPlatform::install(&platform);
}

}  // namespace kestrel
