#include "frontend/control_settings.h"
#include "frontend/frontend_platform.h"

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using test::TestWorld;

// What the store holds is read back at start; a stored name that means nothing is said and the
// default kept, and the rest still applies.
// The front end's engine adapter carries both ends: the store and the input layer.
TEST(ControlSettingsStore, StoredBindingsAndVolumesApplyAndBadNamesKeepTheDefault) {
    TestWorld world;
    installFrontendEngineAdapter();
    PrefStore& store = PrefStore::get();
    store.setString("key.Fire1", "Nope");
    store.setString("key.Camera", "J");
    store.setString("pad.Fire2", "leftshoulder");
    store.setString("pad.Cancel", "zz");
    store.setFloat("musicVolume", 0.3f);
    applyStoredControlSettings();
    EXPECT_EQ(Input::boundKey("Fire1"), Input::defaultKey("Fire1"));
    EXPECT_EQ(Input::boundKey("Camera"), KeyCode::J);
    EXPECT_EQ(Input::padButtonName(Input::boundPadButton("Fire2")), "leftshoulder");
    EXPECT_EQ(Input::boundPadButton("Cancel"), Input::defaultPadButton("Cancel"));
    EXPECT_FLOAT_EQ(Audio::musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(Audio::effectsVolume(), 1.0f);  // never written
    EXPECT_TRUE(TestWorld::loggedError("Stored key \"key.Fire1\" names no key: \"Nope\""));
    EXPECT_TRUE(TestWorld::loggedError("Stored key \"pad.Cancel\" names no controller button: \"zz\""));
    for (const char* k : {"key.Fire1", "key.Camera", "pad.Fire2", "pad.Cancel", "musicVolume"}) store.deleteKey(k);
    applyStoredControlSettings();
    EXPECT_EQ(Input::boundKey("Camera"), KeyCode::C);
    EXPECT_FLOAT_EQ(Audio::musicVolume(), 1.0f);
}

}  // namespace
// The KEYS SOUND panel names keys and buttons as a player reads them, not by their stored names.
TEST(ControlSettingsLabels, KeysAndButtonsReadAsAPlayerNamesThem) {
    const std::pair<KeyCode, const char*> keys[] = {
        {KeyCode::UpArrow, "Up arrow"},     {KeyCode::LeftControl, "Left Ctrl"}, {KeyCode::Space, "Space"},
        {KeyCode::Alpha1, "1"},             {KeyCode::Keypad7, "Keypad 7"},      {KeyCode::F12, "F12"},
        {KeyCode::Return, "Enter"},         {KeyCode::Escape, "Esc"},            {KeyCode::R, "R"},
        {KeyCode::LeftShift, "Left shift"}, {KeyCode::Tab, "Tab"},               {KeyCode::None, "(none)"}};
    for (auto [k, want] : keys) EXPECT_EQ(keyLabel(k), want) << keyName(k);
    const std::pair<const char*, const char*> pads[] = {
        {"a", "A"}, {"rightshoulder", "Right shoulder"}, {"dpup", "D-pad up"}, {"start", "Start"}, {"", "(none)"}};
    for (auto [n, want] : pads) EXPECT_EQ(padButtonLabel(n), want) << n;
}

}  // namespace kestrel
