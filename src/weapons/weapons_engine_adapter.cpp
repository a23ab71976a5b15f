// The weapons' seam bound to the engine's modules: the player's store, text and
// image widgets, sounds and the immediate-mode GUI. Physics bodies, queries,
// cameras, particle systems and lights are added here as those modules land;
// until then those calls keep the built-in neutral answers.
#include "platform/audio/audio.h"
#include "platform/gui/gui.h"
#include "platform/minimap/minimap.h"
#include "platform/render/texture.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "weapons/weapons_platform.h"

namespace kestrel {

namespace {

std::shared_ptr<AudioClip> clipOf(const SoundClip& c) {
    if (c.empty()) return nullptr;
    auto clip = Assets::find<AudioClip>(c.name);
    if (!clip) Log::error("no sound clip named \"" + c.name + "\"");
    return clip;
}

// One white pixel, tinted by the GUI colour, for the minimap's filled rectangles.
const Texture& whitePixel() {
    static Texture t(1, 1, {255, 255, 255, 255}, false);
    return t;
}

class EnginePlatform : public WeaponsPlatform {
public:
    bool soundExists(const std::string& name) override { return Assets::find<AudioClip>(name) != nullptr; }
    Component* audioSource(SceneObject& o, bool addIfMissing) override {
        if (auto* s = o.getComponent<AudioSource>()) return s;
        if (!addIfMissing) return nullptr;
        auto& s = o.addComponent<AudioSource>();
        s.playOnAwake = false;
        return &s;
    }
    void playOneShot(Component& source, const SoundClip& clip) override {
        auto* s = dynamic_cast<AudioSource*>(&source);
        if (!s) return;
        if (auto c = clipOf(clip)) s->PlayOneShot(c);
    }
    void play(Component& source) override {
        if (auto* s = dynamic_cast<AudioSource*>(&source)) s->Play();
    }
    void playAtPoint(const SoundClip& clip, const Vec3& at) override {
        if (auto c = clipOf(clip)) Audio::PlayClipAtPoint(c, at);
    }

    void setText(SceneObject& o, const std::string& text) override {
        if (auto* t = o.getComponent<Text>()) t->text = text;
    }
    void setFillAmount(SceneObject& o, float v) override {
        if (auto* i = o.getComponent<Image>()) i->fillAmount = v;
    }

    void drawTexture(const GuiRect& r, const Texture& t) override { GUI::DrawTexture(r, &t); }
    void label(const GuiRect& r, const std::string& text) override { GUI::Label(r, text); }
    void fillRect(const GuiRect& r, const Color& c) override {
        Color old = GUI::color();
        GUI::setColor(c);
        GUI::DrawTexture(r, &whitePixel());
        GUI::setColor(old);
    }

    int getInt(const std::string& key) override { return PrefStore::GetInt(key); }
    void setInt(const std::string& key, int value) override { PrefStore::SetInt(key, value); }
};

}  // namespace

void installWeaponsEngineAdapter() {
    static EnginePlatform platform;
    WeaponsPlatform::install(&platform);
    Minimap::painter().fill = [](float x, float y, float w, float h, const Color& c) {
        WeaponsPlatform::get().fillRect({x, y, w, h}, c);
    };
}

}  // namespace kestrel
