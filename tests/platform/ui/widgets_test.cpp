#include "platform/core/registry.h"
#include "platform/core/screen.h"
#include "platform/gui/draw_list.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "platform/ui/imgui_test_frame.h"
#include "support/test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// An operation target for wired buttons and sliders.
class Receiver : public Component {
public:
    std::vector<int> ints;
    std::vector<float> floats;
    int plain = 0;
    void Take(int v) { ints.push_back(v); }
    void TakeFloat(float v) { floats.push_back(v); }
    void Poke() { ++plain; }
    SceneObject* got = nullptr;
    void TakeObject(SceneObject* o) { got = o; }
};

class Dragged : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    int begins = 0, drags = 0, ends = 0;
    Vec2 last{0, 0};
    void OnBeginDrag(const PointerEventData&) override { ++begins; }
    void OnDrag(const PointerEventData& e) override {
        ++drags;
        last = e.position;
        transform().setPosition({e.position.x, e.position.y, 0});  // as the layout editor does
    }
    void OnEndDrag(const PointerEventData&) override { ++ends; }
};

struct PathContext : FieldContext {
    SceneObject* findObject(std::string_view path) override { return Scene::current().find(path); }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::setSize(1280, 720);
        Screen::setDpiScale(1);
        registerUiComponents();
        ComponentRegistry::add<Receiver>("Receiver")
            .op("Take", &Receiver::Take)
            .op("TakeFloat", &Receiver::TakeFloat)
            .op("Poke", &Receiver::Poke)
            .op("TakeObject", &Receiver::TakeObject);
        ComponentRegistry::add<Dragged>("Dragged");
        Ui::releaseAllPointers();
        Input::reset();
        canvasObj = &world.object("Canvas");
        canvas = &canvasObj->addComponent<Canvas>();
    }
    void TearDown() override { Screen::setSize(1280, 720); }

    // A widget of `size` reference pixels with its pivot at `pos` (from the bottom-left).
    Image& image(const std::string& name, Vec2 pos, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& o = world.object(name, parent ? parent : canvasObj);
        auto& r = o.addComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.sizeDelta = size;
        r.anchoredPosition = pos;
        auto& img = o.addComponent<Image>();
        Ui::layoutAll();
        return img;
    }
    UiCall call(const Json& j) {
        UiCall c;
        PathContext ctx;
        FieldCodec<UiCall>::read(j, c, ctx);
        return c;
    }

    TestWorld world;
    SceneObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UiTest, CanvasScalesByTheSmallerRatio) {
    struct Case {
        int w, h;
        float scale;
    } cases[] = {{1280, 720, 1}, {2560, 1440, 2}, {1280, 1440, 1}, {640, 720, 0.5f}, {1920, 720, 1}};
    for (auto c : cases) {
        Screen::setSize(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        SceneObject& o = world.object("TopRight", canvasObj);
        auto& r = o.addComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {1, 1};
        r.sizeDelta = {100, 40};
        r.anchoredPosition = {-60, -30};
        Ui::layoutAll();
        EXPECT_FLOAT_EQ(canvas->scale(), c.scale);
        Vec3 p = o.transform().position();
        EXPECT_NEAR(p.x, c.w - 60 * c.scale, 1e-3);
        EXPECT_NEAR(p.y, c.h - 30 * c.scale, 1e-3);
        UiRect s = r.screenRect();
        EXPECT_NEAR(s.width, 100 * c.scale, 1e-3);
        EXPECT_NEAR(s.height, 40 * c.scale, 1e-3);
        world.scene().destroy(&o);
        world.step();
    }
}

TEST_F(UiTest, StretchedAnchorsFollowTheParentRect) {
    SceneObject& o = world.object("Bar", canvasObj);
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.pivot = {0, 0};
    r.sizeDelta = {-20, 30};  // 10 px margins
    r.anchoredPosition = {10, 5};
    Screen::setSize(2560, 1440);
    Ui::layoutAll();
    UiRect s = r.screenRect();
    EXPECT_NEAR(s.x, 20, 1e-3);
    EXPECT_NEAR(s.y, 10, 1e-3);
    EXPECT_NEAR(s.width, 2560 - 40, 1e-3);
    EXPECT_NEAR(s.height, 60, 1e-3);
}

// The canvas lays its tree out top-down in one pass; a widget laying itself out
// alone (awake, a slider moving its handle) looks up its parents instead. Both
// must put every widget in the same place, through pivots, stretched parents and
// a plain object between two widgets.
TEST_F(UiTest, NestedWidgetsSitInTheirParentsRectangleWhicheverWayTheyAreLaidOut) {
    Screen::setSize(2560, 1440);  // scale 2
    SceneObject& panelObj = world.object("Panel", canvasObj);
    auto& panel = panelObj.addComponent<RectTransform>();
    panel.anchorMin = {0.5f, 0};
    panel.anchorMax = {1, 1};  // the right half, full height: 640 x 720 reference
    panel.pivot = {1, 1};
    panel.sizeDelta = {-40, -20};  // 600 x 700
    SceneObject& inner = world.object("Inner", &panelObj);
    auto& innerRect = inner.addComponent<RectTransform>();
    innerRect.anchorMin = innerRect.anchorMax = {0, 0};  // the panel's bottom-left corner
    innerRect.sizeDelta = {50, 50};
    innerRect.anchoredPosition = {25, 25};
    SceneObject& plain = world.object("Plain", &panelObj);  // no rectangle: the screen is its parent's size
    SceneObject& leaf = world.object("Leaf", &plain);
    auto& leafRect = leaf.addComponent<RectTransform>();
    leafRect.anchorMin = leafRect.anchorMax = {1, 1};
    leafRect.sizeDelta = {10, 10};
    Ui::layoutAll();

    UiRect p = panel.screenRect();
    EXPECT_NEAR(p.x, 2560 - 600 * 2, 1e-2);  // the pivot holds the top-right corner; the margins go left and down
    EXPECT_NEAR(p.y, 1440 - 700 * 2, 1e-2);
    EXPECT_NEAR(p.width, 1200, 1e-2);
    EXPECT_NEAR(p.height, 1400, 1e-2);
    UiRect in = innerRect.screenRect();
    EXPECT_NEAR(in.x, p.x, 1e-2);
    EXPECT_NEAR(in.y, p.y, 1e-2);
    EXPECT_NEAR(in.width, 100, 1e-2);

    const Vec3 before[] = {panelObj.transform().position(), inner.transform().position(),
                           leaf.transform().position()};
    panel.layout();
    innerRect.layout();
    leafRect.layout();
    const Vec3 after[] = {panelObj.transform().position(), inner.transform().position(),
                          leaf.transform().position()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(after[i].x, before[i].x, 1e-3);
        EXPECT_NEAR(after[i].y, before[i].y, 1e-3);
    }
    EXPECT_EQ(innerRect.anchoredPosition, (Vec2{25, 25}));  // nothing read back as an outside move
    EXPECT_EQ(leafRect.anchoredPosition, (Vec2{0, 0}));
}

// A closed panel is not laid out; it opens where the screen of the moment puts it.
TEST_F(UiTest, APanelClosedDuringAResizeOpensInItsPlaceOnTheNewScreen) {
    SceneObject& panel = world.object("Panel", canvasObj);
    auto& pr = panel.addComponent<RectTransform>();
    pr.anchorMin = {0, 0};
    pr.anchorMax = {1, 1};
    pr.sizeDelta = {0, 0};
    SceneObject& o = world.object("TopRight", &panel);
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {1, 1};
    r.sizeDelta = {100, 40};
    r.anchoredPosition = {-60, -30};
    Ui::layoutAll();
    panel.setActive(false);
    Screen::setSize(2560, 1440);
    Ui::layoutAll();
    panel.setActive(true);
    Ui::layoutAll();
    EXPECT_NEAR(o.transform().position().x, 2560 - 120, 1e-3);
    EXPECT_NEAR(o.transform().position().y, 1440 - 60, 1e-3);
    EXPECT_EQ(r.anchoredPosition, (Vec2{-60, -30}));
}

TEST_F(UiTest, MovingTheTransformMovesTheWidgetAndLayoutKeepsIt) {
    Screen::setSize(1080, 1920);  // portrait phone: scale 0.84375
    Image& img = image("Fire", {100, 100}, {80, 80});
    img.transform().setPosition({540, 960, 0});
    Ui::layoutAll();
    Ui::layoutAll();
    Vec3 p = img.transform().position();
    EXPECT_NEAR(p.x, 540, 1e-3);
    EXPECT_NEAR(p.y, 960, 1e-3);
    EXPECT_NEAR(img.screenRect().center().x, 540, 1e-3);
    EXPECT_EQ(Ui::raycast({540, 960}), &img.object());
}

TEST_F(UiTest, TopMostActiveWidgetTakesThePointer) {
    Image& below = image("Below", {200, 200}, {100, 100});
    Image& above = image("Above", {220, 220}, {100, 100});
    Image& ghost = image("Ghost", {230, 230}, {100, 100});
    ghost.raycastTarget = false;
    EXPECT_EQ(Ui::raycast({225, 225}), &above.object());  // later in the hierarchy is on top
    EXPECT_EQ(Ui::raycast({160, 160}), &below.object());  // only the lower one there
    EXPECT_EQ(Ui::raycast({400, 400}), nullptr);
    above.object().setActive(false);
    EXPECT_EQ(Ui::raycast({225, 225}), &below.object());
    below.setEnabled(false);
    EXPECT_EQ(Ui::raycast({225, 225}), nullptr);

    // A canvas with a higher sorting order lies over the first.
    above.object().setActive(true);
    SceneObject& top = world.object("Overlay");
    top.addComponent<Canvas>().sortingOrder = 5;
    Image& cover = image("Cover", {200, 200}, {50, 50}, &top);
    EXPECT_EQ(Ui::raycast({225, 225}), &cover.object());
}

TEST_F(UiTest, RotatedWidgetIsHitInsideItsTurnedRectangle) {
    Image& img = image("Needle", {300, 300}, {200, 20});
    img.transform().setLocalEulerAngles({0, 0, 90});
    Ui::layoutAll();
    EXPECT_EQ(Ui::raycast({300, 380}), &img.object());  // along the turned long side
    EXPECT_EQ(Ui::raycast({380, 300}), nullptr);
}

TEST_F(UiTest, FillAmountShowsTheFilledShare) {
    Image& bar = image("Bar", {100, 100}, {200, 20});
    bar.type = ImageType::Filled;
    bar.fillMethod = FillMethod::Horizontal;
    auto xs = [&] {
        auto poly = bar.filledPolygon();
        float lo = 1e9f, hi = -1e9f;
        for (auto p : poly.points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        return std::pair{poly.points.empty() ? 0.0f : lo, poly.points.empty() ? 0.0f : hi};
    };
    struct Case {
        float fill;
        int origin;
        float lo, hi;
    } cases[] = {{0.25f, 0, 0, 50}, {0.25f, 1, 150, 200}, {1.6f, 0, 0, 200}, {12.8f, 0, 0, 200}, {1, 0, 0, 200}};
    for (auto c : cases) {
        SCOPED_TRACE(c.fill);
        bar.fillAmount = c.fill;
        bar.fillOrigin = c.origin;
        auto [lo, hi] = xs();
        EXPECT_NEAR(lo, c.lo, 1e-3);
        EXPECT_NEAR(hi, c.hi, 1e-3);
    }
    bar.fillAmount = -0.5f;
    EXPECT_TRUE(bar.filledPolygon().points.empty());
    EXPECT_FLOAT_EQ(bar.fillAmount, -0.5f);  // stored as given, shown clamped
    EXPECT_FLOAT_EQ(bar.shownFill(), 0);

    // Radial fills go by angle; at multiples of 45 degrees that is also the share of the area.
    bar.fillMethod = FillMethod::Radial360;
    bar.object().getComponent<RectTransform>()->sizeDelta = {100, 100};
    Ui::layoutAll();
    for (float f : {0.125f, 0.25f, 0.5f, 0.75f}) {
        bar.fillAmount = f;
        auto poly = bar.filledPolygon();
        float area = 0;
        for (size_t i = 1; i + 1 < poly.points.size(); ++i) {
            Vec2 a = poly.points[i] - poly.points[0], b = poly.points[i + 1] - poly.points[0];
            area += std::fabs(a.x * b.y - a.y * b.x) * 0.5f;
        }
        EXPECT_NEAR(area, 100 * 100 * f, 1.0f) << f;
    }
}

TEST_F(UiTest, ButtonCallsTheWiredOperationByNameAtClickTime) {
    Image& img = image("Pause", {640, 360}, {100, 50});
    auto& button = img.object().addComponent<Button>();
    button.onClick.push_back(call({{"target", "Manager"}, {"component", "Receiver"}, {"operation", "Take"}, {"argument", 7}}));
    button.onClick.push_back(call({{"target", "Manager"}, {"component", "Receiver"}, {"operation", "Poke"}}));
    // The target is made after the wiring: it is looked up when clicked.
    auto& rx = world.object("Manager").addComponent<Receiver>();

    Ui::pointerDown(0, {640, 360});
    Ui::pointerUp(0, {645, 362});
    ASSERT_EQ(rx.ints.size(), 1u);
    EXPECT_EQ(rx.ints[0], 7);
    EXPECT_EQ(rx.plain, 1);

    // Released elsewhere: no click.
    Ui::pointerDown(0, {640, 360});
    Ui::pointerUp(0, {100, 100});
    EXPECT_EQ(rx.plain, 1);

    button.interactable = false;
    EXPECT_FALSE(Ui::click("Canvas/Pause") && rx.plain != 1);
    EXPECT_EQ(rx.plain, 1);

    button.interactable = true;
    EXPECT_TRUE(Ui::click("Canvas/Pause"));
    EXPECT_EQ(rx.plain, 2);

    // An object argument names a scene object by path.
    SceneObject& panel = world.object("SettingsPanel");
    button.onClick = {call({{"target", "Manager"}, {"component", "Receiver"}, {"operation", "TakeObject"},
                            {"argument", {{"object", "SettingsPanel"}}}})};
    button.click();
    EXPECT_EQ(rx.got, &panel);
    EXPECT_EQ(FieldCodec<UiCall>::write(button.onClick[0])["argument"]["object"], "SettingsPanel");
    EXPECT_THROW(call({{"target", "Manager"}, {"component", "Receiver"}, {"operation", "TakeObject"},
                       {"argument", {{"object", "Nowhere"}}}}),
                 FieldError);
}

TEST_F(UiTest, BadWiringIsReportedNotCrashed) {
    EXPECT_THROW(call({{"target", "X"}, {"component", "NoSuchClass"}, {"operation", "Take"}}), FieldError);
    EXPECT_THROW(call({{"target", "X"}, {"component", "Receiver"}, {"operation", "Nope"}}), FieldError);
    EXPECT_THROW(call({{"component", "Receiver"}, {"operation", "Take"}}), FieldError);
    EXPECT_THROW(call({{"target", "X"}, {"component", "Receiver"}, {"operation", "Take"}, {"extra", 1}}), FieldError);
    EXPECT_THROW(call(Json::array()), FieldError);

    Image& img = image("B", {100, 100}, {50, 50});
    auto& button = img.object().addComponent<Button>();
    button.onClick.push_back(call({{"target", "Missing"}, {"component", "Receiver"}, {"operation", "Poke"}}));
    button.onClick.push_back(call({{"target", "M"}, {"component", "Receiver"}, {"operation", "Take"}, {"argument", "text"}}));
    button.onClick.push_back(call({{"target", "M"}, {"component", "Receiver"}, {"operation", "Poke"}}));
    auto& rx = world.object("M").addComponent<Receiver>();
    button.click();
    EXPECT_TRUE(TestWorld::loggedError("\"Missing\" not found"));
    EXPECT_TRUE(rx.ints.empty());  // the argument did not fit
    EXPECT_EQ(rx.plain, 1);        // the others still ran
}

TEST_F(UiTest, SliderClampsAndReportsChanges) {
    Image& track = image("Sens", {640, 100}, {200, 20});
    auto& slider = track.object().addComponent<Slider>();
    slider.minValue = 0;
    slider.maxValue = 2;
    slider.onValueChanged.push_back(
        call({{"target", "Player"}, {"component", "Receiver"}, {"operation", "TakeFloat"}, {"passValue", true}}));
    auto& rx = world.object("Player").addComponent<Receiver>();
    std::vector<float> heard;
    slider.listeners.push_back([&](float v) { heard.push_back(v); });

    slider.setValue(5);      // out of range: clamped, and the change is reported
    slider.setValue(2);      // no change: no report
    slider.setValue(-3);
    slider.setValue(0.5f);
    EXPECT_EQ(rx.floats, (std::vector<float>{2, 0, 0.5f}));
    EXPECT_EQ(heard, rx.floats);

    slider.wholeNumbers = true;
    slider.setValue(1.4f);
    EXPECT_FLOAT_EQ(slider.value(), 1);

    // Pressing the track sets the value from the pointer's place along it.
    slider.wholeNumbers = false;
    Ui::pointerDown(0, {640 + 50, 100});  // three quarters along
    EXPECT_NEAR(slider.value(), 1.5f, 1e-4);
    Ui::pointerMove(0, {540, 100});       // drag to the left end
    EXPECT_NEAR(slider.value(), 0, 1e-4);
    Ui::pointerUp(0, {540, 100});
}

TEST_F(UiTest, DragEventsGoToTheHandlerAndDoNotClick) {
    Image& img = image("Fire", {200, 200}, {80, 80});
    auto& d = img.object().addComponent<Dragged>();
    auto& b = img.object().addComponent<Button>();

    Ui::pointerDown(0, {200, 200});
    Ui::pointerMove(0, {202, 201});  // under the threshold
    EXPECT_EQ(d.begins, 0);
    Ui::pointerMove(0, {260, 230});
    Ui::pointerMove(0, {300, 240});
    Ui::pointerUp(0, {300, 240});
    EXPECT_EQ(d.begins, 1);
    EXPECT_EQ(d.drags, 2);
    EXPECT_EQ(d.ends, 1);
    EXPECT_EQ(d.last, (Vec2{300, 240}));
    EXPECT_EQ(b.clickCount(), 0);

    // A drag handler on a parent gets the drags of the image inside it.
    SceneObject& panel = world.object("Panel", canvasObj);
    panel.addComponent<RectTransform>();
    auto& pd = panel.addComponent<Dragged>();
    Vec2 inner = image("Inner", {60, 60}, {50, 50}, &panel).screenRect().center();
    Ui::pointerDown(3, inner);
    Ui::pointerMove(3, inner + Vec2{40, 0});
    Ui::pointerUp(3, inner + Vec2{40, 0});
    EXPECT_EQ(pd.drags, 1);

    // Scripted: a drag by object path to a screen point.
    EXPECT_TRUE(Ui::drag("Canvas/Fire", 540, 360));
    EXPECT_EQ(d.last, (Vec2{540, 360}));
    EXPECT_EQ(Input::mousePosition(), (Vec2{540, 360}));  // for handlers that read the pointer
    Vec3 p = img.transform().position();
    EXPECT_NEAR(p.x, 540, 1e-3);
    EXPECT_NEAR(p.y, 360, 1e-3);
    EXPECT_FALSE(Ui::drag("Canvas/Nothing", 1, 1));
    EXPECT_TRUE(TestWorld::loggedError("no such active object"));
}

TEST_F(UiTest, SdlMouseEventsClickThroughTheFrame) {
    InputSystem input(true);
    UiSystem ui;
    world.engine().addSubsystem(&input);
    world.engine().addSubsystem(&ui);
    Image& img = image("Play", {640, 360}, {200, 80});
    auto& button = img.object().addComponent<Button>();
    world.step();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 640;
    e.button.y = 720 - 360;  // window y runs down
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);  // down and up inside one frame still click
    world.step();
    EXPECT_EQ(button.clickCount(), 1);
    EXPECT_FALSE(Input::getButton("Fire1"));  // a press on the UI does not fire
    world.engine().removeSubsystem(&ui);
    world.engine().removeSubsystem(&input);
}

// Headless with nobody looking, the frame is laid out only when something asks
// where a widget is; the answer is as fresh as in a frame that is drawn.
TEST_F(UiTest, AnUnseenFrameIsLaidOutWhenAWidgetIsLookedFor) {
    UiSystem ui;
    Renderer renderer(nullptr);
    world.engine().addSubsystem(&ui);
    world.engine().addSubsystem(&renderer);
    Image& img = image("Play", {200, 200}, {100, 100});
    auto& button = img.object().addComponent<Button>();
    auto& rect = *img.object().getComponent<RectTransform>();
    world.step();
    rect.anchoredPosition = {600, 400};  // a field edit: a layout places it
    world.step();
    EXPECT_EQ(Ui::raycast({600, 400}), &img.object());
    EXPECT_EQ(Ui::raycast({200, 200}), nullptr);
    rect.anchoredPosition = {900, 500};
    world.step();
    EXPECT_NEAR(img.screenRect().center().x, 900, 1e-3);
    rect.anchoredPosition = {300, 600};
    world.step();
    EXPECT_TRUE(Ui::click(img.object().path()));
    EXPECT_EQ(button.clickCount(), 1);
    EXPECT_NEAR(Input::mousePosition().x, 300, 1e-3);  // the click went to where it is now
    world.engine().removeSubsystem(&renderer);
    world.engine().removeSubsystem(&ui);
}

TEST_F(UiTest, DrawsIntoTheBackgroundList) {
    kestrel::test::ImGuiFrame frame;
    int before = frame.backgroundVertices();
    Image& img = image("Panel", {300, 300}, {100, 100});
    img.color = Color{0, 0, 1, 1};
    SceneObject& t = world.object("Caption", canvasObj);
    t.addComponent<RectTransform>().sizeDelta = {200, 40};
    t.addComponent<Text>().text = "Level 3";
    UiSystem ui;
    ui.render();
    EXPECT_GT(frame.backgroundVertices(), before + 4);
    // A picture with no GL texture is skipped, not drawn as garbage.
    auto tex = std::make_shared<Texture>(2, 2, std::vector<uint8_t>(16, 255));
    img.sprite = std::make_shared<Sprite>(tex);
    EXPECT_EQ(tex->imguiId(), nullptr);
    int mid = frame.backgroundVertices();
    img.draw();
    EXPECT_EQ(frame.backgroundVertices(), mid);
}

// A text with an outline draws it around its glyphs first, in the outline's colour and the
// text's own fade, under the text itself.
TEST_F(UiTest, AnOutlinedTextDrawsItsOutlineUnderTheGlyphs) {
    kestrel::test::ImGuiFrame frame;
    SceneObject& o = world.object("Hint", canvasObj);
    o.addComponent<RectTransform>().sizeDelta = {400, 40};
    Text& t = o.addComponent<Text>();
    t.text = "Radar contact";
    Ui::layoutAll();
    auto drawn = [&] {
        const int before = frame.backgroundVertices();
        t.draw();
        return frame.backgroundVertices() - before;
    };
    const int plain = drawn();
    ASSERT_GT(plain, 0);
    t.outline = Color{0, 0, 0, 0.7f};
    EXPECT_EQ(drawn(), 9 * plain);  // eight copies around it, then the text
    // The last glyph quads drawn are the text's own colour, the first the outline's.
    const ImDrawList* dl = ImGui::GetBackgroundDrawList();
    EXPECT_EQ(dl->VtxBuffer.back().col, ImGui::ColorConvertFloat4ToU32(ImVec4(1, 1, 1, 1)));
    EXPECT_EQ(dl->VtxBuffer[dl->VtxBuffer.Size - 9 * plain].col, ImGui::ColorConvertFloat4ToU32(ImVec4(0, 0, 0, 0.7f)));
}

// A HUD message (a radio cue) is not drawn while a panel hides the HUD, and is drawn again
// once it closes; the canvas's other widgets (the panel itself) draw all the while.
TEST_F(UiTest, AHudMessageIsNotDrawnWhileAPanelHidesTheHud) {
    kestrel::test::ImGuiFrame frame;
    auto text = [&](const char* name, bool hud) -> Text& {
        SceneObject& o = world.object(name, canvasObj);
        o.addComponent<RectTransform>().sizeDelta = {400, 40};
        Text& t = o.addComponent<Text>();
        t.text = name;
        t.hidesWithHud = hud;
        return t;
    };
    text("Get ready", true);
    text("Mission", false);
    Ui::layoutAll();
    auto drawn = [&] {
        const int before = frame.backgroundVertices();
        Ui::drawAll();
        return frame.backgroundVertices() - before;
    };
    const int both = drawn();
    GUI::hideHud();
    const int panelOnly = drawn();
    GUI::showHud();
    EXPECT_GT(panelOnly, 0);
    EXPECT_LT(panelOnly, both);
    EXPECT_EQ(drawn(), both);
}

TEST_F(UiTest, SpawnedWidgetsKeepTheirWiringAndPlace) {
    SceneObject& tpl = world.scene().createTemplate("Icon");
    auto& r = tpl.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.sizeDelta = {40, 40};
    tpl.addComponent<Image>();
    tpl.addComponent<Button>().onClick.push_back(
        call({{"target", "Manager"}, {"component", "Receiver"}, {"operation", "Poke"}}));
    auto& rx = world.object("Manager").addComponent<Receiver>();
    SceneObject* icon = world.scene().spawn(tpl, Vec3{300, 200, 0}, math::kIdentity, canvasObj);
    ASSERT_TRUE(icon);
    world.step();
    Ui::layoutAll();
    Vec3 p = icon->transform().position();
    EXPECT_NEAR(p.x, 300, 1e-3);  // spawned at a screen point, and kept there
    EXPECT_NEAR(p.y, 200, 1e-3);
    Ui::pointerDown(0, {300, 200});
    Ui::pointerUp(0, {300, 200});
    EXPECT_EQ(rx.plain, 1);
}

TEST_F(UiTest, LongTextsWrapAtSpacesToTheirWidth) {
    kestrel::test::ImGuiFrame frame;
    const float px = 13;  // the built-in font's own size: one unit per pixel
    float w = draw::textSize("Destroy the", px).x;
    auto lines = draw::wrapLines("Destroy the radar\nthen return", px, w + 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Destroy the");
    EXPECT_EQ(lines[1], "radar");
    EXPECT_EQ(lines[2], "then return");
    EXPECT_EQ(draw::wrapLines("one line", px, 0).size(), 1u);
    EXPECT_FALSE(draw::wrapLines("Supercalifragilistic", px, 20).empty());  // a long word still shows
}

}  // namespace
