/*
 * Checks how a row of multiplier plates is laid under a slot and what a plate does when a body
 * touches it. The tests write small JSON templates, instantiate them and drive the result
 * directly: GenerateMultipliers for a row, contactBegin with a hand-made contact for a hit. Plates
 * work on one another through two shared assets, the GameMultiplier variable and the EndGame
 * channel, so a test that checks events sets the variable first and drains the recorder before it
 * acts. One test lets real physics steps make the contact, and another raises SetLevel so that the
 * level creator lays the row itself.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/combat/champ.h"
#include "game/combat/register.h"
#include "game/level/multiplier.h"
#include "game/level/register_scenery.h"
#include "level_fixture.h"

using namespace game;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

namespace {

// The row's own arithmetic, tried on a holder of its own: the creator's row fields without a track.
struct RowHolder : engine::Component {
  engine::Ref<engine::Transform> _multiplierParent;
  engine::TemplateRef _multiplierTemplate;
  engine::TemplateRef _multiplierEndTemplate;
  // These defaults apply when the JSON leaves a field out: one unit between plates, values from 1
  // in steps of 0.1, end plate at 10. The default-row test depends on them.
  float _multiplierSize = 1;
  float _multiplierMax = 10;
  float _multiplierStep = 0.1f;
  void GenerateMultipliers() {
    // The parent goes in as a plain pointer that is null when the reference is unset or its object
    // was destroyed, and the row code must accept that.
    LayMultiplierRow(_multiplierParent.get(), _multiplierTemplate, _multiplierEndTemplate, _multiplierSize, _multiplierMax,
                     _multiplierStep);
  }
};

// Plates with a label, the shared multiplier and end-of-game channel, a champion whose bodies sit
// on layer 8, and a row holder whose fifth child is the slot the row is laid on.
class RowWorld : public leveltest::LevelWorld {
 protected:
  // The base SetUp comes first because it registers the game types and writes the shared assets.
  // The types used here must be registered before a template naming them is instantiated.
  void SetUp() override {
    LevelWorld::SetUp();
    auto& r = engine::TypeRegistry::global();
    engine::registerPhysicsTypes(r);
    engine::registerUiTypes(r);
    registerCombatTypes(r);
    registerSceneryTypes(r);
    // Registration ties the JSON keys to the members. A template can then set any of the six, and
    // the rest keep the values from the struct.
    r.component<RowHolder>("RowHolder")
        .field("_multiplierParent", &RowHolder::_multiplierParent)
        .field("_multiplierTemplate", &RowHolder::_multiplierTemplate)
        .field("_multiplierEndTemplate", &RowHolder::_multiplierEndTemplate)
        .field("_multiplierSize", &RowHolder::_multiplierSize)
        .field("_multiplierMax", &RowHolder::_multiplierMax)
        .field("_multiplierStep", &RowHolder::_multiplierStep);

    files.write("assets/GameMultiplier.json", R"({"type": "FloatSO", "_value": 1})");
    // The value is a list of layer numbers, not a bit mask: bodies on 8 and 31 count, one on 9
    // does not.
    files.write("assets/ChampLayer.json", R"({"type": "LayerMaskSO", "_value": [8, 31]})");
    files.write("assets/EndGame.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/ChampStrength.json", R"({"type": "FloatSO", "_value": 10})");
    files.write("assets/Force.json", R"({"type": "FloatSO", "_value": 10})");
    files.write("assets/MaxVelocity.json", R"({"type": "FloatSO", "_value": 30})");
    // The two templates differ in height, 0.5 against 0, but share z 2, so the end plate continues
    // the spacing of the row without a jump.
    plateTemplate("plate", "Plate", 0.5f);
    plateTemplate("endplate", "End Plate", 0);
    // Head hangs below Hips, so a bounce has to reach bodies at more than one depth. Gravity is
    // off on both, which keeps a velocity set by a test unchanged until the plate replaces it.
    files.write("templates/champ.json", R"({"name": "Champ", "components": [{"type": "Champ",
        "_strength": {"asset": "ChampStrength"}, "_force": {"asset": "Force"}, "_maxVelocity": {"asset": "MaxVelocity"}}],
      "children": [{"name": "Hips", "layer": 8, "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}],
        "children": [{"name": "Head", "layer": 8, "position": [0, 0.6, 0], "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.2}]}]}]})");
  }

  // The label reference is a path that starts at the root object, so `name` has to be both the
  // object's name and the first part of that path.
  void plateTemplate(const std::string& file, const std::string& name, float y) {
    files.write("templates/" + file + ".json", R"({"name": ")" + name + R"(", "position": [0, )" + std::to_string(y) + R"(, 2],
      "components": [{"type": "Multiplier", "_text": {"component": ")" +
                                                   name + R"(/Label:Text"}, "_champLayer": {"asset": "ChampLayer"},
                      "_endGameTrigger": {"asset": "EndGame"}, "_gameMultiplier": {"asset": "GameMultiplier"}}],
      "children": [{"name": "Label", "components": [{"type": "Text"}]}]})");
  }

  // A generator whose row goes under Holder/Slot, with these fields on top of the templates.
  RowHolder& generator(const std::string& fields) {
    return generator(fields, R"("_multiplierTemplate": {"template": "plate"}, "_multiplierEndTemplate": {"template": "endplate"})");
  }
  // The counter gives each holder its own template file, so several can exist in one test with
  // different fields. The comma before `fields` is added only when there are some, as the JSON
  // would not parse otherwise.
  RowHolder& generator(const std::string& fields, const std::string& templates) {
    const std::string name = "holder" + std::to_string(holders_++);
    files.write("templates/" + name + ".json", R"({"name": "Holder", "children": [{"name": "Slot", "position": [0, 0, 100]}],
      "components": [{"type": "RowHolder", "_multiplierParent": {"object": "Holder/Slot"}, )" +
                                                   templates + (fields.empty() ? "" : ", " + fields) + "}]}");
    return *engine::Template::get(name).instantiate(nullptr).getComponent<RowHolder>();
  }

  // Reads the plates in child order as label and local z. Local matters because the slot itself
  // stands at z 100: the first plate reads 2, not 102.
  static std::vector<std::pair<std::string, float>> row(const engine::Transform& slot) {
    std::vector<std::pair<std::string, float>> out;
    for (engine::Transform* t : slot.children()) out.emplace_back(label(t->object()), t->localPosition().z);
    return out;
  }
  static std::string label(const engine::SceneObject& plate) {
    return plate.transform().find("Label")->object().getComponent<engine::ui::Text>()->text();
  }
  static engine::Transform& slotOf(RowHolder& g) { return *g.transform().find("Slot"); }

  // Replaces the template's position with `at`, then gives the plate its value through Init, which
  // is also what the label text comes from.
  Multiplier& plate(float value, const engine::Vec3& at = engine::Vec3(0)) {
    engine::SceneObject& o = engine::Template::get("plate").instantiate(nullptr);
    o.transform().setPosition(at);
    auto* m = o.getComponent<Multiplier>();
    m->Init(value);
    return *m;
  }
  engine::SceneObject& champ() { return engine::Template::get("champ").instantiate(nullptr); }
  // Only `other` is filled in, which is enough for contactBegin and lets a test report a hit
  // without running physics.
  static engine::Contact touch(engine::SceneObject& other) {
    engine::Contact c;
    c.other = &other;
    return c;
  }
  // The path is relative to the champion's root, so the nested body is "Hips/Head". A wrong path
  // would dereference null.
  static engine::RigidBody& body(engine::SceneObject& champ, const char* path) {
    return *champ.transform().find(path)->object().getComponent<engine::RigidBody>();
  }
  float multiplier() { return fvar("GameMultiplier").Value(); }

  // Records variable writes and channel raises in order. take() returns what was heard so far and
  // empties the list, so a call before the act discards the noise of the setup.
  flowtest::Events events;

 private:
  int holders_ = 0;
};

}  // namespace

// With step 0.5 and maximum 3, plates go down for 1, 1.5, 2 and 2.5; the sum then reaches 3, which
// is no longer below the maximum, so the end plate takes it at z 6. The end plate carries the
// running value rather than the maximum, which is why a maximum of -4 still shows x1.
TEST_F(RowWorld, RowRunsInAccumulatedStepsBelowTheMaximumThenTheEndPlate) {
  using Row = std::vector<std::pair<std::string, float>>;
  struct Case {
    const char* fields;
    Row expected;
  };
  // Steps of 0.5 and 0.25 are exact in binary, so these sums meet the maximum exactly. In the last
  // case 1 + 1e-9 rounds back to 1 as a float: one plate is laid, the value has not moved, and the
  // end plate follows at z 3.
  const Case cases[] = {
      // Both templates stand at z 2 under the slot; the spacing comes on top of that.
      {R"("_multiplierStep": 0.5, "_multiplierMax": 3)", {{"x1", 2}, {"x1.5", 3}, {"x2", 4}, {"x2.5", 5}, {"x3", 6}}},
      {R"("_multiplierStep": 0.25, "_multiplierMax": 2)", {{"x1", 2}, {"x1.25", 3}, {"x1.5", 4}, {"x1.75", 5}, {"x2", 6}}},
      {R"("_multiplierStep": 0.5, "_multiplierMax": 2, "_multiplierSize": 3)", {{"x1", 2}, {"x1.5", 5}, {"x2", 8}}},
      {R"("_multiplierMax": 1)", {{"x1", 2}}},
      {R"("_multiplierMax": -4)", {{"x1", 2}}},
      // A step that can never reach the maximum lays the end plate alone.
      {R"("_multiplierStep": 0)", {{"x1", 2}}},
      {R"("_multiplierStep": -0.1)", {{"x1", 2}}},
      // One too small to move the value stops the row where it stalls.
      {R"("_multiplierStep": 1e-9)", {{"x1", 2}, {"x1", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    RowHolder& g = generator(c.fields);
    g.GenerateMultipliers();
    EXPECT_EQ(row(slotOf(g)), c.expected);
  }
}

// Index i stands at z 2 + i and shows about 1 + i / 10, so index 45 reads x5.5. Rounding matters
// at the end: after 90 additions the sum lies just above 10, which stops the row there. A sum just
// below 10 would add one more plate.
TEST_F(RowWorld, DefaultRowIsNinetyPlatesAndAnEndPlateAtTen) {
  RowHolder& g = generator("");
  g.GenerateMultipliers();
  const auto laid = row(slotOf(g));
  // The size must be fatal when wrong, since the lines below index up to 90.
  ASSERT_THAT(laid, SizeIs(91));
  EXPECT_EQ(laid[0], (std::pair<std::string, float>("x1", 2)));
  EXPECT_EQ(laid[1], (std::pair<std::string, float>("x1.1", 3)));
  EXPECT_EQ(laid[45].first, "x5.5");
  EXPECT_EQ(laid[89], (std::pair<std::string, float>("x9.9", 91)));
  EXPECT_EQ(laid[90], (std::pair<std::string, float>("x10", 92)));
  engine::SceneObject& end = slotOf(g).child(90)->object();
  EXPECT_EQ(end.name(), "End Plate");
  // Accumulated, not recomputed as 1 + 90 * 0.1, which would be exactly 10.
  EXPECT_EQ(end.getComponent<Multiplier>()->Value(), 10.0000019f);
  EXPECT_THAT(log.lines, IsEmpty());
}

// Without a parent or a plate template the call leaves the hierarchy as it was; without an end
// template it still lays the plates and logs the gap.
TEST_F(RowWorld, MissingPiecesOfTheConfiguration) {
  // No parent, or no plate: nothing at all.
  RowHolder& noPlate = generator("", R"("_multiplierEndTemplate": {"template": "endplate"})");
  noPlate.GenerateMultipliers();
  EXPECT_EQ(slotOf(noPlate).childCount(), 0);

  files.write("templates/orphan.json", R"({"name": "Orphan", "components": [{"type": "RowHolder",
    "_multiplierTemplate": {"template": "plate"}, "_multiplierEndTemplate": {"template": "endplate"}}]})");
  engine::SceneObject& orphan = engine::Template::get("orphan").instantiate(nullptr);
  orphan.getComponent<RowHolder>()->GenerateMultipliers();
  EXPECT_EQ(orphan.transform().childCount(), 0);

  // A destroyed parent counts as none.
  RowHolder& gone = generator("");
  engine::destroyNow(slotOf(gone).object());
  gone.GenerateMultipliers();
  EXPECT_EQ(gone.transform().childCount(), 0);

  // No end plate: the plates are laid, the gap is reported.
  log.lines.clear();
  // Step 0.5 up to 2 gives plates at 1 and 1.5, and the value 2 is left without a plate.
  RowHolder& open = generator(R"("_multiplierStep": 0.5, "_multiplierMax": 2)", R"("_multiplierTemplate": {"template": "plate"})");
  open.GenerateMultipliers();
  EXPECT_EQ(row(slotOf(open)), (std::vector<std::pair<std::string, float>>{{"x1", 2}, {"x1.5", 3}}));
  EXPECT_THAT(log.lines, Contains(HasSubstr("no end plate template")));
}

TEST_F(RowWorld, EveryBuiltTrackGetsItsRowOnTheEndPieceSlot) {
  // The creator lays the row from its own fields, right after the track is built.
  std::string creator = creatorComponent();
  // Drops the closing brace of the component so that the row fields can be appended to the same
  // JSON object; the literal below closes it again.
  creator.pop_back();
  files.write("templates/creator.json", R"({"name": "Creator", "components": [)" + creator + R"(,
    "_multiplierTemplate": {"template": "plate"}, "_multiplierEndTemplate": {"template": "endplate"},
    "_multiplierStep": 0.5, "_multiplierMax": 2}]})");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    engine::SceneObject& built = engine::Template::get("creator").instantiate(nullptr);
    // Instantiating the creator subscribes it to SetLevel, and raising the channel builds the
    // track and the row before Invoke returns. The end piece is then the last child.
    channel("SetLevel").Invoke();
    engine::Transform& end = *built.transform().child(built.transform().childCount() - 1);
    ASSERT_EQ(end.object().name(), "End");
    EXPECT_EQ(row(*end.find("Row")), (std::vector<std::pair<std::string, float>>{{"x1", 2}, {"x1.5", 3}, {"x2", 4}}));
    for (engine::Transform* t : end.children())
      if (t->object().name() != "Row") {
        // The row belongs to the fifth child alone, so a wrong index would show up here as plates
        // under a sibling.
        EXPECT_EQ(t->childCount(), 0) << t->object().name();
      }
    // A reload takes the creator away with its row; the next one starts clean.
    engine::destroyNow(built);
  }
  EXPECT_EQ(channel("SetLevel").OnTrigger.listenerCount(), 0u) << "the creator left with its scene";
}

// A hit needs both conditions: the body's layer is in the mask and the body belongs to a champion.
// Each of the last two cases breaks exactly one of them.
TEST_F(RowWorld, OnlyChampionBodiesOnTheChampionLayersCount) {
  struct Case {
    const char* what;
    int layer;
    bool champion;
    bool counts;
  };
  const Case cases[] = {
      {"champion body", 8, true, true},
      {"champion body on layer 31", 31, true, true},
      {"champion body off the layers", 9, true, false},
      {"body of someone else", 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fvar("GameMultiplier").Value(1);
    Multiplier& p = plate(3, engine::Vec3(4, 1, 7));
    // The stranger is simply another plate object. It is put on layer 8, so the missing champion
    // is the one reason to ignore it.
    engine::SceneObject& who = c.champion ? champ() : engine::Template::get("plate").instantiate(nullptr);
    engine::SceneObject& hips = c.champion ? who.transform().find("Hips")->object() : who;
    hips.setLayer(c.layer);
    if (c.champion) {
      // The starting velocity tells replacing from adding: an added bounce would give (0, 12, 8),
      // the expected result is (0, 10, 0).
      body(who, "Hips").setVelocity(engine::Vec3(0, 2, 8));
      body(who, "Hips/Head").setVelocity(engine::Vec3(0, 2, 8));
    }

    events.take();
    p.contactBegin(touch(hips));
    if (c.counts) {
      EXPECT_EQ(multiplier(), 3);
      EXPECT_EQ(body(who, "Hips").velocity(), engine::Vec3(0, 10, 0)) << "the bounce replaces the flight";
      EXPECT_EQ(body(who, "Hips/Head").velocity(), engine::Vec3(0, 10, 0)) << "at any depth";
      // The order is part of the contract: the multiplier is written before EndGame is raised, so
      // listeners to the channel read the new value.
      EXPECT_THAT(events.take(), ElementsAre("var GameMultiplier 3", "raise EndGame"));
    } else {
      EXPECT_EQ(multiplier(), 1);
      if (c.champion) {
        EXPECT_EQ(body(who, "Hips").velocity(), engine::Vec3(0, 2, 8));
      }
      EXPECT_THAT(events.take(), IsEmpty());
      // Ignored, not spent: the champion proper still counts afterwards.
      engine::SceneObject& real = champ();
      p.contactBegin(touch(real.transform().find("Hips")->object()));
      EXPECT_EQ(multiplier(), 3);
      engine::destroyNow(real);
    }
    engine::destroyNow(who);
    engine::destroyNow(p.object());
  }
}

// The result is the larger of the two values, and the variable is written only when the plate's is
// strictly greater. With 3 against 3 the single event is the raise.
TEST_F(RowWorld, AHigherMultiplierAlreadyThereStays) {
  struct Case {
    float before, plateValue, after;
    bool written;
  };
  const Case cases[] = {{1, 3, 3, true}, {5, 3, 5, false}, {3, 3, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    fvar("GameMultiplier").Value(c.before);
    Multiplier& p = plate(c.plateValue);
    engine::SceneObject& who = champ();
    events.take();
    p.contactBegin(touch(who.transform().find("Hips")->object()));
    EXPECT_EQ(multiplier(), c.after);
    const std::vector<std::string> heard = events.take();
    EXPECT_EQ(heard.size(), c.written ? 2u : 1u);
    EXPECT_EQ(heard.back(), "raise EndGame") << "the game ends either way";
    EXPECT_EQ(body(who, "Hips").velocity(), engine::Vec3(0, 10, 0));
    engine::destroyNow(who);
    engine::destroyNow(p.object());
  }
}

// A hit raises EndGame, and plates listen to that same channel to switch themselves off. The
// higher plate therefore loses to the lower one that was told first, although 4 would beat 2.
TEST_F(RowWorld, TheFirstPlateTouchedEndsTheGameForEveryPlate) {
  Multiplier& low = plate(2, engine::Vec3(0, 0, 0));
  Multiplier& high = plate(4, engine::Vec3(0, 0, 1));
  engine::SceneObject& who = champ();
  engine::SceneObject& hips = who.transform().find("Hips")->object();
  // Both in one physics step: the second to be told is already switched off.
  events.take();
  low.contactBegin(touch(hips));
  high.contactBegin(touch(hips));
  EXPECT_EQ(multiplier(), 2);
  EXPECT_THAT(events.take(), ElementsAre("var GameMultiplier 2", "raise EndGame"));
  EXPECT_EQ(high.transform().position().y, 0) << "a plate that did not count does not rise";

  // Whoever raises the channel, plates laid before it stop counting.
  Multiplier& fresh = plate(6, engine::Vec3(0, 0, 2));
  // This plate was laid after the first raise and is still live. Its 6 would beat the stored 2, so
  // an unchanged 2 proves that the raise switched it off.
  channel("EndGame").Invoke();
  fresh.contactBegin(touch(hips));
  EXPECT_EQ(multiplier(), 2);
}

TEST_F(RowWorld, TheHitPlateRisesFiveUnitsOverASecondOfRealTime) {
  Multiplier& p = plate(3, engine::Vec3(4, 1, 7));
  engine::SceneObject& who = champ();
  world.world.clock().setTimeScale(0);  // real time drives the rise, even with the game paused
  p.contactBegin(touch(who.transform().find("Hips")->object()));
  // Two frames of 0.25 make half a second, so the plate has risen 2.5 of its 5 units. The three
  // frames after that run past the full second and show that the end height is not overshot.
  world.frames(2, 0.25);
  EXPECT_NEAR(p.transform().position().y, 1 + 2.5f, 1e-4f);
  world.frames(3, 0.25);
  EXPECT_EQ(p.transform().position(), engine::Vec3(4, 6, 7)) << "x and z stay, y lands exactly";
}

TEST_F(RowWorld, APlateDestroyedWhileRisingIsLeftAlone) {
  Multiplier& p = plate(3);
  engine::SceneObject& who = champ();
  // Counted while the plate exists, so destroying it must lower the number by exactly one.
  const size_t listening = channel("EndGame").OnTrigger.listenerCount();
  p.contactBegin(touch(who.transform().find("Hips")->object()));
  world.frames(2, 0.25);
  // A restart within the rise: the level scene goes, the tween runs on.
  engine::destroyNow(p.object());
  EXPECT_EQ(channel("EndGame").OnTrigger.listenerCount(), listening - 1);
  // Half a second of the rise is left. These four frames cover it and more, so the tween has to
  // meet the destroyed plate and pass over it quietly.
  world.frames(4, 0.25);
  channel("EndGame").Invoke();
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(RowWorld, AFlyingChampionLandsOnARealPlate) {
  engine::PhysicsWorld::of(world.world).setGravity(engine::Vec3(0, -9.81f, 0));
  Multiplier& p = plate(7, engine::Vec3(0, 0, 0));
  p.object().addComponent<engine::BoxCollider>().setSize(engine::Vec3(4, 0.2f, 4));
  engine::SceneObject& who = champ();
  // The hips' sphere has radius 0.3, so its underside starts 0.7 above the plate's origin. The
  // head is higher up, so the hips land first.
  who.transform().setPosition(engine::Vec3(0, 1, 0));
  body(who, "Hips").setUseGravity(true);
  body(who, "Hips/Head").setUseGravity(true);
  events.take();

  int step = 0;
  // Stops at the step in which the hit is recorded. One more step would let gravity change the
  // velocity that is compared exactly below.
  for (; step < 100 && multiplier() != 7; ++step) world.physicsStep();
  ASSERT_EQ(multiplier(), 7) << "never landed";
  EXPECT_EQ(body(who, "Hips").velocity(), engine::Vec3(0, 10, 0));
  EXPECT_THAT(events.take(), ElementsAre("var GameMultiplier 7", "raise EndGame"));
}

// Trailing zeros and a bare decimal point are dropped. The last value is the accumulated end of
// the default row, which has to read x10 in spite of its rounding error.
TEST_F(RowWorld, LabelsShowAtMostTwoDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{1, "x1"}, {1.5f, "x1.5"}, {2.25f, "x2.25"}, {1.1f, "x1.1"}, {10.0000019f, "x10"}};
  for (const Case& c : cases) EXPECT_EQ(label(plate(c.value).object()), c.text) << c.value;
}
