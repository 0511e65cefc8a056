/*
 * Checks the components that turn shared variables into label text, counted-up numbers and a
 * progress bar, both for what is finally shown and for the writes on the way there. The fixture
 * creates the variables and trigger channels first and the JSON scenes refer to them by name, so a
 * test changes a variable in C++ and watches the spawned component answer. Texts are read back
 * with textsAt, which takes them out of the trace; a bare call to it discards earlier writes
 * before the step under test. Time given to until counts from the last origin, not from the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <typeindex>
#include <vector>

#include "game/ui/notices.h"
#include "game/ui/value_displays.h"
#include "ui_fixture.h"

using namespace engine;
using game::TriggerChannelSO;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Compared whole, not as a part, so it has to match the logged message to the letter.
const char* const kNoVariable = "Can't set text! No variable so set.";

// Scene text for one label. A null name is written as a JSON null, which leaves that reference
// unset: label(nullptr, "Level") gives "_floatValue": null and "_intValue": {"asset": "Level"}.
std::string label(const char* floatVar, const char* intVar) {
  auto ref = [](const char* name) { return name ? std::string(R"({"asset": ")") + name + "\"}" : std::string("null"); };
  return std::string(R"({"name": "Label", "components": [{"type": "Text"}, {"type": "TextValueUpdater",
    "_uiText": {"component": "Label:Text"}, "_prefix": "Lv ", "_floatValue": )") +
         ref(floatVar) + R"(, "_intValue": )" + ref(intVar) + "}]}";
}

// Whole numbers only, each at least the one before: what a count or glide upwards shows.
void expectCountsUp(const std::vector<std::string>& texts, int from, int to) {
  // An ASSERT here leaves only this helper, and the calling test goes on. It has to come first
  // because front() and back() below need a non-empty list.
  ASSERT_FALSE(texts.empty());
  // Starting from `from` holds the first text to the lower bound too. Repeats are allowed: 10, 11,
  // 11, 15 passes, while 11 after 12 fails.
  int previous = from;
  for (const std::string& s : texts) {
    // Must precede std::stoi, which would read "12.5" as 12 and hide the fraction.
    ASSERT_EQ(s.find('.'), std::string::npos) << s;
    const int n = std::stoi(s);
    EXPECT_GE(n, previous) << s;
    EXPECT_LE(n, to) << s;
    previous = n;
  }
  // The bounds in the loop would also accept a count that began late or stopped short, so both
  // ends are pinned.
  EXPECT_EQ(texts.front(), std::to_string(from));
  EXPECT_EQ(texts.back(), std::to_string(to));
}

// The variables are member initialisers, so they exist before a test body spawns a scene that
// names them, and before the members of a derived fixture do.
class ValueDisplays : public ui_test::UiFixture {
 protected:
  Quellan::FloatSO& value = floatVar("Value", 0);
  Quellan::IntSO& level = intVar("Level", 0);
  Quellan::FloatSO& strength = floatVar("Strength", 10);
  Quellan::FloatSO& multiplier = floatVar("Multiplier", 1);
  Quellan::FloatSO& levelLength = floatVar("LevelLength", 100);
  Quellan::FloatSO& progression = floatVar("Progression", 0);
  TriggerChannelSO& gameStart = asset<TriggerChannelSO>("GameStart");
  TriggerChannelSO& gameEnd = asset<TriggerChannelSO>("GameEnd");
  TriggerChannelSO& gameFail = asset<TriggerChannelSO>("GameFail");

  // Looks an operation up by its registered name. A missing type or name fails the test, yet a
  // reference still has to be returned; the static empty operation outlives the call and spares a
  // null dereference.
  const Operation& op(const char* type, const char* name) {
    const TypeInfo* info = TypeRegistry::global().find(type);
    EXPECT_NE(info, nullptr) << type;
    const Operation* o = info ? info->op(name) : nullptr;
    EXPECT_NE(o, nullptr) << type << "." << name;
    static const Operation none;
    return o ? *o : none;
  }
  // Runs a component's method through the type registry instead of calling it in C++, so the test
  // also fails when the name is not registered. `arg` stays null for operations without a
  // parameter.
  template <class C>
  void call(C& component, const char* type, const char* name, const std::any* arg = nullptr) {
    op(type, name).call(CallTarget{&component.object(), &component, nullptr}, arg);
  }
};

}  // namespace

// --- TextValueUpdater ---------------------------------------------------------------------------

TEST_F(ValueDisplays, TextShowsPrefixAndVariable) {
  struct Case {
    const char* floatVar;
    const char* intVar;
    float f;
    int i;
    const char* shown;
  };
  // Floats show at most two decimals, rounded, without trailing zeros: 3.146 gives 3.15 and 3.10
  // gives 3.1. -0.004 rounds to zero and must not show as -0. With both variables set, the float
  // is the one shown.
  const Case cases[] = {
      {nullptr, "Level", 0, 7, "Lv 7"},       {nullptr, "Level", 0, -12, "Lv -12"}, {"Value", nullptr, 3.146f, 0, "Lv 3.15"},
      {"Value", nullptr, 3.10f, 0, "Lv 3.1"}, {"Value", nullptr, 3, 0, "Lv 3"},     {"Value", nullptr, -0.004f, 0, "Lv 0"},
      {"Value", "Level", 2.5f, 9, "Lv 2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Set before the label is spawned, so the check is on its first text and not on its answer to
    // a change.
    value.Value(c.f);
    level.Value(c.i);
    SceneObject& o = spawn(label(c.floatVar, c.intVar));
    t.frame();
    EXPECT_EQ(o.getComponent<ui::Text>()->text(), c.shown);
    destroyNow(o);
  }
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(ValueDisplays, TextFollowsOnlyTheVariableItShows) {
  SceneObject& o = spawn(label("Value", "Level"));
  t.frame();
  // Drops the first text, leaving only answers to the writes below.
  textsAt("Label");
  value.Value(4.25f);
  level.Value(3);  // ignored altogether: the float variable wins
  EXPECT_THAT(textsAt("Label"), ElementsAre("Lv 4.25"));
  // The second label has the same path, and textsAt could not tell the two apart.
  destroyNow(o);

  spawn(label(nullptr, "Level"));
  t.frame();
  textsAt("Label");
  level.Value(8);
  EXPECT_THAT(textsAt("Label"), ElementsAre("Lv 8"));
}

// An integer text waits for the next change after re-activation; a float text refreshes at once.
TEST_F(ValueDisplays, ReactivationRefreshesOnlyAFloatText) {
  struct Case {
    const char* floatVar;
    const char* intVar;
    std::vector<std::string> onActivation;
  };
  // Both variables go from 1 to 6 while the label is inactive; only the float label is expected to
  // show the 6 on activation.
  const Case cases[] = {{nullptr, "Level", {}}, {"Value", nullptr, {"Lv 6"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floatVar ? "float" : "int");
    value.Value(1);
    level.Value(1);
    SceneObject& o = spawn(label(c.floatVar, c.intVar));
    t.frame();
    o.setActive(false);
    value.Value(6);
    level.Value(6);
    textsAt("Label");
    o.setActive(true);
    // No frame runs between activation and this check, so the refresh has to happen inside
    // setActive itself.
    EXPECT_EQ(textsAt("Label"), c.onActivation);
    // Both kinds must be listening again by now, and the write to the variable that is not shown
    // must add no second text.
    value.Value(7);
    level.Value(7);
    EXPECT_THAT(textsAt("Label"), ElementsAre("Lv 7"));
    destroyNow(o);
  }
}

TEST_F(ValueDisplays, TextWithoutVariableLogsEachTimeAndWritesNothing) {
  SceneObject& o = spawn(label(nullptr, nullptr));
  // Assigned to the field itself, since a traced write would turn up in the textsAt check below.
  o.getComponent<ui::Text>()->text_ = "kept";
  t.frame();
  EXPECT_THAT(log.errors, ElementsAre(kNoVariable));
  call(*o.getComponent<game::TextValueUpdater>(), "TextValueUpdater", "SetText");
  EXPECT_THAT(log.errors, ElementsAre(kNoVariable, kNoVariable));
  EXPECT_TRUE(textsAt("Label").empty());
  EXPECT_EQ(o.getComponent<ui::Text>()->text(), "kept");
}

// --- StrengthTextUpdater ------------------------------------------------------------------------

TEST_F(ValueDisplays, StrengthTextGlidesToEveryNewValueOverASecond) {
  spawn(R"({"name": "Strength", "components": [{"type": "Text"},
    {"type": "StrengthTextUpdater", "_text": {"component": "Strength:Text"}, "_strength": {"asset": "Strength"}}]})");
  t.frame();
  EXPECT_EQ(textsAt("Strength").back(), "10") << "the value as it is, before the first frame";
  // Longer than the one-second glide, so nothing is still under way when the strength changes.
  until(1.2);
  textsAt("Strength");
  resetOrigin();
  strength.Value(15);
  until(0.5);
  const std::vector<std::string> firstHalf = textsAt("Strength");
  ASSERT_FALSE(firstHalf.empty());
  // Half of the way from 10 to 15 is 12.5, which may show as either neighbour.
  EXPECT_THAT(firstHalf.back(), ::testing::AnyOf("12", "13"));
  until(1.05);
  // textsAt has already taken the first half out of the trace, so the two halves are joined to
  // check the whole glide.
  std::vector<std::string> all = firstHalf;
  for (std::string& s : textsAt("Strength")) all.push_back(s);
  expectCountsUp(all, 10, 15);
}

// A change while a glide runs replaces it: the label goes on from the number it shows toward the
// newest value, never back toward an older target, and is written once a frame at most, even
// when the strength is written many times within one frame.
TEST_F(ValueDisplays, NewStrengthReplacesTheGlideUnderWay) {
  SceneObject& o = spawn(R"({"name": "Strength", "components": [{"type": "Text"},
    {"type": "StrengthTextUpdater", "_text": {"component": "Strength:Text"}, "_strength": {"asset": "Strength"}}]})");
  t.frame();
  until(1.2);
  textsAt("Strength");
  resetOrigin();
  strength.Value(20);
  until(0.5);
  const int halfway = std::stoi(o.getComponent<ui::Text>()->text());
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 20);
  textsAt("Strength");
  // A burst within one frame, ending lower than it started.
  for (float v : {40.f, 60.f, 80.f, 100.f, 30.f}) strength.Value(v);
  // Still counted from the first change: the burst came at 0.5 s, so its glide is halfway here and
  // over by 1.55 s.
  until(1.0);
  std::vector<TextWrite> writes = textWritesAt("Strength");
  until(1.55);
  EXPECT_EQ(o.getComponent<ui::Text>()->text(), "30") << "a second after the last change";
  for (TextWrite& w : textWritesAt("Strength")) writes.push_back(std::move(w));

  ASSERT_FALSE(writes.empty());
  int previous = halfway;
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(writes[i].text);
    // Strictly rising frame numbers rule out two writes in one frame; the first write has none
    // before it to compare with.
    if (i > 0) {
      EXPECT_GT(writes[i].frame, writes[i - 1].frame) << "one write per frame";
    }
    const int n = std::stoi(writes[i].text);
    EXPECT_GE(n, previous) << "on from the number shown, never back";
    EXPECT_LE(n, 30) << "no older, higher target writes any more";
    previous = n;
  }
}

// --- BuildUpToVal and TotalPoints ---------------------------------------------------------------

TEST_F(ValueDisplays, CountUpReachesTheRoundedTargetInHalfASecond) {
  SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal"}]})");
  auto& count = *o.getComponent<game::BuildUpToVal>();
  t.frame();
  // The target rounds to 42. At 0.3 s of a half-second count the label should be near 25, and the
  // wide band below leaves room for frame steps.
  count.Play(42.4f);
  until(0.3);
  const int midway = std::stoi(o.getComponent<ui::Text>()->text());
  EXPECT_GT(midway, 15);
  EXPECT_LT(midway, 35);
  until(0.55);
  expectCountsUp(textsAt("Total"), 0, 42);
}

// Every form of Play is wired by a name of its own.
TEST_F(ValueDisplays, CountUpFormsByName) {
  auto& seven = intVar("Seven", 7);
  auto& half = floatVar("Half", 2.5f);
  struct Case {
    const char* op;
    // std::any keeps the exact type it was given, so each argument is built as the very type its
    // form takes.
    std::type_index param;
    std::any arg;
    const char* end;
  };
  // 12.5 ends at 13 and 2.5 at 3: halves round up, where rounding to even would give 12 and 2.
  const Case cases[] = {
      {"Play", typeid(float), std::any(12.5f), "13"},
      {"PlayInt", typeid(int), std::any(5), "5"},
      {"PlayIntSO", typeid(Quellan::IntSO*), std::any(&seven), "7"},
      {"PlayFloatSO", typeid(Quellan::FloatSO*), std::any(&half), "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal"}]})");
    EXPECT_EQ(op("BuildUpToVal", c.op).param, c.param);
    call(*o.getComponent<game::BuildUpToVal>(), "BuildUpToVal", c.op, &c.arg);
    t.frames(40);
    EXPECT_EQ(o.getComponent<ui::Text>()->text(), c.end);
    destroyNow(o);
  }
}

// As a scene wires it: a configured call that names the variable to count up to.
TEST_F(ValueDisplays, CountUpWiredFromContent) {
  intVar("Seven", 7);
  SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal"}, {"type": "UiGroup"},
    {"type": "UIItemHider", "OnEnd": [{"target": {"component": "Total:BuildUpToVal"}, "call": "PlayIntSO", "arg": {"asset": "Seven"}}]}]})");
  // Raised directly, so the test does not depend on when the hider itself would raise it.
  o.getComponent<game::UIItemHider>()->OnEnd.Invoke();
  t.frames(40);
  EXPECT_EQ(o.getComponent<ui::Text>()->text(), "7");
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(ValueDisplays, CountUpFromNoVariableIsReported) {
  SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal"}]})");
  auto& count = *o.getComponent<game::BuildUpToVal>();
  // The cast picks the overload; a bare nullptr would fit both pointer forms.
  count.Play(static_cast<Quellan::IntSO*>(nullptr));
  count.Play(static_cast<Quellan::FloatSO*>(nullptr));
  // Longer than a whole count-up, so a glide started in spite of the error would have written by
  // now.
  t.frames(40);
  ASSERT_EQ(log.errors.size(), 2u);
  EXPECT_THAT(log.errors[0], HasSubstr("\"Total\": BuildUpToVal.Play was given no IntSO"));
  EXPECT_THAT(log.errors[1], HasSubstr("no FloatSO"));
  EXPECT_TRUE(textsAt("Total").empty());
}

// A restart within a count-up destroys the label; the glide then writes nothing.
TEST_F(ValueDisplays, CountUpStopsWithItsLabel) {
  // The longer duration leaves most of the count still to run when the label goes after 10 frames,
  // a sixth of a second.
  SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal", "_duration": 1}]})");
  o.getComponent<game::BuildUpToVal>()->Play(100.0f);
  t.frames(10);
  destroyNow(o);
  textsAt("Total");
  t.frames(70);
  EXPECT_TRUE(textsAt("Total").empty());
  EXPECT_TRUE(log.errors.empty());
}

// 12 times 2.5 is 30, so the count must run from 0 to 30.
TEST_F(ValueDisplays, TotalCountsUpToStrengthTimesMultiplier) {
  strength.Value(12);
  multiplier.Value(2.5f);
  SceneObject& o = spawn(R"({"name": "Total", "components": [{"type": "Text"}, {"type": "BuildUpToVal"},
    {"type": "TotalPoints", "_strength": {"asset": "Strength"}, "_multiplier": {"asset": "Multiplier"},
     "_buildUp": {"component": "Total:BuildUpToVal"}}]})");
  t.frame();
  call(*o.getComponent<game::TotalPoints>(), "TotalPoints", "SetText");
  until(0.6);
  expectCountsUp(textsAt("Total"), 0, 30);
  EXPECT_EQ(strength.Value(), 12) << "the product is a temporary; the variables stay";
  EXPECT_EQ(multiplier.Value(), 2.5f);
}

// --- Progress -----------------------------------------------------------------------------------

class Progress : public ValueDisplays {
 protected:
  // Spawned as members, after the base fixture has made the assets they name; `slider` must follow
  // `bar`, which it is read from.
  SceneObject& tracker = spawn(R"({"name": "Tracker", "components": [{"type": "ProgressionUpdater",
    "_levelLength": {"asset": "LevelLength"}, "_progression": {"asset": "Progression"}, "_gameStart": {"asset": "GameStart"},
    "_gameEnd": {"asset": "GameEnd"}, "_gameFail": {"asset": "GameFail"}}]})");
  SceneObject& bar = spawn(R"({"name": "Bar", "components": [{"type": "Slider"},
    {"type": "ProgressionDisplayer", "_progression": {"asset": "Progression"}, "_slider": {"component": "Bar:Slider"}}]})");
  ui::Slider& slider = *bar.getComponent<ui::Slider>();
  // Counts notifications, which come with each write of the progress, even one that leaves the
  // value as it was.
  struct Writes {
    int count = 0;
    void Heard(float) { ++count; }
  } writes;

  void SetUp() override { progression.OnChange.subscribe(bind<&Writes::Heard>(&writes)); }
  // Takes back the same binding, because `writes` goes away with the fixture.
  void TearDown() override { progression.OnChange.unsubscribe(bind<&Writes::Heard>(&writes)); }
  // Only z decides the progress; x is set to 3 to show that a sideways offset does not count.
  void at(float z) { tracker.transform().setPosition(Vec3(3, 0, z)); }
};

// Behind the start reads 0, past the end 1. A level without length is either reached or not:
// never NaN.
TEST_F(Progress, PositionAlongTheLevelBecomesProgress) {
  struct Case {
    float length;
    float z;
    float progress;
  };
  // With a length of 0 or less the progress jumps from 0 to 1 where z reaches the length: for -10,
  // z -20 gives 0 and z -10 gives 1.
  const Case cases[] = {{100, -5, 0}, {100, 0, 0}, {100, 50, 0.5f}, {100, 100, 1}, {100, 130, 1}, {0, -1, 0},
                        {0, 0, 1},    {0, 5, 1},   {-10, -20, 0},   {-10, -10, 1}, {-10, 4, 1}};
  // One start serves every case, so the length has to be read afresh while the run is on.
  gameStart.Invoke();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.z));
    levelLength.Value(c.length);
    at(c.z);
    t.frame();
    EXPECT_FLOAT_EQ(progression.Value(), c.progress);
    EXPECT_FLOAT_EQ(slider.value(), c.progress);
  }
}

// Measured from the run's start to its end or failure, every frame even without movement; a
// later start measures again.
TEST_F(Progress, MeasuresOnlyWhileTheRunIsOn) {
  at(20);
  t.frames(3);
  EXPECT_EQ(writes.count, 0) << "idle before the run starts";
  EXPECT_EQ(slider.value(), 0) << "the bar waits for a change rather than reading the progress";

  gameStart.Invoke();
  t.frames(3);
  EXPECT_EQ(writes.count, 3) << "one write a frame, changed or not";
  EXPECT_FLOAT_EQ(progression.Value(), 0.2f);

  for (TriggerChannelSO* stop : {&gameFail, &gameEnd}) {
    SCOPED_TRACE(stop->assetName());
    // The start is needed again because the previous stop ended the measuring.
    gameStart.Invoke();
    t.frame();
    stop->Invoke();
    // Taken after the stop, since the frame before it wrote once. Measuring on at z 60 would raise
    // the count and read 0.6.
    const int before = writes.count;
    at(60);
    t.frames(3);
    EXPECT_EQ(writes.count, before);
    EXPECT_FLOAT_EQ(progression.Value(), 0.2f);
    // Back to 20, so that the next start writes 0.2 again and the same check holds.
    at(20);
  }

  tracker.setActive(false);
  // The run was ended in the loop above, so only this start could set the tracker measuring, and
  // it must not be made up for on activation.
  gameStart.Invoke();
  at(80);
  tracker.setActive(true);
  t.frame();
  EXPECT_FLOAT_EQ(progression.Value(), 0.2f) << "an inactive tracker hears no start";
  gameStart.Invoke();
  t.frame();
  EXPECT_FLOAT_EQ(progression.Value(), 0.8f);
}

TEST_F(Progress, StartAndStopByName) {
  auto& updater = *tracker.getComponent<game::ProgressionUpdater>();
  at(50);
  call(updater, "ProgressionUpdater", "StartUpdating");
  t.frame();
  EXPECT_FLOAT_EQ(progression.Value(), 0.5f);
  call(updater, "ProgressionUpdater", "StopUpdating");
  // Still measuring here would give 0.9.
  at(90);
  t.frame();
  EXPECT_FLOAT_EQ(progression.Value(), 0.5f);
}

// --- Wiring -------------------------------------------------------------------------------------

TEST_F(ValueDisplays, MissingReferencesAreReported) {
  spawn(R"({"name": "Bare", "components": [{"type": "BuildUpToVal"}, {"type": "TotalPoints"}, {"type": "ProgressionDisplayer"}]})");
  // One error for each component, in the order they stand in the scene, with the missing fields
  // gathered into one message.
  ASSERT_EQ(log.errors.size(), 3u);
  EXPECT_THAT(log.errors[0], HasSubstr("\"Bare\": BuildUpToVal is missing a Text on its own object"));
  EXPECT_THAT(log.errors[1], HasSubstr("TotalPoints is missing _strength, _multiplier, _buildUp"));
  EXPECT_THAT(log.errors[2], HasSubstr("ProgressionDisplayer is missing _progression, _slider"));
  // A change and two more frames must neither repeat the reports nor bring new ones.
  progression.Value(0.5f);
  t.frames(2);
  EXPECT_EQ(log.errors.size(), 3u);
}
