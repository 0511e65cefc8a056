/*
 * Checks the UI from layout to input: rects and canvas scales are resolved directly, groups and
 * text are drawn into a list whose vertices are read back, and buttons are fed pointer samples
 * frame by frame. Pixel coordinates start at the bottom left with y going up. Objects hang in a
 * tree under a canvas, and that tree decides where a rect lies, how far alpha is multiplied down
 * and which of two overlapping buttons is on top.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_context.h"
#include "engine/platform/trace.h"
#include "engine/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::ui;
using engine::testing::TestWorld;

namespace {

// Puts both anchors on one point, so size is the rect's own size and not a margin added to a
// stretched parent. Returns the object, so that the caller can add the component under test.
SceneObject& node(TestWorld& w, const std::string& name, Transform* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
  SceneObject& o = w.make(name, parent);
  auto& r = o.addComponent<UiRect>();
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = pivot;
  r.position = pos;
  r.size = size;
  return o;
}

TEST(UiLayout, AnchorsPivotAndStretch) {
  const Rect parent{0, 0, 540, 960};
  struct Case {
    Vec2 amin, amax, pivot, pos, size;
    float scale;
    Rect expected;
  } cases[] = {
      {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, {200, 100}, 1, {170, 840, 200, 100}},  // top centre, hanging down
      {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}, 1, {10, 10, 50, 50}},                 // bottom-left corner
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, 1, {20, 20, 500, 920}},         // stretched with a margin
      {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 40}, 2, {320, 20, 200, 80}},             // canvas units at 2 px each
  };
  for (const Case& c : cases) {
    UiRect r;
    r.anchorMin = c.amin;
    r.anchorMax = c.amax;
    r.pivot = c.pivot;
    r.position = c.pos;
    r.size = c.size;
    // The rect is the anchor span plus size, with its pivot moved by position. In the first case
    // the anchor is at (270, 960) and the pivot at (270, 940), so x = 270 - 100 and y = 940 - 100.
    // In the last, scale doubles position and size but not the anchor: the pivot lands at (520,
    // 20) and x = 520 - 200 = 320.
    EXPECT_EQ(r.resolve(parent, c.scale), c.expected);
  }
}

// Pixels a canvas unit for a layout drawn up for 1080×1920, on screens of the reference's shape,
// wider and taller; the height-only form and a canvas without a reference for comparison.
TEST(Canvas, ScalesItsReferenceToTheScreen) {
  // The scale comes from two ratios, screen width and height over the reference's. Match blends
  // them, so 2160/1080 = 2 and 960/1920 = 0.5 at halfway give sqrt(2 × 0.5) = 1, where a plain
  // average would give 1.25. Expand takes the smaller ratio and Shrink the larger, as 1080×2400
  // shows with 1 and 1.25.
  struct Case {
    int width, height;
    Vec2 reference;
    ScreenMatch match;
    float matchWidthOrHeight, referenceHeight, expected;
  } cases[] = {
      {540, 960, {1080, 1920}, ScreenMatch::Match, 0, 0, 0.5f},
      {540, 960, {1080, 1920}, ScreenMatch::Expand, 0, 0, 0.5f},
      {1440, 1920, {1080, 1920}, ScreenMatch::Match, 0, 0, 4.0f / 3},  // by the width
      {1440, 1920, {1080, 1920}, ScreenMatch::Match, 1, 0, 1},         // by the height
      {2160, 960, {1080, 1920}, ScreenMatch::Match, 0.5f, 0, 1},       // halfway, geometrically
      {1440, 1920, {1080, 1920}, ScreenMatch::Expand, 0, 0, 1},        // all of the reference shows
      {1080, 2400, {1080, 1920}, ScreenMatch::Expand, 0, 0, 1},
      {1080, 2400, {1080, 1920}, ScreenMatch::Shrink, 0, 0, 1.25f},  // the screen is covered
      {540, 960, {0, 0}, ScreenMatch::Match, 0, 480, 2},             // the height-only form
      {540, 960, {0, 1920}, ScreenMatch::Expand, 0, 0, 1},           // half a reference is none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::setSize(c.width, c.height);
    Canvas canvas;
    canvas.referenceResolution = c.reference;
    canvas.screenMatch = c.match;
    canvas.matchWidthOrHeight = c.matchWidthOrHeight;
    canvas.referenceHeight = c.referenceHeight;
    EXPECT_NEAR(canvas.scaleFactor(), c.expected, 1e-5f);
    // unitSize is the screen measured in canvas units: 1440 pixels at 4/3 pixels a unit are 1080
    // units, the width of the reference.
    EXPECT_NEAR(canvas.unitSize().x, float(c.width) / c.expected, 1e-2f);
  }
  // The screen size is static and outlives this test, so it goes back to the 540×960 that the
  // other tests' coordinates are worked out for.
  Screen::setSize(540, 960);
}

TEST(UiGroup, AlphaMultipliesDownTheTree) {
  TestWorld w;
  SceneObject& canvas = w.make("HUD");
  canvas.addComponent<Canvas>();
  SceneObject& outer = node(w, "Outer", &canvas.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  outer.addComponent<UiGroup>().setAlpha(0.5f);
  SceneObject& inner = node(w, "Inner", &outer.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
  inner.addComponent<UiGroup>().setAlpha(0.5f);
  inner.addComponent<Image>().color = Color(1, 0, 0, 0.8f);
  // A group on the same object counts whatever the component order.
  SceneObject& sibling = node(w, "Sibling", &canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10});
  sibling.addComponent<Image>();
  sibling.addComponent<UiGroup>().setAlpha(0.25f);

  UiDrawList list;
  UiSystem::of(w.world).build(list, Mat4(1.0f), Vec3(0.0f), 540, 960);
  // Two images of four vertices each, in tree order: Inner has 0 to 3 and Sibling 4 to 7.
  ASSERT_EQ(list.vertices().size(), 8u);
  auto alphaOf = [&](size_t v) { return (list.vertices()[v].color >> 24) & 0xff; };
  EXPECT_EQ(alphaOf(0), 51u);  // 0.5 × 0.5 × 0.8 of 255
  EXPECT_EQ(alphaOf(4), 64u);  // 0.25
  // Outer is centred on (270, 480) and Inner on the same point, so half of Inner's 50 units comes
  // off each axis.
  EXPECT_EQ(list.vertices()[0].position, Vec2(245, 455));

  // A group at 0 hides the subtree; an inactive object draws nothing.
  outer.getComponent<UiGroup>()->setAlpha(0);
  sibling.setActive(false);
  list.clear();
  UiSystem::of(w.world).build(list, Mat4(1.0f), Vec3(0.0f), 540, 960);
  EXPECT_TRUE(list.empty());
}

// A canvas with two overlapping buttons that count their clicks. Play covers x 170 to 370 and y 50
// to 130, Overlay x 320 to 420 and y 40 to 140, so a point such as (340, 90) lies in both. The
// click handlers hold this, so a ButtonWorld must stay where it was built.
struct ButtonWorld : TestWorld {
  SceneObject* canvas;
  Button* play;
  Button* overlay;
  int plays = 0, overlays = 0;
  ButtonWorld() {
    canvas = &make("HUD");
    canvas->addComponent<Canvas>();
    play = &node(*this, "Play", &canvas->transform(), {0.5f, 0}, {0.5f, 0}, {0, 50}, {200, 80}).addComponent<Button>();
    play->onClick.AddListener(Delegate<void()>::function([this] { ++plays; }));
    // Overlaps the right half of Play and comes later in the tree: it is on top there.
    overlay = &node(*this, "Overlay", &canvas->transform(), {0.5f, 0}, {0, 0}, {50, 40}, {100, 100}).addComponent<Button>();
    overlay->onClick.AddListener(Delegate<void()>::function([this] { ++overlays; }));
  }
  // Feeds one sample and runs one frame, so a press, a move and a release take three calls. With
  // began and ended both set, the whole tap falls into a single frame.
  void touch(bool began, bool ended, Vec2 at, bool cancelled = false) {
    PointerSample s;
    s.began = began;
    s.ended = ended;
    s.cancelled = cancelled;
    s.down = began && !ended;
    s.position = at;
    UiSystem::of(world).feedPointer(s);
    frame();
  }
};

TEST(Button, FiresOnPressAndReleaseInsideOnly) {
  struct Case {
    const char* what;
    Vec2 press, release;
    bool cancel, interactable;
    int plays, overlays;
  } cases[] = {
      {"press and release inside", {200, 90}, {210, 95}, false, true, 1, 0},
      {"released outside", {200, 90}, {200, 300}, false, true, 0, 0},
      {"pressed outside, released inside", {20, 20}, {200, 90}, false, true, 0, 0},
      {"cancelled", {200, 90}, {200, 90}, true, true, 0, 0},
      {"not interactable", {200, 90}, {200, 90}, false, false, 0, 0},
      {"the topmost takes it", {340, 90}, {340, 90}, false, true, 0, 1},
      {"moved from one button onto another", {200, 90}, {340, 90}, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, so that no press or count carries over from the one before.
    ButtonWorld w;
    w.play->interactable = c.interactable;
    w.touch(true, false, c.press);
    w.touch(false, false, c.release);
    if (c.cancel) w.touch(false, false, c.release, true);
    else w.touch(false, true, c.release);
    // In the last case the release point is still within Play's rect but Overlay covers it there.
    // Play gets no click because it is not on top, and Overlay none because the press did not
    // begin on it.
    EXPECT_EQ(w.plays, c.plays) << c.what;
    EXPECT_EQ(w.overlays, c.overlays) << c.what;
  }
}

TEST(Button, ATapWithinOneFrameStillCountsAndHiddenButtonsTakeNothing) {
  ButtonWorld w;
  w.touch(true, true, {200, 90});
  EXPECT_EQ(w.plays, 1);
  EXPECT_TRUE(UiSystem::of(w.world).isOverButton({200, 90}));
  w.canvas->setActive(false);
  // No frame has run since the canvas was switched off, so the hit test has to look at the present
  // state of the tree.
  EXPECT_FALSE(UiSystem::of(w.world).isOverButton({200, 90}));
  w.touch(true, false, {200, 90});
  w.touch(false, true, {200, 90});
  EXPECT_EQ(w.plays, 1);
}

TEST(Text, EveryWriteIsATraceLine) {
  TestWorld w;
  SceneObject& hud = w.make("HUD");
  SceneObject& coins = w.make("Coins", &hud.transform());
  Text& text = coins.addComponent<Text>();
  // Only setNumber goes through this pattern: setText writes "12" as given, not "+12", while -3
  // takes the section after the first semicolon.
  text.format = "+#;-#;0";
  // Trace capture is shared by the whole process, so it starts just before the writes and is
  // closed before the checks. No frame runs here, which is why the frame number is set by hand.
  trace::captureToMemory();
  trace::setFrame(12);
  text.setText("12");
  text.setText("12");  // the same text again is still a write
  text.setNumber(-3);
  auto lines = trace::takeCaptured();
  trace::close();
  EXPECT_THAT(lines, ::testing::ElementsAre(R"({"frame":12,"kind":"text","path":"HUD/Coins","text":"12"})",
                                            R"({"frame":12,"kind":"text","path":"HUD/Coins","text":"12"})",
                                            R"({"frame":12,"kind":"text","path":"HUD/Coins","text":"-3"})"));
  EXPECT_EQ(text.text(), "-3");
}

// A title too wide for its rect shrinks, outline and all, to fit inside it at any canvas scale; a
// title that fits keeps its size.
TEST(Text, FitWidthShrinksAnOverwideTitleIntoItsRect) {
  // Measures the horizontal span over all vertices, outline included. The limits start inside out,
  // so an empty list gives lo above hi and not a believable width.
  auto extentOf = [](const UiDrawList& list) {
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : list.vertices()) {
      lo = std::min(lo, v.position.x);
      hi = std::max(hi, v.position.x);
    }
    return std::pair(lo, hi);
  };
  for (float scale : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    // The rect grows with the canvas scale, so the title has the same 400 units to fit into in
    // every round.
    const Rect rect{100, 0, 400 * scale, 100 * scale};
    Text title;
    title.setText("COMPLETED!");
    title.fontSize = 170;
    title.outline = Color::black();
    title.outlineWidth = 10;
    UiDrawList loose;
    title.draw(loose, rect, 1, scale);
    EXPECT_GT(extentOf(loose).second - extentOf(loose).first, rect.width * 1.2f) << "too wide without the fit";

    title.fitWidth = true;
    UiDrawList fitted;
    title.draw(fitted, rect, 1, scale);
    const auto [lo, hi] = extentOf(fitted);
    const float padding = 0.025f * rect.width;  // glyph boxes reach a little past the ink
    EXPECT_GE(lo, rect.x - padding);
    EXPECT_LE(hi, rect.x + rect.width + padding);
    // The bounds above would also pass for a title shrunk to nothing; this one demands that it
    // still fills most of the rect.
    EXPECT_GT(hi - lo, rect.width * 0.9f) << "shrunk only as far as it needs";

    title.setText("OK");
    UiDrawList shortText, unfitted;
    title.draw(shortText, rect, 1, scale);
    title.fitWidth = false;
    title.draw(unfitted, rect, 1, scale);
    EXPECT_EQ(extentOf(shortText), extentOf(unfitted)) << "a text that fits is not grown";
  }
}

TEST(Text, LaysOutGlyphsByAlignment) {
  UiDrawList list;
  Font& font = Font::defaultFont();
  TextStyle style;
  style.fontSize = 40;
  const Rect r{100, 100, 300, 60};
  // Clears the shared list first, so that each span covers only the text just laid out. The rect
  // runs from 100 to 400, which puts its centre at 250.
  auto span = [&](Alignment a) {
    list.clear();
    style.alignment = a;
    list.text(r, "88", style, font);
    float lo = 1e9f, hi = -1e9f;
    for (auto& v : list.vertices()) {
      lo = std::min(lo, v.position.x);
      hi = std::max(hi, v.position.x);
    }
    return std::pair(lo, hi);
  };
  const auto left = span(Alignment::Left), centre = span(Alignment::Center), right = span(Alignment::Right);
  EXPECT_NEAR(left.first, 100, 6);
  EXPECT_NEAR(right.second, 400, 6);
  EXPECT_NEAR((centre.first + centre.second) / 2, 250, 3);
  // Two glyphs, drawn as one run on the font atlas.
  EXPECT_EQ(list.batches().size(), 1u);
  EXPECT_EQ(list.batches()[0].texture, &font.atlas());
  // Two triangles, six indices, for each of the two glyphs.
  EXPECT_EQ(list.indices().size(), 12u);
}

TEST(Color, ReadsHexAndListsAndNamesWhatIsWrong) {
  LoadContext ctx("content/assets/X.json");
  Color c;
  FieldCodec<Color>::read(Json("#ff8000"), c, ctx);
  // 0x80 is 128 of 255, slightly more than a half, and the alpha that neither form gives comes out
  // as 1.
  EXPECT_EQ(c, Color(1, 128 / 255.0f, 0, 1));
  FieldCodec<Color>::read(Json::parse("[0.5, 0.5, 0.5]"), c, ctx);
  EXPECT_EQ(c, Color(0.5f, 0.5f, 0.5f, 1));
  // In turn a hex text with too few digits, a colour name, a component above 1, a list that is too
  // short and a bare number.
  for (const char* bad : {R"("#ff80")", R"("red")", "[1, 2, 0]", "[1]", "3"}) {
    try {
      FieldCodec<Color>::read(Json::parse(bad), c, ctx);
      // Without this a bad value that is read quietly would pass, as the check in the handler
      // would not run.
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("content/assets/X.json")) << bad;
    }
  }
}

}  // namespace
