/*
 * Pins down how the game's shared variables behave when written, read, combined, loaded and called
 * from data. A write stores the value first and then calls the listeners with the difference, or
 * with an empty value for kinds that cannot be subtracted. Small recorder structs subscribe to the
 * change event, and the tests compare what they collected. Operators give unnamed temporaries,
 * while assets carry a name that the trace reports. The later tests write JSON files to a
 * temporary content folder and read them through the global asset table, which is shared state and
 * so is reset where assets are made by hand.
 */
#include <climits>
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/data/asset.h"
#include "engine/data/content_error.h"
#include "engine/data/wired_event.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace Quellan;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Listeners that note what they saw, and what the variable held when they saw it.
struct FloatWatcher {
  // The watcher borrows the variable, the log and the victim, so these must outlive every
  // notification it receives. Several watchers can share one log, which is how the order between
  // listeners becomes visible.
  FloatSO* var = nullptr;
  std::vector<std::string>* log = nullptr;
  std::string name;
  FloatWatcher* victim = nullptr;  // unsubscribed from inside the handler
  void OnChange(float change) {
    log->push_back(name + ":" + std::to_string(change) + "@" + std::to_string(var->Value()));
    // A newly made binding with the same method and object matches the subscribed one, so no
    // handle has to be kept for removal.
    if (victim) var->OnChange.unsubscribe(engine::bind<&FloatWatcher::OnChange>(victim));
  }
};

struct IntWatcher {
  std::vector<int> changes;
  void OnChange(int change) { changes.push_back(change); }
};

// The handler's parameter has the variable's own value type, so one template serves bool, vectors,
// references, masks and curves alike.
template <class T>
struct Seen {
  std::vector<T> changes;
  void OnChange(T change) { changes.push_back(change); }
};

}  // namespace

TEST(Variables, FloatWriteNotifiesEveryListenerInOrderWithTheNewValueInPlace) {
  FloatSO v(3);
  std::vector<std::string> log;
  FloatWatcher a{&v, &log, "a"}, b{&v, &log, "b"};
  v.OnChange.subscribe(engine::bind<&FloatWatcher::OnChange>(&a));
  v.OnChange.subscribe(engine::bind<&FloatWatcher::OnChange>(&b));
  v.Value(5);
  EXPECT_THAT(log, ElementsAre("a:2.000000@5.000000", "b:2.000000@5.000000"));
}

// A write is an event even when the value stays the same, and the event does not merge equal
// subscriptions.
TEST(Variables, EveryWriteNotifiesEvenWithoutAChangeAndDoubleSubscriptionsRunTwice) {
  IntSO v(7);
  IntWatcher w;
  v.OnChange.subscribe(engine::bind<&IntWatcher::OnChange>(&w));
  v.OnChange.subscribe(engine::bind<&IntWatcher::OnChange>(&w));
  v.Value(7);
  // Writing 7 over 7 gives a change of 0, and the two subscriptions turn that single write into
  // two entries.
  EXPECT_THAT(w.changes, ElementsAre(0, 0));
  v.OnChange.unsubscribe(engine::bind<&IntWatcher::OnChange>(&w));
  v.OnChange.unsubscribe(engine::bind<&IntWatcher::OnChange>(&w));
  v.OnChange.unsubscribe(engine::bind<&IntWatcher::OnChange>(&w));  // not there any more: nothing
  v.Value(8);
  // The size still being 2 after writing 8 shows that no subscription survived the removals.
  EXPECT_EQ(w.changes.size(), 2u);
}

TEST(Variables, KindsWithoutArithmeticDeliverAnEmptyChange) {
  engine::testing::TestWorld world;
  engine::SceneObject& obj = world.make("Target");

  BoolSO b(true);
  Seen<bool> sb;
  b.OnChange.subscribe(engine::bind<&Seen<bool>::OnChange>(&sb));
  b.Value(false);
  b.Value(true);
  // The second write sets true and still delivers false, so the argument is an empty value and not
  // the new one. A listener on such a kind has to read the variable itself.
  EXPECT_THAT(sb.changes, ElementsAre(false, false));

  Vector3SO v3;
  // Starting from a non-zero vector makes the check meaningful: a subtracting version would
  // deliver (3, 3, 3) for the next write, while the expected change is zero.
  v3.Value(engine::Vec3(1, 2, 3));
  Seen<engine::Vec3> sv;
  v3.OnChange.subscribe(engine::bind<&Seen<engine::Vec3>::OnChange>(&sv));
  v3.Value(engine::Vec3(4, 5, 6));
  EXPECT_THAT(sv.changes, ElementsAre(engine::Vec3(0)));
  EXPECT_EQ(v3.Value(), engine::Vec3(4, 5, 6));

  TransformSO t;
  Seen<engine::Ref<engine::Transform>> st;
  t.OnChange.subscribe(engine::bind<&Seen<engine::Ref<engine::Transform>>::OnChange>(&st));
  t.Value(&obj.transform());
  // This has to be an ASSERT, because the next line indexes the first entry and would read past
  // the end of an empty vector.
  ASSERT_EQ(st.changes.size(), 1u);
  EXPECT_FALSE(st.changes[0].isSet());
  EXPECT_EQ(t.Value().get(), &obj.transform());

  LayerMaskSO m;
  Seen<LayerMask> sm;
  m.OnChange.subscribe(engine::bind<&Seen<LayerMask>::OnChange>(&sm));
  m.Value(LayerMask(0xff));
  EXPECT_THAT(sm.changes, ElementsAre(LayerMask(0)));

  AnimationCurveSO c;
  Seen<engine::Curve> sc;
  c.OnChange.subscribe(engine::bind<&Seen<engine::Curve>::OnChange>(&sc));
  c.Value(engine::Curve::linear(0, 0, 1, 1));
  ASSERT_EQ(sc.changes.size(), 1u);
  // Curves are told apart here by key count: the delivered change has no keys, while the stored
  // linear curve has its two end keys.
  EXPECT_EQ(sc.changes[0].length(), 0);
  EXPECT_EQ(c.Value().length(), 2);
}

TEST(Variables, TransformVariableReadsEmptyOnceItsObjectIsDestroyed) {
  engine::testing::TestWorld world;
  engine::SceneObject& obj = world.make("Target");
  TransformSO t;
  t.Value(&obj.transform());
  // The variable does not keep its target alive. After the destruction a read gives null instead
  // of a stale pointer, so users of a transform variable must check for null.
  engine::destroyNow(obj);
  EXPECT_EQ(t.Value().get(), nullptr);
}

TEST(Variables, AddAndSetToGoThroughTheSetter) {
  IntSO top(INT_MAX);
  IntWatcher w;
  top.OnChange.subscribe(engine::bind<&IntWatcher::OnChange>(&w));
  // INT_MAX + 1 wraps to INT_MIN, and the change, INT_MIN - INT_MAX, wraps back to 1. Adding -1
  // then returns to INT_MAX with a change of -1.
  top.Add(1);
  EXPECT_EQ(top.Value(), INT_MIN);
  top.Add(-1);
  EXPECT_EQ(top.Value(), INT_MAX);
  EXPECT_THAT(w.changes, ElementsAre(1, -1)) << "the difference wraps the same way the value does";

  FloatSO f(1.5f), source(4);
  Seen<float> sf;
  f.OnChange.subscribe(engine::bind<&Seen<float>::OnChange>(&sf));
  // 1.5 + 2 gives 3.5 with a change of 2, then copying 4 from the source gives a change of 0.5.
  // These numbers are exact in binary, so plain equality is fine here.
  f.Add(2);
  f.SetTo(source);
  EXPECT_EQ(f.Value(), 4.0f);
  EXPECT_EQ(source.Value(), 4.0f);
  EXPECT_THAT(sf.changes, ElementsAre(2.0f, 0.5f));
}

TEST(Variables, IntOperatorsInEveryShape) {
  IntSO v(5), w(3);
  IntWatcher seen;
  v.OnChange.subscribe(engine::bind<&IntWatcher::OnChange>(&seen));
  struct Case {
    const char* what;
    int got;
    int want;
  };
  // Const operands show that the operators need no write access to the variable, and the extreme
  // values feed the wrapping rows.
  const IntSO big(INT_MAX), small(INT_MIN), neg7(-7);
  // Division truncates toward zero and the remainder takes the sign of the left side: -7 / 2 is
  // -3, and -7 % 3 is -1 because -7 = 3 * -2 - 1. Overflow wraps in 32 bits, so INT_MAX * 2 =
  // 4294967294 reads back as -2. Each result converts to int as it is stored in the row.
  const Case cases[] = {
      {"v + w", v + w, 8},
      {"v - w", v - w, 2},
      {"v * w", v * w, 15},
      {"v / w", v / w, 1},
      {"v % w", v % w, 2},
      {"2 - v", 2 - v, -3},
      {"v + 1", v + 1, 6},
      {"1 + v", 1 + v, 6},
      {"12 / v", 12 / v, 2},
      {"12 % v", 12 % v, 2},
      {"v * -2", v * -2, -10},
      {"-7 / 2", neg7 / 2, -3},
      {"-7 % 3", neg7 % 3, -1},
      {"7 % -3", 7 % IntSO(-3), 1},
      {"max + 1", big + 1, INT_MIN},
      {"min - 1", small - 1, INT_MAX},
      {"max * 2", big * 2, -2},
      // No trap and no undefined behaviour on the divisions that have no true answer.
      {"v / 0", v / 0, 0},
      {"v % 0", v % 0, 0},
      {"0 / v0", 3 / IntSO(0), 0},
      {"min / -1", small / -1, INT_MIN},
      {"min % -1", small % -1, 0},
      {"min / min", small / small, 1},
  };
  // The rows share one check, so the label is what identifies a failing expression.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(v.Value(), 5);
  EXPECT_EQ(w.Value(), 3);
  EXPECT_TRUE(seen.changes.empty()) << "operators never write their operands";
  // The result of an operator is itself a variable, but one without an asset name. The tracing
  // test below relies on this to keep intermediate results out of the trace.
  EXPECT_TRUE((v + w).assetName().empty());
}

TEST(Variables, FloatOperatorsInEveryShape) {
  FloatSO v(2.5f), zero(0);
  const FloatSO neg(-7.5f);
  struct Case {
    const char* what;
    float got;
    float want;
  };
  // The float remainder also follows the sign of the left side: -7.5 % 3 is -1.5. For -7.5 % 2.5
  // the result is a zero, and EXPECT_FLOAT_EQ treats -0 and +0 as equal, so that row does not
  // check the sign.
  const Case cases[] = {
      {"1 + v", 1 + v, 3.5f},      {"v - 1", v - 1, 1.5f},      {"v * v", v * v, 6.25f}, {"5 / v", 5 / v, 2.0f}, {"v / 2", v / 2, 1.25f},
      {"neg % 3", neg % 3, -1.5f}, {"neg % v", neg % v, -0.0f}, {"7 % v", 7 % v, 2.0f},  {"v - v", v - v, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
  // Floats keep the usual infinity and NaN for division by zero, unlike the integer kind, which
  // answers 0. The cast yields a plain float, so that the overloaded isinf and isnan have one
  // clear match.
  EXPECT_TRUE(std::isinf(static_cast<float>(v / zero)));
  EXPECT_GT(static_cast<float>(v / zero), 0.0f);
  EXPECT_TRUE(std::isnan(static_cast<float>(zero / zero)));
  EXPECT_TRUE(std::isnan(static_cast<float>(v % 0)));
  EXPECT_EQ(v.Value(), 2.5f);
}

// The implicit int-to-float step is what this shows compiles, so -Wconversion is let through here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
TEST(Variables, LevelLengthExpressionMixesKindsAsPlainNumbers) {
  FloatSO minLength(100), lengthStep(25);
  IntSO level(5);
  // Level 5 gives 5 - 1 = 4 steps of 25 on top of 100, which is 200. The subtraction is done in
  // integers before its result becomes a float.
  const float length = minLength + lengthStep * (level - 1);
  EXPECT_EQ(length, 200.0f);
  IntSO level0(0);
  // Level 0 gives -1 steps, so 100 - 25 = 75: the expression does not clamp a negative step count.
  EXPECT_EQ(static_cast<float>(minLength + lengthStep * (level0 - 1)), 75.0f);
}
#pragma GCC diagnostic pop

TEST(Variables, ListenerRemovedDuringANotificationStillHearsThatWriteOnly) {
  FloatSO v(0);
  std::vector<std::string> log;
  FloatWatcher second{&v, &log, "second"};
  // The first listener carries the second as its victim and must be subscribed ahead of it, so
  // that the removal happens while the second is still waiting for its turn.
  FloatWatcher first{&v, &log, "first", &second};
  v.OnChange.subscribe(engine::bind<&FloatWatcher::OnChange>(&first));
  v.OnChange.subscribe(engine::bind<&FloatWatcher::OnChange>(&second));
  v.Value(1);
  // The change is 3 - 1 = 2 and the second listener is gone. The first tries to remove it again
  // here, which has no effect.
  v.Value(3);
  EXPECT_THAT(log, ElementsAre("first:1.000000@1.000000", "second:1.000000@1.000000", "first:2.000000@3.000000"));
}

TEST(Variables, TextForms) {
  EXPECT_EQ(FloatSO(2.5f).ToString(), "2.5");
  // 0.1 has no exact float form, so this fails if the text were made from the digits of the value
  // widened to double, 0.10000000149.
  EXPECT_EQ(FloatSO(0.1f).ToString(), "0.1");
  EXPECT_EQ(IntSO(-42).ToString(), "-42");
  // The text form of a bool is capitalised, unlike the lower-case true that the trace writes.
  EXPECT_EQ(BoolSO(true).ToString(), "True");
  LayerMaskSO m;
  m.Value(LayerMask(256));
  EXPECT_EQ(m.ToString(), "256");
}

TEST(Variables, NamedWritesAreTracedAndTemporariesAreNot) {
  engine::testing::TestWorld world;
  engine::SceneObject& parent = world.make("Rig");
  engine::SceneObject& cam = world.make("Follow", &parent.transform());
  // One frame runs before any write, which is why the expected lines below carry frame number 1.
  world.frame();
  coretest::TraceCapture trace;
  auto& assets = engine::Assets::global();
  // The asset table is global, so it is emptied first to keep the names made here apart from
  // earlier tests.
  assets.reset();
  FloatSO& strength = assets.make<FloatSO>("PlayerStrength");
  IntSO& coins = assets.make<IntSO>("Coins");
  BoolSO& flag = assets.make<BoolSO>("Flag");
  Vector3SO& impulse = assets.make<Vector3SO>("Impulse");
  LayerMaskSO& mask = assets.make<LayerMaskSO>("Mask");
  TransformSO& target = assets.make<TransformSO>("CameraTarget");
  AnimationCurveSO& curve = assets.make<AnimationCurveSO>("Curve");

  strength.Value(10);
  strength.Value(15);
  coins.Add(3);
  flag.Value(true);
  impulse.Value(engine::Vec3(1, 2.5f, -3));
  // Bit 31 alone checks that a mask is traced as an unsigned number, 2147483648, and not as a
  // negative one.
  mask.Value(LayerMask(0x80000000u));
  target.Value(&cam.transform());
  // Clearing the target is a write as well and is traced with an empty value. A set target appears
  // as its path from the root, "Rig/Follow".
  target.Value({});
  curve.Value(engine::Curve::linear(0, 0, 1, 1));
  const int temp = coins + 1;  // a temporary: not traced
  EXPECT_EQ(temp, 4);
  // Made directly and not through the asset table, this variable has no name, so its write leaves
  // no line.
  FloatSO unnamed(3);
  unnamed.Value(4);

  // The strength goes from 0 to 10 to 15, giving changes of 10 and 5. Kinds without arithmetic
  // show their empty change, and a curve is reduced to its number of keys, here 2.
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":1,"kind":"var","name":"PlayerStrength","value":10,"change":10})",
                                        R"({"frame":1,"kind":"var","name":"PlayerStrength","value":15,"change":5})",
                                        R"({"frame":1,"kind":"var","name":"Coins","value":3,"change":3})",
                                        R"({"frame":1,"kind":"var","name":"Flag","value":true,"change":false})",
                                        R"({"frame":1,"kind":"var","name":"Impulse","value":[1,2.5,-3],"change":[0,0,0]})",
                                        R"({"frame":1,"kind":"var","name":"Mask","value":2147483648,"change":0})",
                                        R"({"frame":1,"kind":"var","name":"CameraTarget","value":"Rig/Follow","change":""})",
                                        R"({"frame":1,"kind":"var","name":"CameraTarget","value":"","change":""})",
                                        R"({"frame":1,"kind":"var","name":"Curve","value":2,"change":0})"));
  assets.reset();
}

class VariableContent : public ::testing::Test {
 protected:
  // The "type" names in the JSON files are resolved through the registry, so the types must be
  // registered before the first asset is read.
  void SetUp() override { coretest::registerTypes(); }
  engine::testing::TempContent files;

  // Returns the message of a failed load, or an empty string if the asset loaded. Another kind of
  // exception passes through and fails the test.
  std::string loadError(const std::string& name) {
    try {
      engine::Assets::global().get(name);
    } catch (const engine::ContentError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(VariableContent, AssetsReadTheirValuesWithoutTracingOrNotifying) {
  files.write("assets/Strength.json", R"({"type": "FloatSO", "_value": 12.5})");
  files.write("assets/Level.json", R"({"type": "IntSO", "_value": 3})");
  files.write("assets/Ready.json", R"({"type": "BoolSO", "_value": true})");
  files.write("assets/Impulse.json", R"({"type": "Vector3SO", "_value": [0, 4, 9]})");
  files.write("assets/Ground.json", R"({"type": "LayerMaskSO", "_value": 256})");
  files.write("assets/Hits.json", R"({"type": "LayerMaskSO", "_value": [0, 8, 31]})");
  files.write("assets/Target.json", R"({"type": "TransformSO", "_value": null})");
  files.write("assets/Ease.json", R"({"type": "AnimationCurveSO", "_value": {"keys": [[0, 0, 0, 0], [1, 2, 0, 0]]}})");
  files.write("assets/Path.json", R"({"type": "AnimationCurve3DSO", "X": {"keys": [[0, 1, 0, 0]]},
      "Y": {"keys": [[0, 0, 1, 1], [2, 2, 1, 1]]}, "Z": {"keys": []}})");
  // The capture starts before the first get, because assets are read at that point and not when
  // their files are written.
  coretest::TraceCapture trace;
  auto& a = engine::Assets::global();
  EXPECT_EQ(a.get<FloatSO>("Strength").Value(), 12.5f);
  EXPECT_EQ(a.get<IntSO>("Level").Value(), 3);
  EXPECT_TRUE(a.get<BoolSO>("Ready").Value());
  EXPECT_EQ(a.get<Vector3SO>("Impulse").Value(), engine::Vec3(0, 4, 9));
  EXPECT_EQ(a.get<LayerMaskSO>("Ground").Value(), LayerMask(256));
  // A list holds layer numbers, not a mask: layers 0, 8 and 31 give 1 + 0x100 + 0x80000000 =
  // 0x80000101.
  EXPECT_EQ(a.get<LayerMaskSO>("Hits").Value(), LayerMask(0x80000101u));
  EXPECT_FALSE(a.get<TransformSO>("Target").Value().isSet());
  EXPECT_FLOAT_EQ(a.get<AnimationCurveSO>("Ease").Value().evaluate(1), 2.0f);
  auto& path = a.get<AnimationCurve3DSO>("Path");
  // A curve with a single key has that key's value everywhere, so time 5 still gives 1. The Y
  // curve runs from (0, 0) to (2, 2) with slopes of 1, a straight line, so time 1 gives 1.
  EXPECT_FLOAT_EQ(path.X.evaluate(5), 1.0f);
  EXPECT_FLOAT_EQ(path.Y.evaluate(1), 1.0f);
  EXPECT_EQ(path.Z.length(), 0);
  EXPECT_TRUE(trace.take().empty()) << "loading is not a write";
}

TEST_F(VariableContent, BadValuesNameTheFileTheFieldAndTheProblem) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The expected text starts with the path to the faulty value, down to the list index: in [3, 32]
  // the 3 passes and index 1 is reported. 4294967296 is 2^32, the first number that no longer fits
  // the mask.
  const Case cases[] = {
      {R"({"type": "LayerMaskSO", "_value": -1})", "/_value: a layer mask is 0 or more, got -1"},
      {R"({"type": "LayerMaskSO", "_value": 4294967296})", "/_value: a layer mask has 32 bits, got 4294967296"},
      {R"({"type": "LayerMaskSO", "_value": [3, 32]})", "/_value/1: expected a layer number 0..31, got 32"},
      {R"({"type": "LayerMaskSO", "_value": ["Ground"]})", "/_value/0: expected a layer number 0..31, got a string"},
      {R"({"type": "LayerMaskSO", "_value": "Ground"})",
       "/_value: expected a layer mask (a number or a list of layer numbers), got a string"},
      {R"({"type": "AnimationCurveSO", "_value": {"keys": [[0, 1, 2]]}})", "/_value: curve key 0: expected 4 numbers"},
      {R"({"type": "AnimationCurveSO", "_value": [1, 2]})", "/_value: curve: expected an object with a \"keys\" array"},
      {R"({"type": "IntSO", "_value": 2.5})", "/_value: expected a whole number, got 2.5"},
      {R"({"type": "TransformSO", "_value": {"object": "Player"}})", "/_value: a data asset cannot refer to scene objects"},
      {R"({"type": "FloatSO", "value": 1})", "/value: unknown field \"value\" of FloatSO"},
  };
  // The asset folder is indexed on first use, so every file is written before any is read.
  int n = 0;
  for (const Case& c : cases) files.write("assets/Bad" + std::to_string(n++) + ".json", c.json);
  // Counting restarts so that each case meets the file written for it in the first loop.
  n = 0;
  for (const Case& c : cases) {
    const std::string name = "Bad" + std::to_string(n++);
    EXPECT_THAT(loadError(name), HasSubstr(std::string("content/assets/") + name + ".json: " + c.error)) << c.json;
    // A failed load must not leave a half-read asset behind in the table.
    EXPECT_FALSE(engine::Assets::global().isLoaded(name));
  }
}

TEST_F(VariableContent, WiredCallsReachTheVariablesByName) {
  files.write("assets/Coins.json", R"({"type": "IntSO", "_value": 1})");
  files.write("assets/Best.json", R"({"type": "IntSO", "_value": 40})");
  files.write("assets/Speed.json", R"({"type": "FloatSO", "_value": 1})");
  files.write("assets/Muted.json", R"({"type": "BoolSO"})");
  // The event finds its targets by name in the same table, so this reference and the wired calls
  // act on one object, and the watcher sees their writes.
  auto& coins = engine::Assets::global().get<IntSO>("Coins");
  IntWatcher seen;
  coins.OnChange.subscribe(engine::bind<&IntWatcher::OnChange>(&seen));

  engine::WiredEvent<> ev;
  engine::LoadContext ctx("test");
  // Each entry names a target asset, a method and a fixed argument. The argument can be a plain
  // value or, for SetTo, another asset.
  engine::FieldCodec<engine::WiredEvent<>>::read(engine::Json::parse(R"([
      {"target": {"asset": "Coins"}, "call": "Add", "arg": 2},
      {"target": {"asset": "Coins"}, "call": "SetTo", "arg": {"asset": "Best"}},
      {"target": {"asset": "Speed"}, "call": "Value", "arg": 2.5},
      {"target": {"asset": "Muted"}, "call": "Value", "arg": true}])"),
                                                 ev, ctx);
  ev.Invoke();
  EXPECT_EQ(coins.Value(), 40);
  // The calls run in their listed order: 1 + 2 = 3 is a change of 2, then copying 40 is a change
  // of 37. In the reverse order the result would be 42.
  EXPECT_THAT(seen.changes, ElementsAre(2, 37));
  EXPECT_EQ(engine::Assets::global().get<FloatSO>("Speed").Value(), 2.5f);
  EXPECT_TRUE(engine::Assets::global().get<BoolSO>("Muted").Value());

  // A call configured with a null variable is reported, and the value stays.
  engine::WiredEvent<> broken;
  // The null argument is accepted when the event is read. The error is logged when the call runs,
  // and nothing is thrown.
  engine::FieldCodec<engine::WiredEvent<>>::read(engine::Json::parse(R"([{"target": {"asset": "Coins"}, "call": "SetTo", "arg": null}])"),
                                                 broken, ctx);
  coretest::LogCapture log;
  broken.Invoke();
  EXPECT_EQ(coins.Value(), 40);
  EXPECT_THAT(log.errors, ElementsAre("IntSO \"Coins\": SetTo was called without a variable"));
}
