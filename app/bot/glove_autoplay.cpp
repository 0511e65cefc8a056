#include "app/bot/glove_autoplay.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "app/bot/world_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/player_controller.h"

namespace app {

namespace {

using bot::uniform;
using engine::Vec2;

// One finger does everything, so it is always the primary touch the game reads.
constexpr engine::FingerId kFinger = 7;
// The name the result screens give their continue buttons.
constexpr const char* kContinueName = "Continue";

// A quick but human swipe; faster would look like a teleport in a recording.
constexpr float kFingerSpeed = 1100.0f;  // pixels per second
// Where the thumb rests: low on the screen, far from the top quarter, where a double tap may be
// wired to erase the player's progress.
constexpr float kRestHeight = 0.3f;  // of the screen height
// Past these fractions of the width the finger would soon run off the glass: lift and re-grip.
constexpr float kRegripMargin = 0.1f;

// The character's reach, in world units: its mover's radius plus a pickup's half width, and the
// side rays' offset plus a bot's half width. The bot aims well inside them and keeps well outside
// them when it must miss.
constexpr float kGloveReach = 0.6f;
constexpr float kBotReach = 0.8f;
constexpr float kBotMiss = 1.35f;
// How far ahead it looks, and how much less a thing counts per unit of distance.
constexpr float kLookAhead = 14.0f;
constexpr float kNearness = 3.0f;
// Off the edges: the side clamp is a wall a person does not hug.
constexpr float kEdgeMargin = 0.5f;
constexpr float kEdgeCost = 0.3f;
constexpr float kMoveCost = 0.02f;
constexpr float kLostRound = -50.0f;

// A thing on the track ahead, in world x and z.
struct Ahead {
  float x, z;
  bool glove;  // else a bot
};

void collectAhead(engine::SceneObject& o, float fromZ, std::vector<Ahead>& out) {
  if (!o.activeInHierarchy()) return;
  const bool glove = o.compareTag("Glove");
  const bool bot = o.compareTag("Bot");
  if (glove || bot) {
    const engine::Vec3 p = o.transform().position();
    const auto* b = bot ? o.getComponent<game::legacy::Bot>() : nullptr;
    const bool standing = glove || !b || !b->dead;
    if (standing && p.z > fromZ && p.z < fromZ + kLookAhead) out.push_back({p.x, p.z, glove});
    return;  // a pickup's or bot's own parts are not more of them
  }
  for (engine::Transform* child : o.transform().children()) collectAhead(child->object(), fromZ, out);
}

engine::SceneObject* findContinue(engine::SceneObject& o) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == kContinueName && o.getComponent<engine::ui::Button>()) return &o;
  for (engine::Transform* child : o.transform().children())
    if (engine::SceneObject* found = findContinue(child->object())) return found;
  return nullptr;
}

}  // namespace

struct GloveAutoplay::Brain {
  enum class Stage { Waiting, Running, Arriving, Fighting, Finished };

  engine::World& world;
  std::mt19937 rng;
  Stage stage = Stage::Waiting;
  engine::Ref<game::legacy::LevelManager> round;
  double nextAt = 0;  // when the next planned press (or lift) is due
  bool down = false;
  Vec2 finger{0, 0};
  double lastFeed = -1;
  double liftAt = -1;  // a tap's release
  engine::Ref<engine::SceneObject> continueSeen;
  int won = 0, lost = 0;

  Brain(engine::World& w, uint32_t seed) : world(w), rng(seed) {}

  double now() const { return world.clock().realTimeExact(); }

  void press(engine::TouchScreen& device, Vec2 at) {
    if (down) device.fingerUp(kFinger, finger.x, finger.y);
    finger = at;
    down = true;
    device.fingerDown(kFinger, at.x, at.y);
  }
  void lift(engine::TouchScreen& device) {
    if (down) device.fingerUp(kFinger, finger.x, finger.y);
    down = false;
    liftAt = -1;
  }
  Vec2 restPoint(const engine::TouchScreen& device) {
    const float w = static_cast<float>(device.screenWidth()), h = static_cast<float>(device.screenHeight());
    return {w * static_cast<float>(uniform(rng, 0.45, 0.55)), h * static_cast<float>(uniform(rng, kRestHeight - 0.03, kRestHeight + 0.03))};
  }

  void step(engine::TouchScreen& device) {
    const double t = now();
    const double dt = lastFeed < 0 ? 0.0 : t - lastFeed;
    lastFeed = t;

    game::legacy::LevelManager* level = game::legacy::LevelManager::levelManagerInstance.get();
    game::legacy::PlayerController* player = game::legacy::PlayerController::playerControllerInstance.get();
    game::legacy::BossManager* boss = game::legacy::BossManager::bossManagerInstance.get();
    if (!level || !player || !boss) {
      // Not this loop's scene, or the scene is being replaced: hands off, as a person would.
      if (down) lift(device);
      round = nullptr;
      return;
    }
    if (round.get() != level) {
      // A fresh round: a short look at the screen before the thumb goes down.
      round = level;
      if (down) lift(device);
      stage = Stage::Waiting;
      nextAt = t + uniform(rng, 0.5, 0.9);
      continueSeen = nullptr;
    }

    // A tap's release is due whatever the stage.
    if (liftAt >= 0 && t >= liftAt) lift(device);

    if (level->levelFinished && stage != Stage::Finished) {
      stage = Stage::Finished;
      lift(device);
      if (level->winRoot && level->winRoot->activeInHierarchy()) ++won;
      else ++lost;
    }

    switch (stage) {
      case Stage::Waiting:
        if (t >= nextAt) {
          press(device, restPoint(device));
          stage = Stage::Running;
        }
        break;
      case Stage::Running:
        if (boss->WalkStarted() || !player->enabled()) {
          // The run is over; a person lets go while the character celebrates and walks.
          lift(device);
          stage = Stage::Arriving;
          break;
        }
        steer(device, *player, dt);
        break;
      case Stage::Arriving:
        if (boss->fighting) {
          stage = Stage::Fighting;
          nextAt = t + uniform(rng, 0.1, 0.3);
        }
        break;
      case Stage::Fighting:
        if (t >= nextAt && !down) {
          tap(device, restPoint(device));
          nextAt = t + uniform(rng, 0.15, 0.25);
        }
        break;
      case Stage::Finished: pressContinue(device, t); break;
    }
  }

  void tap(engine::TouchScreen& device, Vec2 at) {
    press(device, at);
    liftAt = now() + uniform(rng, 0.05, 0.09);
  }

  void steer(engine::TouchScreen& device, game::legacy::PlayerController& player, double dt) {
    if (!down) {
      if (now() >= nextAt) press(device, restPoint(device));
      return;
    }
    const float width = static_cast<float>(device.screenWidth());
    if (finger.x < width * kRegripMargin || finger.x > width * (1 - kRegripMargin)) {
      // Out of room on the glass: lift and put the thumb back in the middle a moment later.
      lift(device);
      nextAt = now() + uniform(rng, 0.08, 0.15);
      return;
    }
    if (player.playerSideSpeed == 0 || width <= 0) return;

    const float x = player.transform().position().x + player.PendingSideMove();
    const float target = chooseLane(player, x);
    const float pixelsPerUnit = width / player.playerSideSpeed;
    float move = (target - x) * pixelsPerUnit;
    const float most = kFingerSpeed * static_cast<float>(dt);
    move = std::clamp(move, -most, most);
    if (std::abs(move) < 0.5f) return;
    finger.x += move;
    device.fingerMove(kFinger, finger.x, finger.y);
  }

  // The sideways spot worth holding now: each candidate is run straight down the look-ahead,
  // counting what it collects and punches in order, so a bot is taken only when the gloves by
  // then can afford the punch, and nearer things count more than far ones.
  float chooseLane(game::legacy::PlayerController& player, float x) {
    const engine::Vec3 p = player.transform().position();
    std::vector<Ahead> ahead;
    for (const auto& scene : world.scenes().loaded())
      for (engine::SceneObject* root : scene->roots()) collectAhead(*root, p.z - 0.2f, ahead);
    std::sort(ahead.begin(), ahead.end(), [](const Ahead& a, const Ahead& b) { return a.z < b.z; });

    const game::legacy::GlovesStacking* gloves = game::legacy::GlovesStacking::glovesStackingInstance.get();
    const float size0 = gloves ? gloves->GloveSize() : 1.0f;
    const float mini = gloves ? gloves->miniGlovesSize : 0.0f;
    const float maxi = gloves ? gloves->maxGlovesSize : 1e9f;
    const float grow = gloves ? gloves->sizeUpPerCollectible : 0.0f;
    const float shrink = grow / 1.5f;
    const float limit = std::max(0.0f, player.clampValueSides - kEdgeMargin);

    float best = x, bestScore = -1e30f;
    constexpr int kSteps = 24;
    for (int i = 0; i <= kSteps; ++i) {
      const float c = limit <= 0 ? 0 : -limit + 2 * limit * static_cast<float>(i) / kSteps;
      float size = size0, score = 0;
      for (const Ahead& a : ahead) {
        const float weight = 1.0f / (1.0f + std::max(0.0f, a.z - p.z) / kNearness);
        const float off = std::abs(c - a.x);
        if (a.glove) {
          if (off > kGloveReach) continue;
          score += weight * (size < maxi ? 1.0f : 0.1f);
          size = std::min(maxi, size + grow);
        } else if (size - shrink >= mini) {
          if (off > kBotReach) continue;
          score += weight;
          size -= shrink;
        } else if (off < kBotMiss) {
          score += weight * kLostRound;
          break;
        }
      }
      score -= kMoveCost * std::abs(c - x) + kEdgeCost * std::max(0.0f, std::abs(c) - (limit - kEdgeMargin));
      if (score > bestScore + 1e-4f) {
        bestScore = score;
        best = c;
      }
    }
    return best;
  }

  void pressContinue(engine::TouchScreen& device, double t) {
    engine::SceneObject* button = nullptr;
    for (const auto& scene : world.scenes().loaded())
      for (engine::SceneObject* root : scene->roots())
        if (!button) button = findContinue(*root);
    engine::ui::Rect r;
    if (!button || !engine::ui::screenRectOf(*button, r) || r.width < 2 || r.height < 2) {
      continueSeen = nullptr;
      return;
    }
    if (continueSeen.get() != button) {
      // A person reads the result before reaching for the button.
      continueSeen = button;
      nextAt = t + uniform(rng, 0.5, 0.9);
      return;
    }
    if (t < nextAt || down) return;
    const Vec2 at = r.center() +
                    Vec2(static_cast<float>(uniform(rng, -0.25, 0.25)) * r.width, static_cast<float>(uniform(rng, -0.25, 0.25)) * r.height);
    tap(device, at);
    // Should the press not take (the button was covered), try again a little later.
    nextAt = t + uniform(rng, 1.5, 2.0);
  }
};

GloveAutoplay::GloveAutoplay(engine::World& world, uint32_t seed) : world_(world), brain_(std::make_unique<Brain>(world, seed)) {
  engine::TouchScreen::of(world).addFeeder(*this);
  hooked_ = true;
}

GloveAutoplay::~GloveAutoplay() { shutdown(); }

int GloveAutoplay::roundsWon() const { return brain_ ? brain_->won : 0; }
int GloveAutoplay::roundsLost() const { return brain_ ? brain_->lost : 0; }

void GloveAutoplay::feed(engine::TouchScreen& device) {
  if (brain_) brain_->step(device);
}

void GloveAutoplay::shutdown() {
  if (!hooked_) return;
  hooked_ = false;
  if (auto* device = world_.service<engine::TouchScreen>()) device->removeFeeder(*this);
}

void addGloveAutoplay(engine::World& world) {
  if (world.service<GloveAutoplay>()) return;
  world.addService<GloveAutoplay>(world);
}

}  // namespace app
