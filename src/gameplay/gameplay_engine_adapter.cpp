// The gameplay seam bound to the engine's modules: the player's store and its
// progress record, text and image widgets, cameras, the global audio pause, the
// keyboard and virtual buttons, window focus and the application services.
#include "gameplay/gameplay_platform.h"
#include "gameplay/preferences.h"
#include "platform/app/services.h"
#include "platform/audio/audio.h"
#include "platform/gui/draw_list.h"
#include "platform/render/camera_seam.h"
#include "platform/render/window.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

#include <cmath>

namespace kestrel {

// Progress goes through the Preferences record, while getInt and setInt below reach PrefStore
// directly by key; the in-memory map of the base class is bypassed by all six.
int StoreGameplayPlatform::level() { return Preferences::Instance()->Level; }
void StoreGameplayPlatform::setLevel(int level) { Preferences::Instance()->Level = level; }
int StoreGameplayPlatform::levelUnlock() { return Preferences::Instance()->LevelUnlock; }
void StoreGameplayPlatform::setLevelUnlock(int levelUnlock) { Preferences::Instance()->LevelUnlock = levelUnlock; }
int StoreGameplayPlatform::getInt(const std::string& key) { return PrefStore::GetInt(key); }
void StoreGameplayPlatform::setInt(const std::string& key, int value) { PrefStore::SetInt(key, value); }

namespace {

// Store access comes from StoreGameplayPlatform and the camera calls from EngineCameras, so only
// the remaining services are overridden here. A service added to the seam but not here keeps its
// built-in default.
class EngineGameplayPlatform final : public EngineCameras<StoreGameplayPlatform> {
public:
    void setText(SceneObject& o, const std::string& text) override {
        if (Text* t = o.getComponent<Text>()) t->text = text;
    }
    void setImageColor(SceneObject& o, const Color& c) override {
        if (Image* i = o.getComponent<Image>()) i->color = c;
    }
    Vec2 pixelSize(SceneObject& o) override {
        RectTransform* rt = o.getComponent<RectTransform>();
        if (!rt) return {0, 0};
        const Vec2 size = rt->screenSize();
        // Rounds to the nearest pixel instead of cutting off: a width of 213.6 gives 214.
        return {std::round(size.x), std::round(size.y)};
    }
    float uiScale(SceneObject& o) override {
        RectTransform* rt = o.getComponent<RectTransform>();
        const Canvas* canvas = rt ? rt->canvas() : nullptr;
        // Without a rect or a canvas the scale is 1, so a caller can multiply or divide by it
        // unchecked.
        return canvas ? canvas->scale() : 1.0f;
    }
    void setScreenPosition(SceneObject& o, const Vec3& p) override {
        // A widget's transform position is its place on screen in pixels; its layout
        // reads the move back into its anchored position.
        o.transform().setPosition(p);
    }
    bool screenBox(SceneObject& o, Vec4& out) override {
        RectTransform* rt = o.getComponent<RectTransform>();
        // A widget hidden through a parent counts as not shown too. On false, `out` keeps whatever
        // the caller had in it.
        if (!rt || !o.activeInHierarchy()) return false;
        const UiRect r = rt->screenRect();
        // Turns corner and size into two corners: x 10 with width 200 becomes x0 10 and x1 210.
        out = {r.x, r.y, r.x + r.width, r.y + r.height};
        return true;
    }

    bool frameSeen() override { return draw::seen(); }

    void setAudioPaused(bool on) override { Audio::setPaused(on); }
    void playClipAtPoint(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume) override {
        Audio::PlayClipAtPoint(clip, at, volume);
    }

    bool keyDown(KeyCode key) override { return Input::getKeyDown(key); }
    bool buttonDown(const std::string& name) override { return Input::getButtonDown(name); }
    bool hasFocus() override {
        Window* w = Window::current();
        // With no window there is nothing to lose focus, so the game counts as being in front.
        return !w || w->focused();
    }

    bool networkReachable() override {
        // Every state other than NotReachable counts as online, whatever the kind of connection.
        return AppServices::internetReachability() != NetworkReachability::NotReachable;
    }
    void quit() override { AppServices::Quit(); }
};

}  // namespace

void installGameplayEngineAdapter() {
    // Static because install receives its address: the object has to outlive this call. Calling
    // again installs the same object.
    static EngineGameplayPlatform platform;
    GameplayPlatform::install(&platform);
}

}  // namespace kestrel
