/*
 * Pins down how a scene runs its components: the order of hooks within a frame, when objects start
 * and die, how templates are copied, and how objects are found, messaged, parented and kept across
 * loads. Recorder components append to the shared g_trace, and drain hands over what was added
 * since the previous drain, so each expectation covers one stretch of events. Changes such as
 * adding or enabling a component call hooks at once, while destroying and loading wait for the end
 * of a frame, which a test reaches by calling step. Small component types with one trait each
 * isolate the rule under test.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Shared by all Recorders, so it also shows the order between components. It is global and
// outlives a test, which is why the fixture clears it.
std::vector<std::string> g_trace;

// Records every hook it gets, tagged with its label.
class Recorder : public Component {
public:
    std::string label = "r";
    void awake() override { g_trace.push_back(label + ".awake"); }
    void onEnable() override { g_trace.push_back(label + ".enable"); }
    void start() override { g_trace.push_back(label + ".start"); }
    void fixedUpdate() override { g_trace.push_back(label + ".fixed"); }
    void update() override { g_trace.push_back(label + ".update"); }
    void lateUpdate() override { g_trace.push_back(label + ".late"); }
    void onGui() override { g_trace.push_back(label + ".gui"); }
    void onDisable() override { g_trace.push_back(label + ".disable"); }
    void onDestroy() override { g_trace.push_back(label + ".destroy"); }
};

// Overrides update and no other hook, so it belongs in exactly one dispatch list; the counter
// shows how many frames reached it.
class UpdateOnly : public Component {
public:
    int updates = 0;
    void update() override { ++updates; }
};

class Plain : public Component {};

// A component pointing at objects and components of its own tree and outside it.
class Linker : public Component {
public:
    int value = 0;
    Ref<SceneObject> child;
    Ref<SceneObject> outside;
    Ref<UpdateOnly> childCounter;
    std::vector<Ref<SceneObject>> list;
};

// Covers a plain value, object references, a component reference and a list of references, the
// kinds of field the spawn test follows from template to copy.
void registerLinker() {
    ComponentRegistry::add<Linker>("Linker")
        .field("value", &Linker::value)
        .field("child", &Linker::child)
        .field("outside", &Linker::outside)
        .field("childCounter", &Linker::childCounter)
        .field("list", &Linker::list);
}

class SceneTest : public ::testing::Test {
protected:
    // Runs after the member w has been built, so anything recorded by then is dropped before the
    // test body starts.
    void SetUp() override { g_trace.clear(); }
    TestWorld w;
};

// Empties the trace as it reads it. A test that skips a drain finds the older events at the front
// of the next one.
std::vector<std::string> drain() {
    auto t = g_trace;
    g_trace.clear();
    return t;
}

using Trace = std::vector<std::string>;

TEST_F(SceneTest, AwakeAndEnableAtOnceStartBeforeFirstUpdate) {
    auto& o = w.object("a");
    auto& r = o.addComponent<Recorder>();
    EXPECT_EQ(drain(), (Trace{"r.awake", "r.enable"}));
    EXPECT_FALSE(r.started());
    w.step();
    EXPECT_EQ(drain(), (Trace{"r.start", "r.fixed", "r.update", "r.late", "r.gui"}));
    w.step();
    EXPECT_EQ(drain(), (Trace{"r.fixed", "r.update", "r.late", "r.gui"}));
}

TEST_F(SceneTest, InactiveObjectWakesOnlyWhenActivatedAndStartsOnce) {
    auto& parent = w.object("parent");
    parent.setActive(false);
    auto& child = w.object("child", &parent);
    child.addComponent<Recorder>();
    // Three frames pass without a single hook, awake included, since the parent is inactive. The
    // child's own flag stays true, which is why activeSelf and activeInHierarchy differ.
    w.step(3);
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());

    parent.setActive(true);
    EXPECT_EQ(drain(), (Trace{"r.awake", "r.enable"}));
    w.step();
    // Looks at the first entry alone, but drain still removes the rest of that frame, so the next
    // check sees just the disable.
    EXPECT_EQ(drain().front(), "r.start");

    parent.setActive(false);
    EXPECT_EQ(drain(), (Trace{"r.disable"}));
    w.step(2);
    EXPECT_TRUE(drain().empty());
    parent.setActive(true);
    w.step();
    EXPECT_EQ(drain(), (Trace{"r.enable", "r.fixed", "r.update", "r.late", "r.gui"}));  // no second awake or start
}

TEST_F(SceneTest, DisabledComponentWakesButStartsWhenFirstEnabled) {
    auto& o = w.object("a");
    auto r = std::make_unique<Recorder>();
    // Has to be set before the component is attached, because attaching it to an active object
    // calls enable at once.
    r->setEnabled(false);
    // Ownership moves to the object on the next line; this pointer is how the test reaches the
    // component afterwards.
    Recorder* raw = r.get();
    o.addComponent(std::move(r), componentTypeOf<Recorder>());
    w.step(2);
    EXPECT_EQ(drain(), (Trace{"r.awake"}));
    raw->setEnabled(true);
    w.step();
    EXPECT_EQ(drain(), (Trace{"r.enable", "r.start", "r.fixed", "r.update", "r.late", "r.gui"}));
}

// Spawns a Recorder during its own update: the newcomer must start before it
// gets any update, and only on the next frame.
class Spawner : public Component {
public:
    bool done = false;
    void update() override {
        // Limits the spawn to one; otherwise each later frame would add another Recorder and spoil
        // the second trace.
        if (done) return;
        done = true;
        auto r = std::make_unique<Recorder>();
        // Set before attaching, since awake runs inside addComponent and would otherwise be
        // recorded as "r.awake".
        r->label = "new";
        object().addComponent(std::move(r), componentTypeOf<Recorder>());
    }
};

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsNextFrameBeforeItsUpdate) {
    w.object("a").addComponent<Spawner>();
    w.step();
    // Not even the late and gui hooks of the current frame reach the newcomer, although they come
    // after the update that created it.
    EXPECT_EQ(drain(), (Trace{"new.awake", "new.enable"}));
    w.step();
    EXPECT_EQ(drain(), (Trace{"new.start", "new.fixed", "new.update", "new.late", "new.gui"}));
}

TEST_F(SceneTest, DispatchListsHoldOnlyComponentsWithTheHook) {
    for (int i = 0; i < 10; ++i) w.object("p").addComponent<Plain>();
    for (int i = 0; i < 3; ++i) w.object("u").addComponent<UpdateOnly>();
    w.step();
    // Of the 13 components only the three that override update are listed; the ten Plain ones cost
    // a frame nothing here.
    EXPECT_EQ(w.scene().dispatchListSize(DispatchHook::Update), 3u);
    EXPECT_EQ(w.scene().dispatchListSize(DispatchHook::FixedUpdate), 0u);
    EXPECT_EQ(hookMaskOf<Plain>(), 0u);
    EXPECT_EQ(hookMaskOf<UpdateOnly>(), static_cast<uint32_t>(kHookUpdate));
}

TEST_F(SceneTest, DestroyTakesEffectAtEndOfFrameAndRefsGoNull) {
    auto& o = w.object("doomed");
    o.setTag("Enemy");
    auto& child = w.object("child", &o);
    auto& r = child.addComponent<Recorder>();
    // One reference each to the object, its child and the child's component, to show that
    // destroying the root takes the whole tree along.
    Ref<SceneObject> ref(&o);
    Ref<SceneObject> childRef(&child);
    Ref<Recorder> compRef(&r);
    w.step();
    // Removes awake, enable, start and the first frame, leaving the trace to the final frame
    // alone.
    drain();

    w.scene().destroy(&o);
    EXPECT_TRUE(ref);  // still there for the rest of the frame
    EXPECT_TRUE(o.destroying());
    w.step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_TRUE(ref.expired());
    EXPECT_EQ(w.scene().countWithTag("Enemy"), 0u);
    Trace t = drain();
    // The last frame runs in full, then disable and destroy, each once.
    EXPECT_EQ(t, (Trace{"r.fixed", "r.update", "r.late", "r.gui", "r.disable", "r.destroy"}));

    // A new object may reuse the slot; the old reference must not see it.
    auto& fresh = w.object("fresh");
    // The old reference must stay null even when the new object has the same address as the old
    // one, so comparing addresses would not be enough.
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<SceneObject>(&fresh));
    w.scene().destroy(&o == &fresh ? nullptr : &fresh);
}

TEST_F(SceneTest, DelayedDestroyCountsScaledTime) {
    auto& o = w.object("later");
    Ref<SceneObject> ref(&o);
    w.scene().destroy(&o, 1.0f);
    // 49 frames of 0.02 s make 0.98 s. The 200 frames at scale zero add nothing, and one more
    // normal frame reaches the full second.
    w.step(49);
    EXPECT_TRUE(ref);
    Time::setTimeScale(0);
    w.step(200);
    EXPECT_TRUE(ref);
    Time::setTimeScale(1);
    w.step(1);
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, DestroyingAComponentLeavesTheObject) {
    auto& o = w.object("a");
    auto& u = o.addComponent<UpdateOnly>();
    Ref<UpdateOnly> ref(&u);
    w.step();
    w.scene().destroy(&u);
    w.step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o.components().empty());
    // The component must leave the dispatch list along with the object, or the next frame would
    // call update on something already destroyed.
    EXPECT_EQ(w.scene().dispatchListSize(DispatchHook::Update), 0u);
}

TEST_F(SceneTest, SpawnCopiesTheTreeAndRemapsInnerReferences) {
    registerLinker();
    auto& outside = w.object("outside");
    // A template lives in the scene but takes no part in it: its components get no updates and its
    // tag is not counted.
    auto& tpl = w.scene().createTemplate("Jet");
    tpl.setTag("Enemy");
    auto& tplChild = w.scene().createObject("Gun", &tpl);
    tplChild.transform().setLocalPosition({0, 0, 2});
    auto& counter = tplChild.addComponent<UpdateOnly>();
    auto& link = tpl.addComponent<Linker>();
    link.value = 7;
    link.child = &tplChild;
    link.outside = &outside;
    link.childCounter = &counter;
    // Mixes an inner and an outer target in one list, so each element must be judged by itself
    // when the tree is copied.
    link.list = {Ref<SceneObject>(&tplChild), Ref<SceneObject>(&outside)};

    w.step();
    EXPECT_EQ(counter.updates, 0);  // templates never run
    EXPECT_EQ(w.scene().countWithTag("Enemy"), 0u);

    SceneObject* a = w.scene().spawn(tpl, {10, 0, 0}, math::euler(0, 90, 0));
    // A second copy shows that inner references lead to the copy's own child and not to the first
    // copy's or the template's.
    SceneObject* b = w.scene().spawn(tpl, {-10, 0, 0}, math::kIdentity);
    ASSERT_TRUE(a && b);
    auto* la = a->getComponent<Linker>();
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->value, 7);
    // A reference into the template's tree is redirected to the matching object of the copy, and
    // the same goes for the component reference below. References leading out of the tree keep
    // their target.
    EXPECT_EQ(la->child.get(), a->find("Gun"));
    EXPECT_EQ(la->childCounter.get(), a->find("Gun")->getComponent<UpdateOnly>());
    EXPECT_EQ(la->outside.get(), &outside);
    EXPECT_EQ(la->list[0].get(), a->find("Gun"));
    EXPECT_EQ(la->list[1].get(), &outside);
    EXPECT_NE(b->getComponent<Linker>()->child.get(), la->child.get());
    EXPECT_EQ(link.child.get(), &tplChild);  // the template is untouched

    // The root takes the given world pose; the child keeps its local offset.
    EXPECT_TRUE(math::approxEqual(a->find("Gun")->transform().position(), Vec3(12, 0, 0)));
    // Holds the two copies in the order they were spawned; the template carries the same tag but
    // stays out.
    EXPECT_EQ(w.scene().findObjectsWithTag("Enemy"), (std::vector<SceneObject*>{a, b}));
    w.step();
    EXPECT_EQ(la->childCounter->updates, 1);
}

TEST_F(SceneTest, TagIndexHoldsLiveObjectsInCreationOrder) {
    std::vector<SceneObject*> made;
    for (int i = 0; i < 5; ++i) {
        auto& o = w.object("e" + std::to_string(i));
        o.setTag("Enemy");
        made.push_back(&o);
    }
    w.object("other").setTag("Player");
    EXPECT_EQ(w.scene().findObjectsWithTag("Enemy"), made);
    made[1]->setActive(false);
    made[3]->setTag("Targets");
    // Index 1 is missing because it is inactive, index 3 because its tag changed.
    EXPECT_EQ(w.scene().findObjectsWithTag("Enemy"), (std::vector<SceneObject*>{made[0], made[2], made[4]}));
    made[1]->setActive(true);  // back in its creation place, not at the end
    EXPECT_EQ(w.scene().findObjectsWithTag("Enemy"), (std::vector<SceneObject*>{made[0], made[1], made[2], made[4]}));
    EXPECT_EQ(w.scene().findWithTag("Player")->name(), "other");
    EXPECT_EQ(w.scene().findWithTag("Nothing"), nullptr);
}

TEST_F(SceneTest, LookupsFollowHierarchyOrderAndSkipInactive) {
    auto& root = w.object("root");
    auto& a = w.object("a", &root);
    auto& b = w.object("b", &root);
    auto& ua = a.addComponent<UpdateOnly>();
    auto& ub = b.addComponent<UpdateOnly>();
    // Both children match, so the answer depends on order: a was created under root before b.
    EXPECT_EQ(root.getComponentInChildren<UpdateOnly>(), &ua);
    a.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<UpdateOnly>(), &ub);
    // The true argument lets inactive objects take part, which brings a back as the first match.
    EXPECT_EQ(root.getComponentInChildren<UpdateOnly>(true), &ua);
    EXPECT_EQ(root.getComponentsInChildren<UpdateOnly>().size(), 1u);
    EXPECT_EQ(root.getComponentsInChildren<UpdateOnly>(true).size(), 2u);
    EXPECT_EQ(w.scene().findObjectOfType<UpdateOnly>(), &ub);
    EXPECT_EQ(w.scene().find("root/b"), &b);
    EXPECT_EQ(w.scene().find("a"), nullptr);
    EXPECT_EQ(w.scene().findIncludingInactive("root/a"), &a);
    // The search upwards begins at the component's own object, so it finds itself before any
    // parent.
    EXPECT_EQ(ub.getComponentInParent<UpdateOnly>(), &ub);
}

// Lookups by base class, by sibling and by an interface that sits at a non-zero
// offset inside the object: each answer must stay what dynamic_cast gives, however
// often and in whatever order the classes are asked about.
class Shape : public Component {
public:
    int sides = 0;
};
class Square : public Shape {};
class Circle : public Shape {};
// Not a Component, yet it can be asked for by type. The virtual destructor makes it polymorphic,
// which dynamic_cast needs to cast from it.
struct Clickable {
    virtual ~Clickable() = default;
    int clicks = 0;
};
// Clickable is the second base, so a Knob's Clickable part has another address than the Knob
// itself, and a lookup has to adjust the pointer.
class Knob : public Circle, public Clickable {};

TEST_F(SceneTest, LookupsByBaseSiblingAndInterfaceGiveTheSameObjectEveryTime) {
    auto& sq = w.object("sq");
    auto& kn = w.object("kn");
    auto& square = sq.addComponent<Square>();
    auto& knob = kn.addComponent<Knob>();
    Clickable* knobClick = &knob;
    // If both addresses were equal, the Clickable checks below would pass even without the
    // adjustment and prove nothing.
    ASSERT_NE(static_cast<void*>(knobClick), static_cast<void*>(&knob));  // the adjusted case
    // Later rounds ask the same questions again, so an answer remembered from the first round,
    // including a null one, has to agree with it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(sq.getComponent<Shape>(), &square);
        EXPECT_EQ(sq.getComponent<Square>(), &square);
        EXPECT_EQ(sq.getComponent<Circle>(), nullptr);
        EXPECT_EQ(sq.getComponent<Clickable>(), nullptr);
        EXPECT_EQ(kn.getComponent<Shape>(), &knob);
        EXPECT_EQ(kn.getComponent<Square>(), nullptr);
        EXPECT_EQ(kn.getComponent<Circle>(), &knob);
        EXPECT_EQ(kn.getComponent<Clickable>(), knobClick);
        EXPECT_EQ(kn.getComponent<Component>(), &knob);
    }
    // A second object of a class already asked about, behind a component that is not a match.
    auto& mixed = w.object("mixed");
    mixed.addComponent<Square>();
    auto& second = mixed.addComponent<Knob>();
    // The Square in front must be passed over, and the pointer adjustment must hold for this
    // second Knob as it did for the first.
    EXPECT_EQ(mixed.getComponent<Clickable>(), static_cast<Clickable*>(&second));
    // Both components are Shapes through their bases, but only the Knob is a Circle.
    EXPECT_EQ(mixed.getComponents<Shape>().size(), 2u);
    EXPECT_EQ(mixed.getComponents<Circle>(), (std::vector<Circle*>{&second}));
}

struct Hit {
    int damage;
};

class Receiver : public Component {
public:
    int total = 0;
    int deaths = 0;
    void ApplyDamage(const Hit& h) { total += h.damage; }
    void OnDead() { ++deaths; }
};

TEST_F(SceneTest, MessagesReachEveryReceiverOfTheObject) {
    ComponentRegistry::add<Receiver>("Receiver")
        .receive<const Hit&>("ApplyDamage", &Receiver::ApplyDamage)
        .receive("OnDead", &Receiver::OnDead);
    auto& o = w.object("jet");
    auto& r1 = o.addComponent<Receiver>();
    o.addComponent<Plain>();
    auto& r2 = o.addComponent<Receiver>();
    // The result counts the components that have a receiver by this name; the Plain between them
    // has none and does not stop the message.
    EXPECT_EQ(o.sendMessage("ApplyDamage", Hit{30}), 2);
    EXPECT_EQ(r1.total, 30);
    EXPECT_EQ(r2.total, 30);
    EXPECT_EQ(o.sendMessage("OnDead"), 2);
    EXPECT_EQ(r1.deaths, 1);
    EXPECT_EQ(o.sendMessage("NobodyListens", 5), 0);
    // The count is still 2, since both components have the receiver, but neither method runs with
    // a value of the wrong type: the totals stay at 30 and an error is logged.
    EXPECT_EQ(o.sendMessage("ApplyDamage", std::string("oops")), 2);
    EXPECT_EQ(r1.total, 30);
    EXPECT_TRUE(TestWorld::loggedError("wrong kind of value"));
}

TEST_F(SceneTest, SceneLoadKeepsPersistentObjectsAndDestroysTheRest) {
    int builds = 0;
    w.engine().scenes().add("A", [&](Scene& s) {
        ++builds;
        s.createObject("fromA").addComponent<Recorder>().label = "a";
        return true;
    });
    w.engine().scenes().add("B", [&](Scene& s) {
        s.createObject("fromB");
        return true;
    });
    // Unlike SceneManager::load below, this builds the scene right away, so fromA can be looked up
    // without a step.
    ASSERT_TRUE(w.engine().scenes().loadNow(w.scene(), "A"));
    auto& keeper = w.object("keeper");
    auto& kid = w.object("kid", &keeper);
    // Set on the root alone; kid survives the load because it sits below keeper.
    keeper.keepAcrossLoads();
    Ref<SceneObject> fromA(w.scene().find("fromA"));
    w.step();
    // Clears the hooks from building and first running A, so the later trace covers only the frame
    // in which the scenes change.
    drain();

    EXPECT_TRUE(SceneManager::load("B"));
    EXPECT_TRUE(fromA);  // not before the end of the frame
    w.step();
    EXPECT_FALSE(fromA);
    EXPECT_NE(w.scene().find("keeper"), nullptr);
    EXPECT_EQ(w.scene().find("keeper/kid"), &kid);
    EXPECT_NE(w.scene().find("fromB"), nullptr);
    EXPECT_EQ(w.engine().scenes().activeScene(), "B");
    Trace t = drain();
    // Searches for the entry instead of comparing the whole trace, which also holds the hooks of
    // the last frame.
    EXPECT_NE(std::find(t.begin(), t.end(), "a.destroy"), t.end());

    // An unknown name is refused at the call itself, with false and an error.
    EXPECT_FALSE(SceneManager::load("Nowhere"));
    EXPECT_TRUE(TestWorld::loggedError("No scene named \"Nowhere\""));
    // A was built once; neither loading B nor the refused load ran its builder again.
    EXPECT_EQ(builds, 1);
}

TEST_F(SceneTest, ParentingKeepsWorldPoseAndTransformsRoundTrip) {
    auto& p = w.object("p");
    p.transform().setPosition({10, 0, 0});
    p.transform().setRotation(math::euler(0, 90, 0));
    p.transform().setLocalScale({2, 2, 2});
    auto& c = w.object("c");
    c.transform().setPosition({10, 0, 4});
    // The world pose stays, so the local values are worked out anew against the parent: a world
    // scale of 1 under a parent scaled by 2 becomes 0.5.
    c.setParent(&p);
    EXPECT_TRUE(math::approxEqual(c.transform().position(), Vec3(10, 0, 4)));
    // (10,0,4) is 4 ahead of p in world z = p's left; with scale 2 that is local (-2, 0, 0).
    EXPECT_NEAR(c.transform().localPosition().x, -2.0f, 1e-5f);
    EXPECT_NEAR(c.transform().localScale().x, 0.5f, 1e-6f);
    Vec3 pt(1, 2, 3);
    // On the way out (1, 2, 3) is scaled to (2, 4, 6), turned to (6, 4, -2) and moved to (16, 4,
    // -2); the inverse must undo these steps in reverse order.
    Vec3 back = p.transform().inverseTransformPoint(p.transform().transformPoint(pt));
    EXPECT_NEAR(back.x, 1, 1e-4f);
    EXPECT_NEAR(back.y, 2, 1e-4f);
    EXPECT_NEAR(back.z, 3, 1e-4f);
    // A direction is only rotated: neither the position nor the scale of 2 shows in the result,
    // which keeps length 1.
    EXPECT_TRUE(math::approxEqual(p.transform().transformDirection(math::kForward), Vec3(1, 0, 0)));

    // Rotating about the object's own axes: pitch after a yaw of 90 pitches about world -z... as the nose sees it.
    auto& j = w.object("jet");
    j.transform().setRotation(math::euler(0, 90, 0));
    // The nose points along +x here. Pitching about the jet's own side axis swings it down to -y,
    // while a turn about world x would leave it where it is.
    j.transform().rotate(Vec3(90, 0, 0), Space::Self);
    EXPECT_TRUE(math::approxEqual(j.transform().forward(), Vec3(0, -1, 0)));
    j.transform().lookAt({0, 0, 10});
    EXPECT_TRUE(math::approxEqual(j.transform().forward(), Vec3(0, 0, 1)));

    auto& q = w.object("q", &c);
    // q is below c and c is below p, so accepting this would close a loop. The call changes
    // nothing, and p stays without a parent.
    p.setParent(&q);  // a cycle: refused
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_TRUE(TestWorld::loggedError("own descendant"));
}

}  // namespace
