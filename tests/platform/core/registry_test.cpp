/*
 * Checks the component registry from the outside: types are registered with named fields and
 * operations, looked up by name, created, then filled from JSON or called by name. Panel carries
 * fields of several kinds, and BigPanel adds one through a registered base, so inherited entries
 * are covered too. The registry is reached through static calls and belongs to no TestWorld, so
 * each test begins with registerPanels to bring both types to a known state. PathContext ties
 * field values to a scene by turning object paths into pointers.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class Panel : public Component {
public:
    int HPmax = 100;
    float speed = 1.5f;
    bool isOn = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    Quat turn{1, 0, 0, 0};
    Color tint;
    Ref<SceneObject> target;
    std::vector<int> steps;
    // This and the last* members are not in the field list of registerPanels; the operations write
    // them so a test can see that a call arrived, and with which argument.
    int pressed = 0;
    int lastInt = 0;
    float lastFloat = 0;
    std::string lastText;

    void btn_pause() { ++pressed; }
    void GiveBullets(int v) { lastInt = v; }
    void SetSpeed(float f) { lastFloat = f; }
    void Say(std::string s) { lastText = std::move(s); }
};

class BigPanel : public Panel {
public:
    int extra = 0;
};

// Registering a name again replaces its field list instead of adding to it, so repeated calls
// still leave nine fields on Panel and ten on BigPanel.
void registerPanels() {
    ComponentRegistry::add<Panel>("Panel")
        .field("HPmax", &Panel::HPmax)
        .field("speed", &Panel::speed)
        .field("isOn", &Panel::isOn)
        .field("label", &Panel::label)
        .field("offset", &Panel::offset)
        .field("turn", &Panel::turn)
        .field("tint", &Panel::tint)
        .field("target", &Panel::target)
        .field("steps", &Panel::steps)
        .op("btn_pause", &Panel::btn_pause)
        .op("GiveBullets", &Panel::GiveBullets)
        .op("SetSpeed", &Panel::SetSpeed)
        .op("Say", &Panel::Say);
    // base<Panel>() makes the fields and operations of Panel reachable through BigPanel, whose own
    // list holds just extra.
    ComponentRegistry::add<BigPanel>("BigPanel").base<Panel>().field("extra", &BigPanel::extra);
}

class PathContext : public FieldContext {
public:
    explicit PathContext(Scene& s) : scene_(s) {}
    // Inactive objects are found as well, so a reference can be set to something switched off. A
    // path without a match ends in the "no object" error checked further down.
    SceneObject* findObject(std::string_view path) override { return scene_.findIncludingInactive(path); }

private:
    Scene& scene_;
};

TEST(Registry, FieldsAreSetFromContentValues) {
    registerPanels();
    TestWorld w;
    auto& target = w.object("Target");
    const ComponentType* t = ComponentRegistry::find("BigPanel");
    ASSERT_NE(t, nullptr);
    auto made = t->create();
    auto& p = static_cast<BigPanel&>(*made);
    PathContext ctx(w.scene());
    Json values = Json::parse(R"({"HPmax": 250, "speed": 3, "isOn": true, "label": "Ammo :",
        "offset": [1, 2, 3], "turn": [0, 90, 0], "tint": "#ff000080", "target": "Target",
        "steps": [1, 2, 3], "extra": 9})");
    for (auto& [name, v] : values.items()) {
        const FieldInfo* f = t->field(name);
        ASSERT_NE(f, nullptr) << name;
        f->set(p, v, ctx);
    }
    EXPECT_EQ(p.HPmax, 250);
    EXPECT_FLOAT_EQ(p.speed, 3.0f);
    EXPECT_TRUE(p.isOn);
    EXPECT_EQ(p.label, "Ammo :");
    EXPECT_EQ(p.offset, Vec3(1, 2, 3));
    // The three numbers are Euler angles in degrees: a yaw of 90 turns forward from +z to +x.
    EXPECT_TRUE(math::approxEqual(p.turn * math::kForward, Vec3(1, 0, 0)));
    EXPECT_FLOAT_EQ(p.tint.r, 1.0f);
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(p.tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(p.target.get(), &target);
    EXPECT_EQ(p.steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.extra, 9);
    EXPECT_EQ(t->allFields().size(), 10u);
    EXPECT_EQ(t->field("HPmax")->get(p), Json(250));
}

// The field lists are kept between asks; registering a type again, or giving its base
// another field, shows in what a derived type lists (bases first, one entry a name).
TEST(Registry, KeptFieldListsFollowChangesToATypeAndItsBase) {
    registerPanels();
    // Taken once and used after both types are registered again, so the test also relies on a
    // ComponentType keeping its address.
    const ComponentType* big = ComponentRegistry::find("BigPanel");
    ASSERT_EQ(big->allFields().size(), 10u);
    auto holdsTarget = [&] {
        for (const FieldInfo* f : big->refFields())
            if (f->name == "target") return true;
        return false;
    };
    EXPECT_TRUE(holdsTarget());
    // Panel now lists two fields, so BigPanel drops from ten to three without being touched
    // itself, and with target gone it has no reference fields left.
    ComponentRegistry::add<Panel>("Panel").field("HPmax", &Panel::HPmax).field("pressed", &Panel::pressed);
    std::vector<std::string> names;
    for (const FieldInfo* f : big->allFields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"HPmax", "pressed", "extra"}));
    EXPECT_TRUE(big->refFields().empty());
    // The own list is now extra at index 0 and HPmax at index 1. Merged with the base this gives
    // HPmax, pressed, extra: three entries, not four.
    ComponentRegistry::add<BigPanel>("BigPanel").base<Panel>().field("extra", &BigPanel::extra).field("HPmax", &BigPanel::HPmax);
    ASSERT_EQ(big->allFields().size(), 3u);
    EXPECT_EQ(big->allFields()[0], big->fields.data() + 1);  // the derived HPmax stands in the base's place
    // The full lists go back in, for this check and for whatever uses the registry next.
    registerPanels();
    EXPECT_EQ(big->allFields().size(), 10u);
}

TEST(Registry, BadValuesNameWhatWasWrong) {
    registerPanels();
    TestWorld w;
    const ComponentType* t = ComponentRegistry::find("Panel");
    auto made = t->create();
    PathContext ctx(w.scene());
    // Each message is a fragment that must occur somewhere in the error text, not the whole text.
    struct Case {
        const char* field;
        const char* json;
        const char* message;
    } cases[] = {
        {"HPmax", "\"lots\"", "expected an integer, found a text"},
        {"HPmax", "1.5", "expected an integer, found a number"},
        {"HPmax", "99999999999", "out of range"},
        {"isOn", "1", "expected true or false"},
        {"offset", "[1, 2]", "array of 3 numbers"},
        {"offset", "[1, \"x\", 3]", "element 1 is a text"},
        {"tint", "\"#12345\"", "#rrggbb"},
        {"target", "\"Missing/Thing\"", "no object \"Missing/Thing\""},
        {"steps", "[1, true]", "element 1: expected an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            t->field(c.field)->set(*made, Json::parse(c.json), ctx);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Registry, OperationsAreCalledByNameWithCoercedArguments) {
    registerPanels();
    TestWorld w;
    // The operations were registered on Panel, so calling them on a BigPanel also proves that the
    // search goes on into the base.
    auto& p = w.object("Canvas").addComponent<BigPanel>();
    EXPECT_TRUE(callOperation(p, "btn_pause"));
    EXPECT_EQ(p.pressed, 1);
    EXPECT_TRUE(callOperation(p, "GiveBullets", 500));
    EXPECT_EQ(p.lastInt, 500);
    EXPECT_TRUE(callOperation(p, "SetSpeed", 2));  // an int where a float is wanted
    EXPECT_FLOAT_EQ(p.lastFloat, 2.0f);
    EXPECT_TRUE(callOperation(p, "Say", std::string("hi")));
    EXPECT_EQ(p.lastText, "hi");
    // A number is not turned into text: the call reports false and logs the reason, unlike the int
    // to float case above.
    EXPECT_FALSE(callOperation(p, "Say", 3));
    EXPECT_TRUE(TestWorld::loggedError("operation Say takes a text"));
    EXPECT_FALSE(callOperation(p, "Explode"));
    EXPECT_TRUE(TestWorld::loggedError("BigPanel on \"Canvas\" has no operation \"Explode\""));
    EXPECT_EQ(p.type().op("GiveBullets")->arg, OpArgKind::Int);
}

}  // namespace
