#include "gameplay/gameplay_platform.h"

#include "gameplay/preferences.h"
#include "platform/app/services.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

#include <cmath>

namespace kestrel {

namespace {
GameplayPlatform& builtIn() {
    static GameplayPlatform p;
    return p;
}
GameplayPlatform*& installed() {
    static GameplayPlatform* p = nullptr;
    return p;
}

Component* findIn(SceneObject& o, std::string_view typeName) {
    if (!o.activeInHierarchy()) return nullptr;
    for (const auto& c : o.components())
        if (c->type().name == typeName) return c.get();
    for (const auto& ch : o.children())
        if (Component* c = findIn(*ch, typeName)) return c;
    return nullptr;
}
}  // namespace

GameplayPlatform& GameplayPlatform::get() {
    GameplayPlatform* p = installed();
    return p ? *p : builtIn();
}

void GameplayPlatform::install(GameplayPlatform* platform) { installed() = platform; }

int GameplayPlatform::level() { return Preferences::Instance()->Level; }
void GameplayPlatform::setLevel(int level) { Preferences::Instance()->Level = level; }
int GameplayPlatform::levelUnlock() { return Preferences::Instance()->LevelUnlock; }
void GameplayPlatform::setLevelUnlock(int levelUnlock) { Preferences::Instance()->LevelUnlock = levelUnlock; }

int GameplayPlatform::getInt(const std::string& key) { return PrefStore::GetInt(key); }
void GameplayPlatform::setInt(const std::string& key, int value) { PrefStore::SetInt(key, value); }

void GameplayPlatform::setText(SceneObject& o, const std::string& text) {
    if (Text* t = o.getComponent<Text>()) t->text = text;
}

void GameplayPlatform::setImageColor(SceneObject& o, const Color& c) {
    if (Image* i = o.getComponent<Image>()) i->color = c;
}

Vec2 GameplayPlatform::pixelSize(SceneObject& o) {
    RectTransform* rt = o.getComponent<RectTransform>();
    if (!rt) return {0, 0};
    const Vec2 size = rt->screenSize();
    return {std::round(size.x), std::round(size.y)};
}

void GameplayPlatform::setScreenPosition(SceneObject& o, const Vec3& p) {
    // A widget's transform position is its place on screen in pixels; its layout
    // reads the move back into its anchored position.
    o.transform().setPosition(p);
}

bool GameplayPlatform::screenBox(SceneObject& o, Vec4& out) {
    RectTransform* rt = o.getComponent<RectTransform>();
    if (!rt || !o.activeInHierarchy()) return false;
    const UiRect r = rt->screenRect();
    out = {r.x, r.y, r.x + r.width, r.y + r.height};
    return true;
}

bool GameplayPlatform::worldToScreenPoint(const Vec3& world, Vec3& out) {
    Camera* camera = Camera::main();
    if (!camera) return false;
    out = camera->WorldToScreenPoint(world);
    return true;
}

void GameplayPlatform::setAudioPaused(bool on) { Audio::setPaused(on); }

bool GameplayPlatform::keyDown(KeyCode key) { return Input::getKeyDown(key); }
bool GameplayPlatform::buttonDown(const std::string& name) { return Input::getButtonDown(name); }

bool GameplayPlatform::hasFocus() {
    Window* w = Window::current();
    return !w || w->focused();
}

bool GameplayPlatform::networkReachable() {
    return AppServices::internetReachability() != NetworkReachability::NotReachable;
}

void GameplayPlatform::quit() { AppServices::Quit(); }

bool enableComponentNamed(SceneObject& object, std::string_view typeName) {
    for (const auto& c : object.components()) {
        if (c->type().name == typeName) {
            c->setEnabled(true);
            return true;
        }
    }
    return false;
}

Component* findComponentNamed(std::string_view typeName) {
    for (const auto& r : Scene::current().roots())
        if (Component* c = findIn(*r, typeName)) return c;
    return nullptr;
}

}  // namespace kestrel
