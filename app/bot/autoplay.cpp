#include "app/bot/autoplay.h"

#include <cmath>
#include <memory>
#include <vector>

#include "app/bot/autoplay_bot.h"
#include "app/bot/screen_buttons.h"
#include "engine/data/asset.h"
#include "engine/ui/screen.h"

namespace app {

namespace {

using bot::Role;
using bot::ScreenButton;
using engine::Vec2;

// The player's strength, as the HUD shows it.
constexpr const char* kStrength = "PlayerStrength";
// How often the bot looks for a button to press when the screen offers none yet.
constexpr double kLookAgainSeconds = 0.1;

}  // namespace

Autoplay::Autoplay(engine::World& world) : world_(world) {
  engine::TouchScreen::of(world).addFeeder(*this);
  hooked_ = true;
}

Autoplay::~Autoplay() { shutdown(); }

Autoplay& Autoplay::of(engine::World& world) {
  if (auto* a = world.service<Autoplay>()) return *a;
  return world.addService<Autoplay>(world);
}

void Autoplay::start(uint32_t seed) { bot_ = std::make_unique<Bot>(world_, seed); }

void Autoplay::feed(engine::TouchScreen& device) {
  if (bot_) bot_->step(device);
}

void Autoplay::shutdown() {
  bot_.reset();
  if (!hooked_) return;
  hooked_ = false;
  if (auto* device = world_.service<engine::TouchScreen>()) device->removeFeeder(*this);
}

// --- the run's phases and the screens around it -------------------------------------------------

void Autoplay::Bot::step(engine::TouchScreen& device) {
  const double now = world.clock().realTimeExact();
  const bool acted = hand.play(now, device);

  game::PlayerController* c = controller.get();
  if (!c) {
    // The level went away (or never came): start over with the next one.
    if (controller.isSet()) {
      hand.release(device);
      controller.reset();
      phase = Phase::Watching;
    }
    c = bot::findFirst<game::PlayerController>(world);
    if (!c) return;
    meetLevel(*c, now);
  }

  switch (phase) {
    case Phase::Watching:
    case Phase::BeforeRun: beforeRun(*c, now); break;
    case Phase::Running: running(*c, now, acted, device); break;
    case Phase::AfterRun: afterRun(*c, now); break;
  }
}

void Autoplay::Bot::meetLevel(game::PlayerController& c, double now) {
  controller = &c;
  mover = c.object().getComponent<engine::CharacterMover>();
  if (!strength && engine::Assets::global().isLoaded(kStrength)) strength = &engine::Assets::global().get<Quellan::FloatSO>(kStrength);
  phase = Phase::BeforeRun;
  // A person looks at the new level for a moment before touching it.
  nextTry = now + pause(0.6, 1.0);
  tries = 0;
  finisherSeen = false;
  seenButton.reset();
  // Limits learned on one level are not trusted on the next: a bump into something may have
  // taught them wrong.
  limitLo = -bot::kDefaultLimit;
  limitHi = bot::kDefaultLimit;
  gates.clear();
  foes.clear();
  glides.clear();
  ground.reset();
  nextScan = 0;
  replanNow();
}

engine::Vec2 Autoplay::Bot::startPoint() {
  std::vector<Vec2> places;
  for (const ScreenButton& b : bot::visibleButtons(world))
    if (b.role == Role::Start) places.push_back(b.rect.center());
  Vec2 hint;
  if (bot::startHint(world, hint)) places.push_back(hint);
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (Vec2 p : {Vec2(w * 0.5f, h * 0.3f), Vec2(w * 0.5f, h * 0.5f), Vec2(w * 0.3f, h * 0.2f)})
    if (!overOtherButton(p)) places.push_back(p);
  if (places.empty()) places.push_back(Vec2(w * 0.5f, h * 0.3f));
  return tremble(places[static_cast<size_t>(tries) % places.size()]);
}

bool Autoplay::Bot::overOtherButton(Vec2 p) {
  for (const ScreenButton& b : bot::visibleButtons(world))
    if (b.rect.contains(p) && b.role != Role::Start) return true;
  return false;
}

void Autoplay::Bot::beforeRun(game::PlayerController& c, double now) {
  if (c.IsActive()) {
    startRunning(c, now);
    return;
  }
  if (hand.busy() || now < nextTry) return;
  const double hold = pause(0.06, 0.12);
  hand.tap(now, startPoint(), hold);
  ++tries;
  // Give the game a moment to answer before trying again.
  nextTry = now + hold + 1.5;
}

engine::Vec2 Autoplay::Bot::thumbHome() {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (float y : {0.25f, 0.35f, 0.15f, 0.45f}) {
    const Vec2 p(w * 0.5f, h * y);
    bool clear = true;
    for (const ScreenButton& b : bot::visibleButtons(world))
      if (b.rect.contains(p)) clear = false;
    if (clear) return tremble(p);
  }
  return tremble(Vec2(w * 0.5f, h * 0.25f));
}

void Autoplay::Bot::running(game::PlayerController& c, double now, bool acted, engine::TouchScreen& device) {
  if (!c.IsActive()) {
    // The run is over: won if the finisher came, failed otherwise.
    if (hand.down() && !hand.busy()) hand.lift(now + pause(0.05, 0.15));
    phase = Phase::AfterRun;
    runEnded = now;
    seenButton.reset();
    nextTry = now;
    return;
  }
  if (!c.ControlActive()) {
    // The finisher runs the character on its own; the thumb comes off the glass.
    finisherSeen = true;
    if (hand.down() && !hand.busy()) hand.lift(now + pause(0.1, 0.3));
    return;
  }
  if (hand.busy()) return;
  if (!hand.down()) {
    hand.press(now + pause(0.08, 0.18), thumbHome());
    return;
  }
  // A move in the frame the finger lands would be taken as part of the landing.
  if (acted) return;
  steer(c, now, device);
}

void Autoplay::Bot::afterRun(game::PlayerController& c, double now) {
  if (c.IsActive()) {
    // The same level started again without a reload.
    startRunning(c, now);
    return;
  }
  if (hand.busy() || now < nextTry) return;
  const Role wanted = finisherSeen ? Role::Next : Role::Retry;
  const Role other = finisherSeen ? Role::Retry : Role::Next;
  const ScreenButton* pick = nullptr;
  const std::vector<ScreenButton> buttons = bot::visibleButtons(world);
  for (const ScreenButton& b : buttons)
    if (b.role == wanted) pick = &b;
  // The screen may not offer the expected one; after a while take what it offers.
  if (!pick && now - runEnded > 5.0)
    for (const ScreenButton& b : buttons)
      if (b.role == other) pick = &b;
  if (!pick) {
    seenButton.reset();
    // A glance at the screen now and then, not a search of the scene every frame.
    nextTry = now + kLookAgainSeconds;
    if (now - runEnded > 12.0) {
      // Nothing to press: a person pokes the middle of the screen now and then.
      const Vec2 middle(static_cast<float>(engine::Screen::width()) * 0.5f, static_cast<float>(engine::Screen::height()) * 0.5f);
      hand.tap(now, tremble(middle), pause(0.06, 0.12));
      nextTry = now + 4.0;
    }
    return;
  }
  if (pick->button != seenButton.get()) {
    // Read the screen first: a short pause between seeing a button and pressing it.
    seenButton = pick->button;
    nextTry = now + pause(0.45, 0.9);
    return;
  }
  const double hold = pause(0.06, 0.12);
  hand.tap(now, tremble(pick->rect.center()), hold);
  // If the screen is still up after a while, the press did not take: press again.
  nextTry = now + hold + 2.5;
  seenButton.reset();
}

}  // namespace app
