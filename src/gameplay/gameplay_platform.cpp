#include "gameplay/gameplay_platform.h"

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

int GameplayPlatform::level() {
    auto it = memoryInts_.find("level");
    return it == memoryInts_.end() ? 1 : it->second;
}
void GameplayPlatform::setLevel(int level) { memoryInts_["level"] = level; }

int GameplayPlatform::levelUnlock() {
    auto it = memoryInts_.find("levelUnlock");
    return it == memoryInts_.end() ? 1 : it->second;
}
void GameplayPlatform::setLevelUnlock(int levelUnlock) { memoryInts_["levelUnlock"] = levelUnlock; }

int GameplayPlatform::getInt(const std::string& key) {
    auto it = memoryInts_.find(key);
    return it == memoryInts_.end() ? 0 : it->second;
}
void GameplayPlatform::setInt(const std::string& key, int value) { memoryInts_[key] = value; }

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
