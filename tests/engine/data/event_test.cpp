/*
 * Checks how an event treats changes to its listener list, above all changes made by a listener
 * while the event is being raised. Listeners append name and value to one log per test, so a
 * single comparison covers who ran, how often and in what order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/event.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {
// victim and recruit act on every call for as long as they are set, after the call itself is
// logged.
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  Event<int>* event = nullptr;
  Listener* victim = nullptr;
  Listener* recruit = nullptr;
  void on(int v) {
    log->push_back(name + ":" + std::to_string(v));
    if (victim) event->unsubscribe(bind<&Listener::on>(victim));
    if (recruit) event->subscribe(bind<&Listener::on>(recruit));
  }
  void other(int) {}
};
}  // namespace

TEST(Event, RemovingALaterListenerDuringARaiseTakesEffectNextRaise) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a", &e}, b{&log, "b", &e};
  a.victim = &b;
  e.subscribe(bind<&Listener::on>(&a));
  e.subscribe(bind<&Listener::on>(&b));
  e.raise(1);
  e.raise(2);
  // b still hears 1 although a removed it first. In the second raise a removes b again, which does
  // nothing.
  EXPECT_THAT(log, ElementsAre("a:1", "b:1", "a:2"));
}

TEST(Event, ListenerAddedDuringARaiseRunsFromTheNextRaise) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a", &e}, late{&log, "late", &e};
  a.recruit = &late;
  e.subscribe(bind<&Listener::on>(&a));
  e.raise(1);
  // Otherwise the second raise would subscribe late once more, and duplicates each run.
  a.recruit = nullptr;
  e.raise(2);
  EXPECT_THAT(log, ElementsAre("a:1", "a:2", "late:2"));
}

TEST(Event, DelegatesCompareByObjectAndOperation) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a", &e}, b{&log, "b", &e};
  EXPECT_EQ(bind<&Listener::on>(&a), bind<&Listener::on>(&a));
  EXPECT_FALSE(bind<&Listener::on>(&a) == bind<&Listener::on>(&b));
  // Same object and signature, so only the method tells them apart.
  EXPECT_FALSE(bind<&Listener::on>(&a) == bind<&Listener::other>(&a));

  // Subscribing twice runs twice; one unsubscribe removes one of them; removing a stranger is fine.
  e.subscribe(bind<&Listener::on>(&a));
  e.subscribe(bind<&Listener::on>(&a));
  e.raise(1);
  e.unsubscribe(bind<&Listener::on>(&a));
  e.unsubscribe(bind<&Listener::on>(&b));
  e.raise(2);
  EXPECT_THAT(log, ElementsAre("a:1", "a:1", "a:2"));

  // Kept in a variable because the same delegate is needed to unsubscribe it.
  auto fn = Delegate<void(int)>::function([&](int v) { log.push_back("fn:" + std::to_string(v)); });
  e.subscribe(fn);
  e.unsubscribe(bind<&Listener::on>(&a));
  e.raise(3);
  e.unsubscribe(fn);
  e.raise(4);
  EXPECT_THAT(log, ElementsAre("a:1", "a:1", "a:2", "fn:3"));
  EXPECT_TRUE(e.empty());
}
