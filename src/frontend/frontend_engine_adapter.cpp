// The front end's seam bound to the engine's modules: the player's store, the
// mixer, the input layer and its bindings, the application services and animators.
#include "frontend/frontend_platform.h"
#include "platform/app/services.h"
#include "platform/render/animator.h"
#include "platform/store/pref_store.h"

namespace kestrel {

// With these six overrides the base class's in-memory keys are out of use: a derived class reads
// and writes PrefStore, while calls that nobody overrides keep the base's neutral answers.
int StoreFrontendPlatform::getInt(const std::string& key) { return PrefStore::GetInt(key); }
std::string StoreFrontendPlatform::getString(const std::string& key) { return PrefStore::GetString(key); }
void StoreFrontendPlatform::setString(const std::string& key, const std::string& value) {
    PrefStore::SetString(key, value);
}
float StoreFrontendPlatform::getFloat(const std::string& key, float unset) { return PrefStore::GetFloat(key, unset); }
void StoreFrontendPlatform::setFloat(const std::string& key, float value) { PrefStore::SetFloat(key, value); }
void StoreFrontendPlatform::deleteKey(const std::string& key) { PrefStore::DeleteKey(key); }

namespace {

// Holds no state of its own. The store calls come from the base class, and the methods here pass
// straight on to class-wide modules such as Audio and Input, so a single instance serves every
// screen.
class EngineFrontendPlatform final : public StoreFrontendPlatform {
public:
    void setAudioPaused(bool on) override { Audio::setPaused(on); }
    float volume() override { return Audio::volume(); }
    void setVolume(float v) override { Audio::setVolume(v); }
    float musicVolume() override { return Audio::musicVolume(); }
    void setMusicVolume(float v) override { Audio::setMusicVolume(v); }
    float effectsVolume() override { return Audio::effectsVolume(); }
    void setEffectsVolume(float v) override { Audio::setEffectsVolume(v); }

    // The object takes ownership of the source through the moved pointer; the returned pointer
    // only refers to it. A second call on the same object adds a second source, as nothing here
    // looks for an earlier one.
    Component* addClickSource(SceneObject& o, const std::shared_ptr<AudioClip>& clip) override {
        // Made before it goes live so that an empty clip slot does not try to play on enable.
        auto src = std::make_unique<AudioSource>();
        src->playOnAwake = false;
        src->clip = clip;
        return &o.addComponent(std::move(src), componentTypeOf<AudioSource>());
    }
    void playOneShot(Component& source, const std::shared_ptr<AudioClip>& clip) override {
        // The caller holds the source as a plain Component, so its real type is checked here. For
        // another kind of component the cast gives null and nothing is played.
        if (auto* s = detail::componentCast<AudioSource>(&source)) s->PlayOneShot(clip);
    }

    float axis(std::string_view name) override { return Input::getAxis(name); }
    bool keyDown(KeyCode key) override { return Input::getKeyDown(key); }

    std::vector<std::string> bindableActions() override { return Input::bindableActions(); }
    bool padBindable(const std::string& a) override { return Input::padBindable(a); }
    KeyCode boundKey(const std::string& a) override { return Input::boundKey(a); }
    KeyCode defaultKey(const std::string& a) override { return Input::defaultKey(a); }
    void bindKey(const std::string& a, KeyCode key) override { Input::bindKey(a, key); }
    int boundPadButton(const std::string& a) override { return Input::boundPadButton(a); }
    int defaultPadButton(const std::string& a) override { return Input::defaultPadButton(a); }
    void bindPadButton(const std::string& a, int button) override { Input::bindPadButton(a, button); }
    void resetBindings() override { Input::resetBindings(); }
    int takePadButtonPress() override { return Input::takePadButtonPress(); }
    std::string padButtonName(int button) override { return Input::padButtonName(button); }
    int padButtonFromName(const std::string& name) override { return Input::padButtonFromName(name); }

    void openURL(const std::string& url) override { AppServices::OpenURL(url); }
    void quit() override { AppServices::Quit(); }
    void showBusyIndicator() override {
        // The style is set before the start, so the indicator is already large when it first
        // shows.
        BusyIndicator::setStyle(BusyIndicatorStyle::Large);
        BusyIndicator::start();
    }
    void placeBusyIndicator(SceneObject* spot) override { BusyIndicator::placeOver(Ref<SceneObject>(spot)); }
    void stopAnimation(SceneObject& o) override {
        // The animator is switched off but stays on the object, and nothing in this class switches
        // it on again.
        if (auto* a = o.getComponent<Animator>()) a->setEnabled(false);
    }
};

}  // namespace

void installFrontendEngineAdapter() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // installed pointer stays valid and a repeated call installs the same object.
    static EngineFrontendPlatform platform;
    FrontendPlatform::install(&platform);
}

}  // namespace kestrel
