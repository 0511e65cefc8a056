// How a component is wired: what its registration requires of its content, the subscriptions the
// engine lets go of for it, and registering a type a second time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "engine/data/event.h"
#include "engine/data/template.h"
#include "engine/data/wired_event.h"
#include "support/captures.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::LogCapture;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> g_journal;

struct WiringCounter : Asset {
  Event<int> OnChange;
};

struct WiringSlot {
  std::string label;
  TemplateRef made;
};

struct WiringHelper : Component {};

struct WiringProbe : Component {
  WiringCounter* counter = nullptr;
  Ref<SceneObject> target;
  std::vector<WiringSlot> slots;
  Ref<WiringHelper> helper;
  float speed = 1;
  int pings = 0;
  void Ping() { ++pings; }
  void created() override { g_journal.push_back("created"); }
  void activated() override { g_journal.push_back("activated"); }
  void everyFrame() override { g_journal.push_back("frame"); }
  void destroyed() override { g_journal.push_back("destroyed"); }
};

// A source that says what is done to it, so the order of subscribing and letting go shows.
struct Recorder {
  std::string name;
  void subscribe(const Delegate<void()>&) { g_journal.push_back("subscribe " + name); }
  void unsubscribe(const Delegate<void()>&) { g_journal.push_back("unsubscribe " + name); }
};

struct Talker : Component {
  Event<> OnPing;
  WiredEvent<int> OnScore;
};

struct Hearer : Component {
  Recorder* a = nullptr;
  Recorder* b = nullptr;
  Recorder* c = nullptr;
  WiringCounter* counter = nullptr;
  Ref<Talker> talker;
  int heard = 0;
  void Hear() { ++heard; }
  void HearInt(int) { ++heard; }
  void activated() override {
    listen(a, Delegate<void()>::bind<&Hearer::Hear>(this));
    listen(b, Delegate<void()>::bind<&Hearer::Hear>(this));
    listen(c, Delegate<void()>::bind<&Hearer::Hear>(this));
    listen(counter->OnChange, bind<&Hearer::HearInt>(this));
    listen(talker, &Talker::OnPing, bind<&Hearer::Hear>(this));
    listen(talker, &Talker::OnScore, bind<&Hearer::HearInt>(this));
  }
  void deactivated() override { g_journal.push_back("deactivated"); }
};

void registerWiringFixtures() {
  auto& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  r.asset<WiringCounter>("WiringCounter");
  r.record<WiringSlot>("WiringSlot").field("label", &WiringSlot::label).field("made", &WiringSlot::made).required();
  r.component<WiringHelper>("WiringHelper");
  r.component<WiringProbe>("WiringProbe")
      .ownComponent(&WiringProbe::helper)
      .required()
      .field("counter", &WiringProbe::counter)
      .required()
      .field("target", &WiringProbe::target)
      .required()
      .field("slots", &WiringProbe::slots)
      .required()
      .field("speed", &WiringProbe::speed)
      .range(0, 10)
      .op("Ping", &WiringProbe::Ping);
}

class Wiring : public ::testing::Test {
 protected:
  Wiring() {
    registerWiringFixtures();
    files.write("templates/made.json", R"({"name": "Made"})");
    g_journal.clear();
  }
  ~Wiring() override { g_journal.clear(); }
  SceneObject& spawn(const std::string& json) { return Template("fixture", Json::parse(json)).instantiate(nullptr); }
  WiringCounter& counter() {
    auto& a = Assets::global();
    return a.isLoaded("Count") ? a.get<WiringCounter>("Count") : a.make<WiringCounter>("Count");
  }

  LogCapture log;
  TempContent files;
  engine::testing::AssetScope assets;
  TestWorld t;
};

}  // namespace

// The report names the object, the type and everything missing, own components first, in the
// order registered; a component that passes runs as usual.
TEST_F(Wiring, MissingRequiredFieldsAreReportedInOneLine) {
  counter();
  struct Case {
    const char* what;
    std::string components;
    const char* report;  // "" when the probe is fully wired
  };
  const std::string full = R"("counter": {"asset": "Count"}, "target": {"object": "P"}, "slots": [{"made": {"template": "made"}}])";
  const Case cases[] = {
      {"everything", R"({"type": "WiringHelper"}, {"type": "WiringProbe", )" + full + "}", ""},
      {"nothing", R"({"type": "WiringProbe"})", "\"P\": WiringProbe is missing a WiringHelper on its own object, counter, target, slots"},
      {"a reference set to null", R"({"type": "WiringHelper"}, {"type": "WiringProbe", )" + full + R"(, "target": null})",
       "\"P\": WiringProbe is missing target"},
      {"a record in the list without its template",
       R"({"type": "WiringHelper"}, {"type": "WiringProbe", "counter": {"asset": "Count"}, "target": {"object": "P"},
         "slots": [{"made": {"template": "made"}}, {"label": "second"}]})",
       "\"P\": WiringProbe is missing slots[1].made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.errors.clear();
    g_journal.clear();
    SceneObject& o = spawn(R"({"name": "P", "components": [)" + c.components + "]}");
    auto* probe = o.getComponent<WiringProbe>();
    if (*c.report) {
      EXPECT_THAT(log.errors, ElementsAre(c.report));
      EXPECT_TRUE(probe->misconfigured());
    } else {
      EXPECT_TRUE(log.errors.empty());
      EXPECT_EQ(probe->helper.get(), o.getComponent<WiringHelper>()) << "the own component is filled before created()";
      EXPECT_THAT(g_journal, ElementsAre("created", "activated"));
    }
    destroyNow(o);
  }
}

// Reported once; then no hook, no frame, no operation by name, and nothing to destroy.
TEST_F(Wiring, AComponentMissingWhatItRequiresNeverRuns) {
  SceneObject& o = spawn(R"({"name": "Bare", "components": [{"type": "WiringProbe"}]})");
  auto& probe = *o.getComponent<WiringProbe>();
  t.frames(2);
  o.setActive(false);
  o.setActive(true);
  const Operation* ping = TypeRegistry::global().find("WiringProbe")->op("Ping");
  ping->call(CallTarget{&o, &probe, nullptr}, nullptr);
  EXPECT_EQ(probe.pings, 0);
  EXPECT_FALSE(probe.isActiveAndEnabled());
  EXPECT_FALSE(probe.wasCreated());
  destroyNow(o);
  EXPECT_TRUE(g_journal.empty()) << g_journal.front();
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(Wiring, OnlyFieldsThatCanBeLeftOutMayBeRequired) {
  TypeRegistry r;
  EXPECT_THROW(r.component<WiringProbe>("P").field("speed", &WiringProbe::speed).required(), std::logic_error);
}

// Subscribed in activated(), let go of after deactivated(), in the order subscribed; the talker's
// events are reached through its handle, so a talker gone first is not touched.
TEST_F(Wiring, ListenersAreLetGoOfOnDeactivationInTheirOrder) {
  Recorder a{"a"}, b{"b"}, c{"c"};
  SceneObject& talkerObject = t.make("Talker");
  Talker& talker = talkerObject.addComponent<Talker>();
  SceneObject& o = t.make("Hearer");
  o.setActive(false);
  Hearer& h = o.addComponent<Hearer>();
  h.a = &a;
  h.b = &b;
  h.c = &c;
  h.counter = &counter();
  h.talker = &talker;
  o.setActive(true);
  talker.OnPing.raise();
  talker.OnScore.Invoke(3);
  counter().OnChange.raise(1);
  EXPECT_EQ(h.heard, 3);
  o.setActive(false);
  EXPECT_THAT(g_journal,
              ElementsAre("subscribe a", "subscribe b", "subscribe c", "deactivated", "unsubscribe a", "unsubscribe b", "unsubscribe c"));
  EXPECT_TRUE(talker.OnPing.empty());
  EXPECT_EQ(talker.OnScore.listenerCount(), 0u);
  EXPECT_TRUE(counter().OnChange.empty());

  // Again, with the talker destroyed while the hearer still listens to it.
  o.setActive(true);
  EXPECT_EQ(talker.OnPing.count(), 1u);
  destroyNow(talkerObject);
  o.setActive(false);  // must not reach into the freed talker (the sanitizer build would say so)
  EXPECT_TRUE(counter().OnChange.empty());
  o.setActive(true);  // nobody to listen to: nothing subscribed, nothing to let go of
  destroyNow(o);
  EXPECT_TRUE(counter().OnChange.empty());
}

TEST_F(Wiring, ListeningWhileInactiveIsRefused) {
  struct Early : Component {
    WiringCounter* counter = nullptr;
    void Hear(int) {}
    void created() override { listen(counter->OnChange, bind<&Early::Hear>(this)); }
  };
  SceneObject& o = t.make("Early");
  o.setActive(false);
  o.addComponent<Early>().counter = &counter();
  o.setActive(true);
  EXPECT_TRUE(counter().OnChange.empty()) << "nothing would ever let go of it";
  EXPECT_THAT(log.errors, ElementsAre("\"Early\": a component subscribes while it is not active; it is ignored"));
}

// The first registration stands: a second one records nothing and every pointer into the entry
// stays good. A name that clashes is still a mistake.
TEST_F(Wiring, RegisteringAgainLeavesTheFirstEntryAlone) {
  TypeRegistry r;
  r.component<WiringProbe>("WiringProbe").field("speed", &WiringProbe::speed).range(0, 10).op("Ping", &WiringProbe::Ping);
  const TypeInfo* first = r.find<WiringProbe>();
  const FieldInfo* speed = first->field("speed");
  r.component<WiringProbe>("WiringProbe").field("counter", &WiringProbe::counter).required().range(0, 1).ownComponent(&WiringProbe::helper);
  EXPECT_EQ(r.find<WiringProbe>(), first);
  EXPECT_EQ(first->field("speed"), speed);
  ASSERT_EQ(first->fields.size(), 1u);
  EXPECT_TRUE(first->ownComponents.empty());
  EXPECT_EQ(first->ops.size(), 1u);
  EXPECT_EQ(speed->range->hi, 10);

  EXPECT_THROW(r.component<WiringHelper>("WiringProbe"), std::logic_error);
  EXPECT_THROW(r.component<WiringProbe>("AnotherName"), std::logic_error);
}
