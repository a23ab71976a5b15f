/*
 * Checks how the content loader turns JSON templates and scenes into live objects, and how it
 * refuses bad ones. A made-up component with one field per supported kind is registered before
 * each test, and content from fixture folders, temporary folders or inline text is then built into
 * a test world. Templates are loaded before scenes that copy them. Loading templates and
 * validating scenes hand back lists of error texts, building from text throws ContentError, and
 * loading through the scene manager logs the error and returns false. After a refusal the tests
 * also look at the scene itself, which must hold no remains of the failed build.
 */
#include "content/loader.h"

#include "content/array_codec.h"
#include "platform/core/enum_names.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

enum class PilotMode { Idle, Attack, Flee };
// Shared by the pilots of a test, wherever they live, so it also shows an awake on an object that
// was built and thrown away.
int g_awakes = 0;

}  // namespace

// These texts are what a "mode" field may hold in JSON, and the error for a wrong one lists them
// in this order.
KESTREL_ENUM_NAMES(PilotMode, {"Idle", PilotMode::Idle}, {"Attack", PilotMode::Attack}, {"Flee", PilotMode::Flee});

namespace {

// Covers the kinds of value the loader converts: plain numbers and texts, vectors, a colour, an
// enum, references to objects and to a component, growing lists and a fixed-size array.
class TestPilot : public Component {
public:
    int HPmax = 100;
    float speed = 1;
    bool armed = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    Color tint;
    Ref<SceneObject> target;
    // Same type as target, but the scene test expects it to hold the template itself, while target
    // holds an object in the scene.
    Ref<SceneObject> prefab;
    std::vector<Ref<SceneObject>> waypoints;
    std::vector<int> steps;
    PilotMode mode = PilotMode::Idle;
    Ref<TestPilot> wingman;
    // The fixed size is part of the format: a JSON array of one value is an error here, while the
    // vectors above take any length.
    std::array<Ref<SceneObject>, 2> pair;
    void awake() override { ++g_awakes; }
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The strings are the JSON keys. Their order matters too: the unknown-field error lists
        // the fields as registered, and a case below expects it to begin with "HPmax, speed".
        ComponentRegistry::add<TestPilot>("TestPilot")
            .field("HPmax", &TestPilot::HPmax)
            .field("speed", &TestPilot::speed)
            .field("armed", &TestPilot::armed)
            .field("label", &TestPilot::label)
            .field("offset", &TestPilot::offset)
            .field("tint", &TestPilot::tint)
            .field("target", &TestPilot::target)
            .field("prefab", &TestPilot::prefab)
            .field("waypoints", &TestPilot::waypoints)
            .field("steps", &TestPilot::steps)
            .field("mode", &TestPilot::mode)
            .field("wingman", &TestPilot::wingman)
            .field("pair", &TestPilot::pair);
        g_awakes = 0;
    }
    TestWorld world;
    // Ends in a slash so that a folder name can be appended directly.
    std::string fixtures = std::string(KESTREL_SOURCE_DIR) + "/tests/content/fixtures/";
};

TEST_F(LoaderTest, BuildsASceneWithTemplatesReferencesAndOverrides) {
    ContentLoader loader(fixtures + "good");
    // An empty list means success. This has to come before the scene is loaded, since Arena copies
    // the Jet template by name.
    EXPECT_TRUE(loader.loadTemplates(world.scene()).empty());
    loader.registerScenes(world.engine().scenes());
    ASSERT_TRUE(world.engine().scenes().loadNow(world.scene(), "Arena"));
    Scene& s = world.scene();

    SceneObject* player = s.find("Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(player->transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(player->transform().localScale(), Vec3(2, 2, 2));
    auto* p = player->getComponent<TestPilot>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->HPmax, 300);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->armed);
    EXPECT_EQ(p->label, "me");
    // Alpha 128 of 255 becomes about 0.502 on the 0 to 1 scale.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-3);
    EXPECT_EQ(p->mode, PilotMode::Flee);
    EXPECT_EQ(p->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->target.get(), s.findIncludingInactive("Enemies/Jet1/Gun"));
    ASSERT_EQ(p->waypoints.size(), 3u);
    // Jet2 is switched off by its override, so the lookup must include inactive objects. A
    // reference to it resolves all the same.
    EXPECT_EQ(p->waypoints[1].get(), s.findIncludingInactive("Enemies/Jet2"));
    // An empty entry keeps its place in the list as a null reference, which is why the size above
    // is 3 and not 2.
    EXPECT_FALSE(p->waypoints[2]);
    // For a component reference the path names an object, and the loader picks the component of
    // the field's type on it.
    EXPECT_EQ(p->wingman.get(), s.findIncludingInactive("Enemies/Jet2")->getComponent<TestPilot>());
    EXPECT_EQ(p->prefab.get(), s.findTemplate("Jet"));

    // A template copy: its inner reference points into the copy, not the template.
    SceneObject* jet1 = s.find("Enemies/Jet1");
    ASSERT_TRUE(jet1);
    EXPECT_EQ(jet1->tag(), "Enemy");
    EXPECT_EQ(jet1->transform().localPosition(), Vec3(0, 0, 100));
    auto* j1 = jet1->getComponent<TestPilot>();
    EXPECT_EQ(j1->HPmax, 50);
    EXPECT_EQ(j1->mode, PilotMode::Attack);
    EXPECT_EQ(j1->target.get(), jet1->find("Gun"));
    // A reference to the template's own root moves to the copy too, not just references to its
    // children.
    EXPECT_EQ(j1->pair[0].get(), jet1);
    EXPECT_EQ(j1->pair[1].get(), jet1->find("Gun"));

    // Overrides: fields, enabled, active, an existing child edited, a new child added.
    SceneObject* jet2 = s.findIncludingInactive("Enemies/Jet2");
    EXPECT_FALSE(jet2->activeSelf());
    auto* j2 = jet2->getComponent<TestPilot>();
    EXPECT_EQ(j2->HPmax, 75);
    EXPECT_EQ(j2->mode, PilotMode::Attack);  // kept from the template
    EXPECT_FALSE(j2->enabled());
    // The Gun from the template plus the added Pod. A third child would mean the override had
    // added a second Gun instead of editing the first.
    EXPECT_EQ(jet2->childCount(), 2u);
    EXPECT_EQ(jet2->find("Gun")->getComponent<TestPilot>()->label, "big gun");
    EXPECT_EQ(jet2->find("Gun")->transform().localPosition(), Vec3(0, 0, 2));
    EXPECT_TRUE(jet2->find("Pod"));

    // Templates that use templates.
    SceneObject* wing = s.find("Enemies/Pair/Wing");
    ASSERT_TRUE(wing);
    // Pair holds two jets, each with its own Gun, so a reference resolved one level too high could
    // end at the wrong one.
    EXPECT_EQ(wing->getComponent<TestPilot>()->target.get(), wing->find("Gun"));
    EXPECT_EQ(wing->transform().localPosition(), Vec3(10, 0, 0));

    // Awake ran once for each live component, never for the checking pass.
    EXPECT_EQ(g_awakes, 7);

    // A loaded template spawns like one made in code: references follow the copy.
    SceneObject* spawned = s.spawn(*s.findTemplate("Jet"));
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->getComponent<TestPilot>()->target.get(), spawned->find("Gun"));  // Player, Jet1 + gun, Pair's Lead + gun, Wing + gun; Jet2 is inactive
}

struct BadCase {
    const char* text;
    // Only a part of the message, so a case can leave out the position or the end of a long list.
    const char* expected;
};

TEST_F(LoaderTest, ErrorsNameFilePositionObjectAndField) {
    // Columns count from 1 and point at the fault itself. A wrong value is marked where the value
    // starts ("lots" at 3:25), an unknown or repeated key at the key ("HPmox" at 1:76), a missing
    // name at the object's opening brace (1:14). Unknown or missing entries of a top-level object
    // are reported against "(root)", its parent, and those of the file against "(file)".
    const BadCase cases[] = {
        {"{\"objects\": [\n  {\"name\": \"A\", \"components\": [{\"type\": \"TestPilot\",\n"
         "    \"fields\": {\"HPmax\": \"lots\"}}]}]}",
         "s.json:3:25: object \"A\": TestPilot.HPmax: expected an integer, found a text"},
        {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestPilot\", \"fields\": {\"HPmox\": 1}}]}]}",
         "s.json:1:76: object \"A\": TestPilot has no field \"HPmox\" (fields: HPmax, speed"},
        {"{\"objects\": [{\"name\": \"A\", \"children\": [{\"name\": \"B\", \"components\": [{\"type\": \"TestPilot\", "
         "\"fields\": {\"target\": \"A/Nope\"}}]}]}]}",
         "object \"A/B\": TestPilot.target: no object \"A/Nope\""},
        {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Nobody\"}]}]}",
         "s.json:1:52: object \"A\": no component class \"Nobody\""},
        {"{\"objects\": [{\"name\": \"A\", \"template\": \"Ghost\"}]}", "object \"(root)\": template: no template named \"Ghost\""},
        {"{\"objects\": [{\"name\": \"A\", \"colour\": 3}]}", "s.json:1:28: object \"(root)\": unknown entry \"colour\""},
        {"{\"objects\": [{\"tag\": \"Enemy\"}]}", "s.json:1:14: object \"(root)\": an object needs a \"name\""},
        {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestPilot\", \"fields\": {\"mode\": \"Dance\"}}]}]}",
         "TestPilot.mode: \"Dance\" is not one of Idle, Attack, Flee"},
        {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestPilot\", \"fields\": {\"pair\": [\"A\"]}}]}]}",
         "TestPilot.pair: expected an array of 2 values, found 1 values"},
        {"{\"objects\": [{\"name\": \"A\", \"transform\": {\"position\": [1, 2]}}]}",
         "object \"A\": transform.position: expected [x, y, z]"},
        {"{\"objects\": [{\"name\": \"A/B\"}]}", "name: \"A/B\" cannot hold '/'"},
        {"{\"objects\": [{\"name\": \"A\", \"active\": \"yes\"}]}", "object \"A\": active: expected true or false"},
        {"{\"objects\": [{\"name\": \"A\",}]}", "s.json:1:27: syntax error"},
        {"{\"objects\": [{\"name\": \"A\", \"name\": \"B\"}]}", "s.json:1:28: \"name\" is given twice"},
        {"{\"things\": []}", "object \"(file)\": unknown entry \"things\""},
        {"[]", "a scene file is an object"},
    };
    for (const BadCase& c : cases) {
        ContentLoader loader(fixtures + "good");
        // Stays empty if nothing is thrown, and then the search below finds nothing and the case
        // fails.
        std::string error;
        try {
            loader.buildSceneText(c.text, "s.json", world.scene());
        } catch (const ContentError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << "text: " << c.text << "\nerror: " << error;
        // The cases share one world, so remains of one would also spoil the count for the next.
        EXPECT_EQ(world.scene().objectCount(), 0u) << c.text;
        EXPECT_TRUE(world.scene().roots().empty());
    }
}

TEST_F(LoaderTest, ABadFileLeavesNothingBehind) {
    // Made in code before the load: cleaning up must remove what the failed build made and nothing
    // else.
    world.object("Kept");
    ContentLoader loader(fixtures + "good");
    ASSERT_TRUE(loader.loadTemplates(world.scene()).empty());
    // Many good objects and template copies first, then one bad reference at the end.
    std::string text = "{\"objects\": [";
    for (int i = 0; i < 20; ++i) text += "{\"template\": \"Jet\", \"name\": \"J" + std::to_string(i) + "\"},";
    // J3 and its Gun exist, so the path fails only at its last step, after twenty copies have been
    // described.
    text += "{\"name\": \"Last\", \"components\": [{\"type\": \"TestPilot\", \"fields\": {\"wingman\": \"J3/Gun/X\"}}]}]}";
    // Taken after the templates are loaded, so that the comparison covers the scene build alone.
    const size_t before = world.scene().objectCount();
    EXPECT_THROW(loader.buildSceneText(text, "s.json", world.scene()), ContentError);
    // Runs a frame before counting, so that leftovers which only wake or vanish with a step show
    // up as well.
    world.step();
    EXPECT_EQ(world.scene().objectCount(), before);
    EXPECT_EQ(world.scene().roots().size(), 1u);
    EXPECT_EQ(g_awakes, 0);
}

TEST_F(LoaderTest, ValidateReportsEachBadFileAndTemplateCycles) {
    ContentLoader loader(fixtures + "broken");
    auto templateErrors = loader.loadTemplates(world.scene());
    ASSERT_EQ(templateErrors.size(), 2u);
    EXPECT_NE(templateErrors[0].find("templates refer to each other: Loop1 -> Loop2 -> Loop1"), std::string::npos)
        << templateErrors[0];
    // One error although the folder also holds the sound scene Good: a bad file is reported
    // without dragging others along.
    auto sceneErrors = loader.validateScenes(world.scene());
    ASSERT_EQ(sceneErrors.size(), 1u);
    EXPECT_NE(sceneErrors[0].find("broken/scenes/Bad.json:3:80: object \"A\": TestPilot.HPmax"), std::string::npos)
        << sceneErrors[0];
    EXPECT_EQ(world.scene().objectCount(), 0u);

    // Uses the same world as the broken set, whose errors must not carry over into this check.
    ContentLoader good(fixtures + "good");
    EXPECT_TRUE(good.loadTemplates(world.scene()).empty());
    EXPECT_TRUE(good.validateScenes(world.scene()).empty());
}

TEST_F(LoaderTest, BrokenSceneLoadIsReportedAndBuildsNothing) {
    ContentLoader loader(fixtures + "broken");
    // Registering does not reject the bad scene; its error appears only when it is loaded.
    loader.registerScenes(world.engine().scenes());
    EXPECT_TRUE(world.engine().scenes().has("Good"));
    EXPECT_FALSE(world.engine().scenes().loadNow(world.scene(), "Bad"));
    EXPECT_TRUE(TestWorld::loggedError("Bad.json:3:80: object \"A\": TestPilot.HPmax: expected an integer"));
    EXPECT_EQ(world.scene().objectCount(), 0u);
    // The failed load must leave the scene usable for the next one.
    EXPECT_TRUE(world.engine().scenes().loadNow(world.scene(), "Good"));
    EXPECT_TRUE(world.scene().find("Fine"));
}

// A path into the template's own root that names no child once read "templates refer
// to each other: Shop -> Shop": the template's file was looked up again by its own name.
TEST_F(LoaderTest, AMissingChildPathInATemplateNamesThePath) {
    // The first path must fail and the second is the counterpart that resolves. Both rounds share
    // one world, and only the second is meant to leave a Shop template in it.
    for (const char* path : {"Shop/Missing", "Shop/Panel"}) {
        SCOPED_TRACE(path);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "templates");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader reads it. The text gives no name, and the target sits on
        // its second line, which the "Shop.json:2:" check relies on.
        std::ofstream(dir.path() / "templates" / "Shop.json")
            << "{\"children\": [{\"name\": \"Panel\"}],\n"
            << " \"components\": [{\"type\": \"TestPilot\", \"fields\": {\"target\": \"" << path << "\"}}]}\n";
        ContentLoader loader(dir.path().string());
        const auto errors = loader.loadTemplates(world.scene());
        if (std::string(path) == "Shop/Panel") {
            // The message is evaluated only on failure, so errors[0] is not touched when the list
            // is empty.
            EXPECT_TRUE(errors.empty()) << errors[0];
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].find("refer to each other"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("Shop.json:2:"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("Shop/Missing"), std::string::npos) << errors[0];
    }
}

TEST_F(LoaderTest, TemplateFileNameMustMatch) {
    ContentLoader loader(fixtures + "good");
    // "t.json" is just the label for errors; the name in the text is held against "Bomb". Neither
    // name may be left registered afterwards.
    EXPECT_THROW(loader.loadTemplateText("{\"name\": \"Other\"}", "t.json", "Bomb", world.scene()), ContentError);
    EXPECT_FALSE(world.scene().findTemplate("Bomb"));
    EXPECT_FALSE(world.scene().findTemplate("Other"));
    // Without a name in the text the template takes the expected one.
    loader.loadTemplateText("{\"components\": [{\"type\": \"TestPilot\"}]}", "t.json", "Bomb", world.scene());
    ASSERT_TRUE(world.scene().findTemplate("Bomb"));
    EXPECT_TRUE(world.scene().findTemplate("Bomb")->getComponent<TestPilot>());
}

}  // namespace

namespace {

// Every cut of a good file, and bytes flipped in it, must end in a clear error or a
// scene, never a crash.
TEST_F(LoaderTest, DamagedFilesNeverCrash) {
    ContentLoader loader(fixtures + "good");
    ASSERT_TRUE(loader.loadTemplates(world.scene()).empty());
    std::ifstream in(fixtures + "good/scenes/Arena.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Stops here if the fixture could not be read: an empty text would make the modulo by t.size()
    // below divide by zero.
    ASSERT_GT(text.size(), 100u);
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    int errors = 0;
    auto attempt = [&](const std::string& t) {
        try {
            loader.buildSceneText(t, "Arena.json", world.scene());
            // A damaged text may still be valid. What it built is cleared so that the next
            // attempt's count starts from zero.
            world.scene().unloadAll();
        } catch (const ContentError& e) {
            // Only ContentError is caught; another exception type would escape and fail the test.
            ++errors;
            // rfind from position 0 tests for a prefix: the message has to begin with the file's
            // label.
            EXPECT_EQ(std::string(e.what()).rfind("Arena.json", 0), 0u) << e.what();
            EXPECT_EQ(world.scene().objectCount(), 0u);
        }
    };
    // Cut lengths go up in steps of five, starting with the empty text.
    for (size_t cut = 0; cut < text.size(); cut += 5) attempt(text.substr(0, cut));
    // JSON's structural characters, plus a zero byte and a byte that is not valid UTF-8. As a
    // plain char array it has no terminator, so sizeof is the number of entries.
    const char noise[] = {'"', '{', '}', '[', ']', ',', ':', '0', 'x', '/', '\\', '\0', '\xff'};
    for (int i = 0; i < 300; ++i) {
        std::string t = text;
        for (int k = 0; k < 3; ++k) t[rng() % t.size()] = noise[rng() % sizeof(noise)];
        attempt(t);
    }
    // Guards against damage that does nothing: some changes land harmlessly inside a text, but
    // most of the point is lost if few are refused.
    EXPECT_GT(errors, 100);
}

// Content a run of this program passed before is built without the scratch build and the
// position pass: the same scene, and the digest that says so follows every file's bytes.
TEST_F(LoaderTest, KnownGoodContentBuildsTheSameSceneAndTheDigestFollowsTheFiles) {
    // One line per object, depth first, with path, tag and component count. Comparing the results
    // therefore also notices a changed order of siblings, but not field values.
    auto describe = [](Scene& s) {
        std::string out;
        // A lambda cannot name itself, so it is passed in as self; the recursion needs the return
        // type spelled out.
        auto walk = [&](auto& self, const SceneObject& o) -> void {
            out += o.path() + " " + o.tag() + " " + std::to_string(o.components().size()) + "\n";
            for (const auto& c : o.children()) self(self, *c);
        };
        for (const auto& r : s.roots()) walk(walk, *r);
        return out;
    };
    std::string checked, known;
    for (bool knownGood : {false, true}) {
        ContentLoader loader(fixtures + "good");
        // Set before any loading, so that it covers the templates as well as the scene.
        loader.setContentKnownGood(knownGood);
        ASSERT_TRUE(loader.loadTemplates(world.scene()).empty());
        loader.registerScenes(world.engine().scenes());
        ASSERT_TRUE(world.engine().scenes().loadNow(world.scene(), "Arena"));
        (knownGood ? known : checked) = describe(world.scene());
        world.scene().unloadAll();
    }
    // Two empty descriptions would be equal and prove nothing.
    EXPECT_FALSE(checked.empty());
    EXPECT_EQ(known, checked);

    TempDir dir;
    // Works on a copy because the test changes a file below.
    std::filesystem::copy(fixtures + "good", dir.path(), std::filesystem::copy_options::recursive);
    const std::string before = ContentLoader(dir.path().string()).contentDigest();
    EXPECT_EQ(ContentLoader(dir.path().string()).contentDigest(), before);
    // A trailing space leaves the JSON's meaning alone, so a changed digest shows that it follows
    // the bytes and not the parsed content.
    std::ofstream(dir.path() / "scenes" / "Arena.json", std::ios::app) << " ";
    EXPECT_NE(ContentLoader(dir.path().string()).contentDigest(), before);
}

}  // namespace
