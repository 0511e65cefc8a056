/*
 * Writes small JSON documents into temporary content, loads them as assets, scenes and templates,
 * and checks the objects, references and events that come out. The fixture registers the test
 * types with the global registry and points the shared log at its own vector before each test.
 * Several tests go through loadLevel(), which writes one scene, loads it at index 1 and turns a
 * ContentError into a string to compare. Holder's lifecycle hooks write to the shared log, so a
 * test can read off which hooks ran and in what order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "engine/data/wired_event.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Null outside a running test, in which case note() drops the entry.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

struct Counter : Asset {
  int value = 0;
  WiredEvent<> OnTrigger;
  void Bump() { ++value; }
  void Add(int n) { value += n; }
};

// Both members have defaults, so a list entry such as {"x": 2} is complete and leaves y at 0.
struct Point {
  int x = 0;
  float y = 0;
};

// Has a field of each kind these tests read from JSON: number, asset pointer, object and component
// reference, template, wired events and a list of records.
struct Holder : Component {
  float speed = 1;
  Counter* counter = nullptr;
  Ref<SceneObject> target;
  Ref<Holder> other;
  TemplateRef spawn;
  WiredEvent<> onHit;
  WiredEvent<int> onScore;
  std::vector<Point> points;
  int pings = 0;
  int lastScore = 0;
  void Ping() { ++pings; }
  void Score(int s) { lastScore = s; }
  void created() override { note(object().name() + ":created"); }
  void activated() override { note(object().name() + ":activated"); }
  void deactivated() override { note(object().name() + ":deactivated"); }
  void destroyed() override { note(object().name() + ":destroyed"); }
};

// Runs before every test against the one process-wide registry, so it depends on a repeated
// registration being harmless.
void registerFixtures() {
  auto& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  r.record<Point>("Point").field("x", &Point::x).field("y", &Point::y);
  r.asset<Counter>("Counter")
      .field("value", &Counter::value)
      .field("OnTrigger", &Counter::OnTrigger)
      .op("Bump", &Counter::Bump)
      .op("Add", &Counter::Add);
  // The strings are the keys and operation names that content must use. pings and lastScore are
  // left out, so only code can change them.
  r.component<Holder>("Holder")
      .field("speed", &Holder::speed)
      .field("counter", &Holder::counter)
      .field("target", &Holder::target)
      .field("other", &Holder::other)
      .field("spawn", &Holder::spawn)
      .field("onHit", &Holder::onHit)
      .field("onScore", &Holder::onScore)
      .field("points", &Holder::points)
      .op("Ping", &Holder::Ping)
      .op("Score", &Holder::Score);
}

class Content : public ::testing::Test {
 protected:
  void SetUp() override {
    registerFixtures();
    g_log = &log;
    // The starting value 2 is the base of the sums in the wired event test.
    files.write("assets/Hits.json", R"({"type": "Counter", "value": 2})");
    // The position in this list is the scene index: boot is 0 and level is 1. Nothing here writes
    // level.json, so a test must do that before it loads index 1.
    files.write("scenes/build.json", R"({"scenes": ["boot", "level"]})");
    files.write("scenes/boot.json", R"({"objects": [{"name": "Boot", "components": [{"type": "Holder"}]}]})");
  }
  // log is declared last and so destroyed first. Without this reset, a hook that runs while the
  // world is torn down would write through a dangling pointer.
  void TearDown() override { g_log = nullptr; }

  // Loads "level" with the given objects list; returns the error message, or "" on success.
  std::string loadLevel(const std::string& objects) {
    // The text is spliced in as it stands, so it must be a whole JSON array; a deliberate syntax
    // error reaches the loader unchanged.
    files.write("scenes/level.json", "{\"objects\": " + objects + "}");
    world.world.scenes().setSource(content::SceneList::load());
    try {
      // Only ContentError becomes a return value; another exception leaves this method and fails
      // the test.
      world.world.scenes().loadNow(1, LoadMode::Additive);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }

  TempContent files;
  TestWorld world;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(Content, FieldsReferencesAndRecordsAreRead) {
  // Must be on disk before the scene loads, because a template name that cannot be found is a load
  // error.
  files.write("templates/coin.json", R"({"name": "Coin", "components": [{"type": "Holder", "speed": 3}]})");
  // "B/C" is a path from a root object to its child, and "B:Holder" is an object and a component
  // type. A refers to B before B appears in the list, so the order of objects must not matter to
  // references.
  ASSERT_EQ(loadLevel(R"([
    {"name": "A", "position": [1, 2, 3], "layer": 8, "tag": "Player", "components": [{"type": "Holder",
      "speed": 2.5, "counter": {"asset": "Hits"}, "target": {"object": "B/C"}, "other": {"component": "B:Holder"},
      "spawn": {"template": "coin"}, "points": [{"x": 1, "y": 0.5}, {"x": 2}]}]},
    {"name": "B", "components": [{"type": "Holder"}], "children": [{"name": "C"}]}
  ])"),
            "");
  Scene* level = world.world.scenes().sceneByIndex(1);
  ASSERT_NE(level, nullptr);
  Holder* a = level->find("A")->getComponent<Holder>();
  EXPECT_EQ(a->speed, 2.5f);
  // Compares addresses: the field has to point at the shared asset itself, not at an equal copy.
  EXPECT_EQ(a->counter, &Assets::global().get<Counter>("Hits"));
  EXPECT_EQ(a->counter->value, 2);
  EXPECT_EQ(a->target.get(), level->find("B/C"));
  EXPECT_EQ(a->other.get(), level->find("B")->getComponent<Holder>());
  ASSERT_EQ(a->points.size(), 2u);
  EXPECT_EQ(a->points[1].x, 2);
  EXPECT_EQ(a->object().layer(), 8);
  EXPECT_EQ(a->object().transform().position(), Vec3(1, 2, 3));

  SceneObject& coin = a->spawn->instantiate(&a->transform());
  EXPECT_EQ(coin.getComponent<Holder>()->speed, 3);
  EXPECT_TRUE(coin.getComponent<Holder>()->wasCreated()) << "instantiate runs the lifecycle before it returns";
}

// Paths step through keys and zero-based list positions, so /objects/0/components/0/onHit/0/call
// is the first call wired to onHit on the first component of the first object. Broken syntax is
// reported at the root path with a line number instead. The cases load the same index one after
// another without unloading, which works because a failed load leaves no scene there.
TEST_F(Content, BadContentNamesFilePathAndProblemAndLeavesNothingLoaded) {
  struct Case {
    const char* what;
    std::string objects;
    const char* expected;
  };
  const Case cases[] = {
      {"syntax", R"([{"name": "A",,}])", "content/scenes/level.json: /: JSON syntax error at line 1"},
      {"unknown type", R"([{"name": "A", "components": [{"type": "Nope"}]}])",
       "content/scenes/level.json: /objects/0/components/0/type: unknown component type \"Nope\""},
      {"unknown field", R"([{"name": "A", "components": [{"type": "Holder", "sped": 1}]}])",
       "content/scenes/level.json: /objects/0/components/0/sped: unknown field \"sped\" of Holder"},
      {"wrong field type", R"([{"name": "A", "components": [{"type": "Holder", "speed": "fast"}]}])",
       "content/scenes/level.json: /objects/0/components/0/speed: expected a number, got a string"},
      {"missing asset", R"([{"name": "A", "components": [{"type": "Holder", "counter": {"asset": "Hitz"}}]}])",
       "content/scenes/level.json: /objects/0/components/0/counter: no asset named \"Hitz\""},
      {"missing object", R"([{"name": "A", "components": [{"type": "Holder", "target": {"object": "Nowhere"}}]}])",
       "content/scenes/level.json: /objects/0/components/0/target: no object \"Nowhere\" in this document"},
      {"missing template", R"([{"name": "A", "components": [{"type": "Holder", "spawn": {"template": "ghost"}}]}])",
       "content/scenes/level.json: /objects/0/components/0/spawn: no template named \"ghost\""},
      {"unknown operation",
       R"([{"name": "A", "components": [{"type": "Holder", "onHit": [{"target": {"asset": "Hits"}, "call": "Bomp"}]}]}])",
       "content/scenes/level.json: /objects/0/components/0/onHit/0/call: Counter has no operation \"Bomp\""},
  };
  for (const Case& c : cases) {
    // Keeps hooks logged by an earlier case from being blamed on this one.
    log.clear();
    const std::string error = loadLevel(c.objects);
    EXPECT_THAT(error, HasSubstr(c.expected)) << c.what;
    EXPECT_EQ(world.world.scenes().sceneByIndex(1), nullptr) << c.what;
    EXPECT_TRUE(log.empty()) << c.what << ": nothing of a failed load may run";
  }
}

TEST_F(Content, WiredEventsCallConfiguredThenRunTimeListeners) {
  ASSERT_EQ(loadLevel(R"([{"name": "A", "components": [{"type": "Holder",
      "onHit": [{"target": {"asset": "Hits"}, "call": "Bump"}, {"target": {"asset": "Hits"}, "call": "Add", "arg": 10},
                {"target": {"object": "B"}, "call": "SetActive", "arg": false}],
      "onScore": [{"target": {"component": "A:Holder"}, "call": "Score"}]}]},
    {"name": "B"}])"),
            "");
  Scene* level = world.world.scenes().sceneByIndex(1);
  Holder* a = level->find("A")->getComponent<Holder>();
  Counter& hits = Assets::global().get<Counter>("Hits");
  std::vector<int> order;
  // Records the counter as it stands when the listener runs: 2 would mean before both configured
  // calls, 3 between them and 13 after them. It captures a local by reference, so the event must
  // not be raised once the test body has ended.
  auto listener = Delegate<void()>::function([&] { order.push_back(hits.value); });
  a->onHit.AddListener(listener);
  a->onHit.Invoke();
  // The file's 2, plus 1 from Bump, plus 10 from Add.
  EXPECT_EQ(hits.value, 13);
  EXPECT_THAT(order, ElementsAre(13)) << "run-time listeners come after the configured calls";
  EXPECT_FALSE(level->find("B")->activeSelf());
  a->onScore.Invoke(42);
  EXPECT_EQ(a->lastScore, 42) << "a call without arg passes the event's argument on";

  // A destroyed target is skipped, not dereferenced.
  destroyNow(*level->find("B"));
  // Bump and Add still run around the missing target: 13 + 1 + 10 = 24.
  a->onHit.Invoke();
  EXPECT_EQ(hits.value, 24);
}

// The scene renames the instance to "Enemy (3)" while the template's reference still says
// "Enemy/Body". It can only resolve by the template's own names, since the loaded scene has no
// object called "Enemy".
TEST_F(Content, TemplatesInScenesKeepTheirOwnReferences) {
  files.write("templates/enemy.json", R"({"name": "Enemy", "components": [{"type": "Holder", "target": {"object": "Enemy/Body"}}],
      "children": [{"name": "Body"}]})");
  // The x delimiter is needed because the name ends in a parenthesis followed by a quote, which
  // would close a plain raw string.
  ASSERT_EQ(loadLevel(R"x([{"template": "enemy", "name": "Enemy (3)", "position": [0, 0, 40]}])x"), "");
  SceneObject* e = world.world.scenes().sceneByIndex(1)->find("Enemy (3)");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getComponent<Holder>()->target.get(), e->transform().child(0) ? &e->transform().child(0)->object() : nullptr);
  EXPECT_EQ(e->transform().position().z, 40);
}

TEST_F(Content, LoaderRunsLifecycleBeforeCompletionAndUnloadDeactivatesThenDestroys) {
  files.write("scenes/level.json", R"({"objects": [{"name": "L", "components": [{"type": "Holder"}]}]})");
  auto& scenes = world.world.scenes();
  scenes.setSource(content::SceneList::load());
  // Makes boot the active scene, which the additive load further down must not change. Its hooks
  // are cleared from the log right after.
  scenes.loadNow(0);
  log.clear();

  auto op = scenes.loadAsync(1, LoadMode::Additive);
  // Set before the first frame, so the load has no chance to activate the scene on its own.
  op->allowSceneActivation = false;
  op->onCompleted([&](SceneOperation&) { note("completed"); });
  EXPECT_EQ(op->progress(), 0.0f);
  world.frame();
  world.frame();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f) << "held back at 0.9 until activation is allowed";
  EXPECT_TRUE(log.empty());
  op->allowSceneActivation = true;
  // One frame is enough for activation and completion together, and the callback sees a scene
  // whose hooks have already run.
  world.frame();
  EXPECT_THAT(log, ElementsAre("L:created", "L:activated", "completed"));
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(scenes.activeSceneIndex(), 0) << "an additive load leaves the active scene";

  log.clear();
  auto unload = scenes.unloadAsync(1);
  unload->onCompleted([&](SceneOperation&) { note("unloaded"); });
  EXPECT_TRUE(log.empty()) << "completion comes in a later frame than the request";
  world.frame();
  EXPECT_THAT(log, ElementsAre("L:deactivated", "L:destroyed", "unloaded"));
  EXPECT_EQ(scenes.sceneByIndex(1), nullptr);
}

TEST_F(Content, AssetsLoadOnceAndReportBadFiles) {
  // Sits in a subfolder but is requested by its bare name; the error still gives the full path.
  files.write("assets/sub/Broken.json", R"({"type": "Counter", "value": "x"})");
  files.write("assets/Odd.json", R"({"type": "Nothing"})");
  Counter& a = Assets::global().get<Counter>("Hits");
  // Differs from the 2 in the file, so a second read from disk would show.
  a.value = 7;
  EXPECT_EQ(Assets::global().get<Counter>("Hits").value, 7) << "kept, never reloaded";
  try {
    Assets::global().get("Broken");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_STREQ(e.what(), "content/assets/sub/Broken.json: /value: expected a whole number, got a string");
  }
  // A failed read must not leave a half-filled asset behind for the next lookup.
  EXPECT_FALSE(Assets::global().isLoaded("Broken"));
  EXPECT_THROW(Assets::global().get("Odd"), ContentError);
}
