#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/vcam/camera.h"
#include "game/combat/enemy.h"
#include "game/core/extensions.h"
#include "game/core/game_timer.h"
#include "game/ui/notices.h"
#include "ui_fixture.h"

using namespace engine;
using game::Enemy;
using game::TriggerChannelSO;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string floater(const std::string& root, const std::string& name,
                    const std::string& rect = R"("anchorMin": [0, 0], "anchorMax": [0, 0])") {
  const std::string path = root + "/" + name;
  return R"({"name": ")" + name + R"(", "components": [{"type": "UiRect", )" + rect +
         R"(}, {"type": "UiGroup", "alpha": 0}, {"type": "Text"},
    {"type": "Floater", "_text": {"component": ")" +
         path + R"(:Text"}, "_group": {"component": ")" + path + R"(:UiGroup"}, "_setTrigger": {"asset": "SetTrigger"}}]})";
}

// A HUD with two floaters and the coin updater that takes them in turn.
std::string hud(const std::string& root = "HUD", const std::string& canvas = "",
                const std::string& rect = R"("anchorMin": [0, 0], "anchorMax": [0, 0])") {
  return R"({"name": ")" + root + R"(", "components": [{"type": "Canvas")" + canvas + R"(}], "children": [)" + floater(root, "Coin", rect) +
         ", " + floater(root, "Coin2", rect) +
         R"(, {"name": "Coins", "components": [{"type": "CoinUpdater", "_coin": {"asset": "Coin"},
           "_floaters": [{"component": ")" +
         root + R"(/Coin:Floater"}, {"component": ")" + root + R"(/Coin2:Floater"}]}]}]})";
}

const char* const kEnemy = R"({"name": "Enemy", "components": [
  {"type": "Enemy", "_playerStrength": {"asset": "Strength"}, "_missingPoints": {"asset": "Missing"}}],
  "children": [{"name": "Label", "components": [{"type": "Canvas", "mode": "WorldSpace"}, {"type": "UiGroup", "alpha": 0},
    {"type": "Text"}, {"type": "EnemyStrengthIndicator", "_enemy": {"component": "Enemy:Enemy"},
     "_text": {"component": "Enemy/Label:Text"}}]}]})";

class Notices : public ui_test::UiFixture {
 protected:
  Quellan::IntSO& coin = intVar("Coin", 0);
  Quellan::FloatSO& strength = floatVar("Strength", 1);
  Quellan::FloatSO& missing = floatVar("Missing", 0);
  TriggerChannelSO& setTrigger = asset<TriggerChannelSO>("SetTrigger");

  ~Notices() override { Screen::setSize(540, 960); }

  void gain(int n) { coin.Value(coin.Value() + n); }
  static float alpha(SceneObject& o) { return o.getComponent<ui::UiGroup>()->alpha(); }
  static SceneObject& child(SceneObject& root, const char* path) { return root.transform().find(path)->object(); }
  float now() const { return t.world.clock().realTime(); }

  const Operation& op(const char* type, const char* name) {
    const TypeInfo* info = TypeRegistry::global().find(type);
    EXPECT_NE(info, nullptr) << type;
    const Operation* o = info ? info->op(name) : nullptr;
    EXPECT_NE(o, nullptr) << type << "." << name;
    static const Operation none;
    return o ? *o : none;
  }
};

}  // namespace

// --- Coin floaters ------------------------------------------------------------------------------

// Gains take the floaters in turn; spending and zero changes show nothing and keep the turn.
TEST_F(Notices, CoinGainsTakeTheFloatersInTurn) {
  spawn(hud());
  t.frame();
  gain(3);
  gain(-5);
  gain(0);
  gain(1);
  gain(12);
  EXPECT_THAT(textsAt("HUD/Coin"), ElementsAre("+3", "+12"));
  EXPECT_THAT(textsAt("HUD/Coin2"), ElementsAre("+1"));
}

// The pivot lands on a whole pixel, 200 canvas units from the sides and 500 from the ends; an axis
// with no room between the margins gets its middle. It holds for any anchoring and canvas scaling:
// on a canvas drawn up for 1080×1920 the notices spread over the same share of any screen.
TEST_F(Notices, NoticeLandsAwayFromTheScreenEdges) {
  struct Case {
    int width, height;
    const char* canvas;
    float unit;  // pixels a canvas unit
    const char* rect;
  };
  const char* const reference = R"(, "referenceResolution": [1080, 1920], "screenMatch": "Expand")";
  const Case cases[] = {
      {540, 960, "", 1, R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0])"},
      {540, 960, reference, 0.5f, R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0])"},
      {720, 1600, reference, 2.0f / 3, R"("anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5])"},
      {1080, 1920, R"(, "referenceHeight": 960)", 2, R"("anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5])"},
      {1080, 2400, "", 1, R"("anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-900, -2000])"},
      {300, 600, "", 1, R"("anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 0])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + c.canvas);
    Screen::setSize(c.width, c.height);
    SceneObject& root = spawn(hud("HUD", c.canvas, c.rect));
    SceneObject& shown = child(root, "Coin");
    const auto* rect = shown.getComponent<ui::UiRect>();
    const Vec2 units = Vec2(c.width, c.height) / c.unit;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 20; ++i) {
      gain(1);
      gain(1);  // the second floater's turn
      ui::Rect r;
      ASSERT_TRUE(ui::screenRectOf(shown, r));
      const Vec2 pivot = r.min() + rect->pivot * r.size();
      EXPECT_NEAR(pivot.x, std::round(pivot.x), 1e-3);
      EXPECT_NEAR(pivot.y, std::round(pivot.y), 1e-3);
      const Vec2 at = pivot / c.unit;
      const float pixel = 1 / c.unit;  // the rounding to a whole pixel, in units
      if (units.x > 400) {
        EXPECT_GE(at.x, 200 - pixel);
        EXPECT_LT(at.x, units.x - 200 + pixel);
      } else {
        EXPECT_NEAR(pivot.x, c.width / 2, 1);
      }
      lowest = std::min(lowest, at.y);
      highest = std::max(highest, at.y);
      if (units.y > 1000) {
        EXPECT_GE(at.y, 500 - pixel);
        EXPECT_LT(at.y, units.y - 500 + pixel);
      } else {
        EXPECT_NEAR(pivot.y, c.height / 2, 1);
      }
      const Vec3 p = shown.transform().position();
      EXPECT_NEAR(p.x, pivot.x, 1e-3) << "the transform reads where it shows";
      EXPECT_NEAR(p.y, pivot.y, 1e-3);
      EXPECT_EQ(p.z, 0);
    }
    if (units.y > 1000) {
      EXPECT_GT(highest - lowest, 0.3f * (units.y - 1000)) << "the notices spread over their range";
    }
    destroyNow(root);
  }
}

// Fade-in 0.2 s, fully shown 0.5 s, fade-out 0.2 s, all in real time: a paused game still shows
// its coins come and go.
TEST_F(Notices, FloaterFadesInStaysAndFadesOutInRealTime) {
  SceneObject& root = spawn(hud());
  SceneObject& shown = child(root, "Coin");
  t.frame();
  t.world.clock().setTimeScale(0);
  resetOrigin();
  const float start = now();
  gain(2);
  std::vector<std::pair<float, float>> samples;  // seconds since the gain, alpha
  while (now() - start < 1.1f) {
    t.frame();
    samples.emplace_back(now() - start, alpha(shown));
  }
  bool fadingIn = false, fadingOut = false;
  for (auto [time, a] : samples) {
    SCOPED_TRACE(time);
    if (time < 0.19f) fadingIn |= a > 0 && a < 1;
    if (time > 0.22f && time < 0.7f) {
      EXPECT_EQ(a, 1);
    }
    if (time > 0.76f && time < 0.9f) fadingOut |= a > 0 && a < 1;
    if (time > 0.97f) {
      EXPECT_EQ(a, 0);
    }
  }
  EXPECT_TRUE(fadingIn);
  EXPECT_TRUE(fadingOut);
}

// The set trigger hides a floater at once; its pause still ends in a fade-out, which shows it
// briefly once more.
TEST_F(Notices, SetTriggerHidesAtOnceAndThePauseStillEndsInAFade) {
  SceneObject& root = spawn(hud());
  SceneObject& shown = child(root, "Coin");
  t.frame();
  resetOrigin();
  const double shownAt = t.world.clock().realTimeExact();
  gain(1);
  until(0.4);
  ASSERT_EQ(alpha(shown), 1);
  setTrigger.Invoke();
  EXPECT_EQ(alpha(shown), 0);
  while (t.world.clock().realTimeExact() < shownAt + 0.7) {
    t.frame();
    EXPECT_EQ(alpha(shown), 0);
  }
  float highest = 0;
  while (t.world.clock().realTimeExact() < shownAt + 1.1) {
    t.frame();
    highest = std::max(highest, alpha(shown));
  }
  EXPECT_GT(highest, 0.8f) << "the fade-out starts from fully shown";
  EXPECT_EQ(alpha(shown), 0);
}

// Two floaters whose name paths read alike (same names under parents of the same names) keep
// separate pauses: ending the pause of that name path reaches neither of them.
TEST_F(Notices, FloatersWithTheSameNamePathKeepTheirOwnPause) {
  SceneObject& first = spawn(hud("HUD"));
  SceneObject& second = spawn(hud("HUD"));
  SceneObject& a = child(first, "Coin");
  SceneObject& b = child(second, "Coin");
  ASSERT_EQ(Quellan::Extensions::GetNamePath(a, "_"), Quellan::Extensions::GetNamePath(b, "_"));
  t.frame();
  resetOrigin();
  first.getComponentInChildren<game::CoinUpdater>()->ShowChange(1);
  second.getComponentInChildren<game::CoinUpdater>()->ShowChange(1);
  until(0.4);
  Quellan::GameTimer::CancleTimer("Floater Timer - " + Quellan::Extensions::GetNamePath(a, "_"));
  until(1.1);
  EXPECT_EQ(alpha(a), 0);
  EXPECT_EQ(alpha(b), 0);
}

// A restart mid-fade or mid-pause destroys the floaters; what they left running does nothing.
TEST_F(Notices, FloaterGoneMidAppearanceLeavesNothingBehind) {
  for (double cut : {0.1, 0.4, 0.8}) {
    SCOPED_TRACE(cut);
    SceneObject& root = spawn(hud());
    t.frame();
    resetOrigin();
    gain(1);
    until(cut);
    destroyNow(root);
    until(1.5);
  }
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors.front());
}

TEST_F(Notices, CoinUpdaterWithoutFloatersIsReportedAndShowsNothing) {
  SceneObject& o = spawn(R"({"name": "Coins", "components": [{"type": "CoinUpdater", "_coin": {"asset": "Coin"}}]})");
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_THAT(log.errors[0], HasSubstr("\"Coins\": CoinUpdater is missing _floaters"));
  gain(4);
  t.frames(3);
  EXPECT_EQ(log.errors.size(), 1u);
  destroyNow(o);
}

// --- Enemy labels -------------------------------------------------------------------------------

class EnemyLabel : public Notices {
 protected:
  // The enemy reports the fight wiring this fixture leaves out; that is not what is tested here.
  SceneObject& spawnEnemy(const std::string& json = kEnemy) {
    SceneObject& o = spawn(json);
    log.errors.clear();
    return o;
  }
  // A player of strength 1 meets an enemy planned to be stronger by fight - 1.
  void setStrength(Enemy& enemy, float fight) {
    strength.Value(1);
    enemy.StrengthChange(1 - fight);
    enemy.SetStrength(nullptr);
    ASSERT_FLOAT_EQ(enemy.Strength(), fight);
  }
};

// The label reads the strength the enemy's set-strength step fixed, in whole numbers, fades
// in over half a second, and fades out as long on defeat, staying active at alpha 0.
TEST_F(EnemyLabel, ShowsTheStrengthAndFadesInAndOut) {
  struct Case {
    float fight;
    const char* text;
  };
  const Case cases[] = {{70, "70"}, {161.50008f, "162"}, {3.25f, "3"}, {319.00006f, "319"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SceneObject& root = spawnEnemy();
    SceneObject& label = child(root, "Label");
    Enemy& enemy = *root.getComponent<Enemy>();
    t.frame();
    resetOrigin();
    setStrength(enemy, c.fight);
    EXPECT_EQ(label.getComponent<ui::Text>()->text(), c.text);
    until(0.25);
    EXPECT_NEAR(alpha(label), 0.5f, 0.05f);
    until(0.55);
    EXPECT_EQ(alpha(label), 1);

    resetOrigin();
    enemy.OnDefeat.Invoke();
    until(0.25);
    EXPECT_NEAR(alpha(label), 0.5f, 0.05f);
    until(0.55);
    EXPECT_EQ(alpha(label), 0);
    EXPECT_TRUE(label.activeInHierarchy());
    destroyNow(root);
  }
}

TEST_F(EnemyLabel, WithoutAGroupOrWhileInactiveItDoesNothing) {
  std::string bare = kEnemy;
  bare.replace(bare.find(R"({"type": "UiGroup", "alpha": 0},)"), std::string(R"({"type": "UiGroup", "alpha": 0},)").size(), "");
  SceneObject& root = spawnEnemy(bare);
  Enemy& enemy = *root.getComponent<Enemy>();
  auto& text = *child(root, "Label").getComponent<ui::Text>();
  t.frame();
  setStrength(enemy, 40);
  enemy.OnDefeat.Invoke();
  t.frames(40);
  EXPECT_EQ(text.text(), "");
  destroyNow(root);

  SceneObject& other = spawnEnemy();
  SceneObject& label = child(other, "Label");
  t.frame();
  label.setActive(false);
  setStrength(*other.getComponent<Enemy>(), 40);
  t.frames(40);
  EXPECT_EQ(label.getComponent<ui::Text>()->text(), "");
  EXPECT_EQ(alpha(label), 0);
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors.front());
}

// --- Fades for UI groups ------------------------------------------------------------------------

TEST_F(Notices, DisplayerFadesInHiderFadesOutThenRaisesOnEndOnce) {
  SceneObject& panel = spawn(R"({"name": "Panel", "components": [{"type": "UiGroup", "alpha": 0},
    {"type": "UIItemDisplayer", "_duration": 1}, {"type": "UIItemHider"}]})");
  ui_test::RaiseCounter ended;
  auto& hider = *panel.getComponent<game::UIItemHider>();
  hider.OnEnd.AddListener(bind<&ui_test::RaiseCounter::Hear>(&ended));
  t.frame();

  resetOrigin();
  op("UIItemDisplayer", "Show").call(CallTarget{&panel, panel.getComponent<game::UIItemDisplayer>(), nullptr}, nullptr);
  until(0.5);
  EXPECT_NEAR(alpha(panel), 0.5f, 0.03f) << "over its configured second";
  until(1.1);
  EXPECT_EQ(alpha(panel), 1);

  resetOrigin();
  op("UIItemHider", "Hide").call(CallTarget{&panel, &hider, nullptr}, nullptr);
  until(0.4);
  EXPECT_GT(alpha(panel), 0);
  EXPECT_EQ(ended.count, 0) << "not before the fade has ended";
  until(1.0);
  EXPECT_EQ(alpha(panel), 0);
  EXPECT_EQ(ended.count, 1);
}

// Without a group the hider still ends (what OnEnd starts must happen); gone mid-fade, it never
// does.
TEST_F(Notices, HiderEndsWithoutAGroupButNotOnceGone) {
  SceneObject& bare = spawn(R"({"name": "Bare", "components": [{"type": "UIItemHider"}]})");
  EXPECT_EQ(log.errors.size(), 1u);
  ui_test::RaiseCounter ended;
  bare.getComponent<game::UIItemHider>()->OnEnd.AddListener(bind<&ui_test::RaiseCounter::Hear>(&ended));
  bare.getComponent<game::UIItemHider>()->Hide();
  t.frames(40);
  EXPECT_EQ(ended.count, 1);

  SceneObject& panel = spawn(R"({"name": "Panel", "components": [{"type": "UiGroup"}, {"type": "UIItemHider"}]})");
  panel.getComponent<game::UIItemHider>()->OnEnd.AddListener(bind<&ui_test::RaiseCounter::Hear>(&ended));
  panel.getComponent<game::UIItemHider>()->Hide();
  t.frames(10);
  destroyNow(panel);
  t.frames(40);
  EXPECT_EQ(ended.count, 1);
}

// --- Labels facing the screen -------------------------------------------------------------------

TEST_F(Notices, LabelTakesTheCamerasForwardAndKeepsItsPlace) {
  SceneObject& cam = spawn(R"({"name": "Main Camera", "components": [{"type": "Camera"}]})");
  cam.transform().setPosition(Vec3(0, 5, -10));
  cam.transform().setEulerAngles(Vec3(20, 30, 0));
  SceneObject& label = spawn(R"({"name": "Label", "components": [{"type": "WorldCanvasFaceCamera"}]})");
  label.transform().setPosition(Vec3(3, 1, 4));
  t.frame();
  const Vec3 want = cam.transform().forward();
  const Vec3 got = label.transform().forward();
  EXPECT_NEAR(got.x, want.x, 1e-4);
  EXPECT_NEAR(got.y, want.y, 1e-4);
  EXPECT_NEAR(got.z, want.z, 1e-4);
  EXPECT_NEAR(glm::length(label.transform().position() - Vec3(3, 1, 4)), 0, 1e-5);

  cam.transform().setEulerAngles(Vec3(0, -45, 0));
  t.frame();
  EXPECT_NEAR(glm::length(label.transform().forward() - cam.transform().forward()), 0, 1e-4) << "every frame";

  const Quat before = label.transform().rotation();
  destroyNow(cam);
  t.frame();
  EXPECT_EQ(label.transform().rotation(), before);
}

// The camera is chosen before the first frame: with none there, the label keeps none, even once
// a camera appears.
TEST_F(Notices, LabelWithoutACameraStaysAsItIs) {
  ASSERT_TRUE(Camera::all().empty());
  SceneObject& label = spawn(R"({"name": "Label", "components": [{"type": "WorldCanvasFaceCamera"}]})");
  label.transform().setEulerAngles(Vec3(0, 10, 0));
  const Quat before = label.transform().rotation();
  t.frame();
  SceneObject& cam = spawn(R"({"name": "Main Camera", "components": [{"type": "Camera"}]})");
  cam.transform().setEulerAngles(Vec3(30, 60, 0));
  t.frames(2);
  EXPECT_EQ(label.transform().rotation(), before);
}

// --- Wiring -------------------------------------------------------------------------------------

TEST_F(Notices, FloaterTextIsSetByName) {
  SceneObject& root = spawn(hud());
  SceneObject& coinObject = child(root, "Coin");
  const std::any text = std::string("+7");
  op("Floater", "UpdateText").call(CallTarget{&coinObject, coinObject.getComponent<game::Floater>(), nullptr}, &text);
  EXPECT_THAT(textsAt("HUD/Coin"), ElementsAre("+7"));
}
