/*
 * Lets the player rebind keys and controller buttons and set the volumes, and keeps the choices in
 * the platform's store. The platform holds the live bindings; the store holds only those that
 * differ from the defaults. A rebind takes two steps: RebindKey() or RebindPad() notes the action
 * being listened for, then update() polls until a press arrives, binds it and calls finish(),
 * which saves and redraws. While no action is noted, update() does nothing.
 */
#include "frontend/control_settings.h"

#include "frontend/frontend_platform.h"

#include <fmt/format.h>

namespace kestrel {

namespace {

// The prefixes keep an action's two entries apart, as in "key.Fire1" and "pad.Fire1". Saving and
// loading both build their names here, so a changed prefix would orphan the entries already
// stored.
std::string keyKey(const std::string& action) { return "key." + action; }
std::string padKey(const std::string& action) { return "pad." + action; }

// Writes every binding that differs from its default; defaults leave no key behind.
void storeBindings() {
    FrontendPlatform& p = FrontendPlatform::get();
    for (const std::string& a : p.bindableActions()) {
        // Bindings are stored by name, not by number. With no entry for an unchanged binding, a
        // later change of the default still reaches players who never rebound that action.
        if (p.boundKey(a) == p.defaultKey(a)) p.deleteKey(keyKey(a));
        else p.setString(keyKey(a), keyName(p.boundKey(a)));
        if (!p.padBindable(a)) continue;
        if (p.boundPadButton(a) == p.defaultPadButton(a)) p.deleteKey(padKey(a));
        else p.setString(padKey(a), p.padButtonName(p.boundPadButton(a)));
    }
}

const char* label(const std::string& action) {
    static const std::pair<const char*, const char*> names[] = {
        {"Up", "Nose down"}, {"Down", "Nose up"}, {"Left", "Turn left"}, {"Right", "Turn right"},
        {"Fire1", "Fire gun"}, {"Fire2", "Fire missile"}, {"SwitchWeapon", "Switch weapon"},
        {"Camera", "Camera"}, {"Cancel", "Pause"}, {"Reload", "Reload gun"}};
    for (auto& [a, n] : names)
        if (action == a) return n;
    // The pointer belongs to the caller's string, so the result must be used before that string
    // changes or goes away.
    return action.c_str();
}

// Accepts null, so refresh() can pass the result of find() straight in; an object without a Text
// is left alone.
void setText(SceneObject* o, const std::string& text) {
    if (!o) return;
    if (auto* t = o->getComponent<Text>()) t->text = text;
}

}  // namespace

std::string keyLabel(KeyCode key) {
    static const std::pair<std::string_view, const char*> special[] = {
        {"Return", "Enter"},         {"Escape", "Esc"},           {"LeftControl", "Left Ctrl"},
        {"RightControl", "Right Ctrl"}, {"None", "(none)"}};
    // The exceptions come first because the general rules would spoil them: "LeftControl" would
    // turn into "Left control".
    const std::string_view name = keyName(key);
    for (auto& [n, shown] : special)
        if (name == n) return shown;
    // The digit row: "Alpha1" is shown as "1".
    if (name.rfind("Alpha", 0) == 0) return std::string(name.substr(5));
    if (name.size() <= 3) return std::string(name);  // letters, F1 … F12, Tab
    // CamelCase into words, the later ones in lower case: "UpArrow" -> "Up arrow", "Keypad1" -> "Keypad 1".
    std::string out(1, name[0]);
    // A space goes before a capital and before the first digit of a run only, so "Button12"
    // becomes "Button 12" and not "Button 1 2".
    for (size_t i = 1; i < name.size(); ++i) {
        const char c = name[i], prev = name[i - 1];
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9', prevDigit = prev >= '0' && prev <= '9';
        if (upper || (digit && !prevDigit)) out += ' ';
        out += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string padButtonLabel(const std::string& sdlName) {
    static const std::pair<std::string_view, const char*> names[] = {
        {"a", "A"}, {"b", "B"}, {"x", "X"}, {"y", "Y"}, {"back", "Back"}, {"guide", "Guide"}, {"start", "Start"},
        {"leftstick", "Left stick"}, {"rightstick", "Right stick"}, {"leftshoulder", "Left shoulder"},
        {"rightshoulder", "Right shoulder"}, {"dpup", "D-pad up"}, {"dpdown", "D-pad down"},
        {"dpleft", "D-pad left"}, {"dpright", "D-pad right"}, {"misc1", "Share"}, {"paddle1", "Paddle 1"},
        {"paddle2", "Paddle 2"}, {"paddle3", "Paddle 3"}, {"paddle4", "Paddle 4"}, {"touchpad", "Touchpad"}};
    for (auto& [n, shown] : names)
        if (sdlName == n) return shown;
    // A name missing from the table is shown as it is, so an unfamiliar button still gets a label.
    return sdlName.empty() ? "(none)" : sdlName;
}

void applyStoredControlSettings() {
    FrontendPlatform& store = FrontendPlatform::get();
    // Resetting first matters twice: an action with no entry gets its default instead of keeping
    // an earlier binding, and an entry that cannot be read leaves the default in place.
    store.resetBindings();
    for (const std::string& a : store.bindableActions()) {
        if (const std::string k = store.getString(keyKey(a)); !k.empty()) {
            KeyCode code;
            if (parseKeyCode(k, code)) store.bindKey(a, code);
            else Log::error(fmt::format("Stored key \"{}\" names no key: \"{}\"; the default stays", keyKey(a), k));
        }
        if (const std::string p = store.getString(padKey(a)); !p.empty()) {
            // A negative result means the name matches no button, so it must not reach
            // bindPadButton().
            int b = store.padButtonFromName(p);
            if (b >= 0) store.bindPadButton(a, b);
            else Log::error(fmt::format("Stored key \"{}\" names no controller button: \"{}\"; the default stays", padKey(a), p));
        }
    }
    // With nothing stored the volume is 1.
    store.setMusicVolume(store.getFloat("musicVolume", 1.0f));
    store.setEffectsVolume(store.getFloat("effectsVolume", 1.0f));
}

void ControlSettings::start() {
    FrontendPlatform& p = FrontendPlatform::get();
    // Set without notifying, so that showing the current volume is not taken for a change made by
    // the player.
    if (Slider* s = MusicSlider.get()) s->setValueWithoutNotify(p.musicVolume());
    if (Slider* s = EffectsSlider.get()) s->setValueWithoutNotify(p.effectsVolume());
    refresh();
}

void ControlSettings::refresh() {
    SceneObject* panel = Panel.get();
    if (!panel) return;
    FrontendPlatform& p = FrontendPlatform::get();
    for (const std::string& a : p.bindableActions()) {
        // Rows are found by action name, such as "Keys/Fire1". An action without a row under Keys
        // is passed over entirely, its row under Pads included.
        SceneObject* row = panel->find("Keys/" + a);
        if (!row) continue;
        setText(row->find("Label"), label(a));
        // Both the action and the device must match, so only the row being rebound shows the
        // prompt.
        setText(row->find("Value"), listening_ == a && !listeningPad_ ? "press a key" : keyLabel(p.boundKey(a)));
        if (!p.padBindable(a)) continue;
        if (SceneObject* pad = panel->find("Pads/" + a)) {
            setText(pad->find("Label"), label(a));
            setText(pad->find("Value"), listening_ == a && listeningPad_ ? "press a button"
                                                                          : padButtonLabel(p.padButtonName(p.boundPadButton(a))));
        }
    }
}

void ControlSettings::update() {
    if (listening_.empty()) return;
    FrontendPlatform& p = FrontendPlatform::get();
    if (listeningPad_) {
        // The message is put together before finish() runs, because finish() clears listening_.
        if (int b = p.takePadButtonPress(); b >= 0) {
            p.bindPadButton(listening_, b);
            finish(fmt::format("{}: controller {}", label(listening_), padButtonLabel(p.padButtonName(b))));
        }
        // While a controller button is awaited, key presses are not looked at.
        return;
    }
    // Leaves out value 0 and the Count marker. If two keys go down in the same frame, the one with
    // the lower value wins.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        const auto k = static_cast<KeyCode>(i);
        if (!p.keyDown(k)) continue;
        p.bindKey(listening_, k);
        finish(fmt::format("{}: {}", label(listening_), keyLabel(k)));
        // The loop has to end here: listening_ is empty now, and a second key would be bound to an
        // action with no name.
        return;
    }
}

void ControlSettings::finish(const std::string& said) {
    // Cleared before refresh(), or the row would go on showing its prompt instead of the new
    // binding.
    listening_.clear();
    storeBindings();
    refresh();
    if (Text* h = Hint.get()) h->text = said;
}

void ControlSettings::Open() {
    if (SceneObject* p = Panel.get()) p->setActive(true);
    // Run again at each opening, so the sliders and rows show the current values even if they
    // changed while the panel was closed.
    start();
}

void ControlSettings::Close() {
    // Drops a pending rebind, so a key pressed after closing is not taken as its answer. The
    // prompt left in the row is overwritten by the next Open().
    listening_.clear();
    if (SceneObject* p = Panel.get()) p->setActive(false);
}

void ControlSettings::RebindKey(std::string action) {
    // A default of None is the sign of an unknown action, which is refused before any listening
    // starts.
    if (FrontendPlatform::get().defaultKey(action) == KeyCode::None) {
        Log::error(fmt::format("ControlSettings: no action \"{}\" to rebind", action));
        return;
    }
    listening_ = std::move(action);
    listeningPad_ = false;
    // Reads listening_, since action has been moved from. Asking for another action while one is
    // pending simply replaces it.
    if (Text* h = Hint.get()) h->text = fmt::format("Press the new key for {}", label(listening_));
    refresh();
}

void ControlSettings::RebindPad(std::string action) {
    FrontendPlatform& p = FrontendPlatform::get();
    if (!p.padBindable(action)) {
        Log::error(fmt::format("ControlSettings: no controller action \"{}\" to rebind", action));
        return;
    }
    p.takePadButtonPress();  // a press from before does not count
    listening_ = std::move(action);
    listeningPad_ = true;
    if (Text* h = Hint.get()) h->text = fmt::format("Press the new controller button for {}", label(listening_));
    refresh();
}

void ControlSettings::ResetDefaults() {
    listening_.clear();
    FrontendPlatform::get().resetBindings();
    // Every binding equals its default now, so this deletes the stored entries rather than writing
    // any. The volumes are not touched.
    storeBindings();
    refresh();
    if (Text* h = Hint.get()) h->text = "Keys and buttons are back to their defaults";
}

void ControlSettings::SetMusicVolume(float v) {
    FrontendPlatform& p = FrontendPlatform::get();
    p.setMusicVolume(v);
    // Saves the value read back from the platform, not the argument, so the store agrees with what
    // is in effect.
    p.setFloat("musicVolume", p.musicVolume());
}

void ControlSettings::SetEffectsVolume(float v) {
    FrontendPlatform& p = FrontendPlatform::get();
    p.setEffectsVolume(v);
    p.setFloat("effectsVolume", p.effectsVolume());
}

void registerControlSettings() {
    // The ops make these methods callable by name; the two rebind ops need the action's own name,
    // such as "Fire1", not its label.
    ComponentRegistry::add<ControlSettings>("ControlSettings")
        .field("Panel", &ControlSettings::Panel)
        .field("MusicSlider", &ControlSettings::MusicSlider)
        .field("EffectsSlider", &ControlSettings::EffectsSlider)
        .field("Hint", &ControlSettings::Hint)
        .op("Open", &ControlSettings::Open)
        .op("Close", &ControlSettings::Close)
        .op("RebindKey", &ControlSettings::RebindKey)
        .op("RebindPad", &ControlSettings::RebindPad)
        .op("ResetDefaults", &ControlSettings::ResetDefaults)
        .op("SetMusicVolume", &ControlSettings::SetMusicVolume)
        .op("SetEffectsVolume", &ControlSettings::SetEffectsVolume);
}

}  // namespace kestrel
