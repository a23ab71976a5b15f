#include "gameplay/gameplay_platform.h"

#include "gameplay/preferences.h"
#include "platform/store/pref_store.h"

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

void GameplayPlatform::quit() {
    if (Engine* e = Engine::currentOrNull()) e->requestQuit();
}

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
