/*
 * Grows both gloves on each pickup, shrinks them on each punch and keeps their size within the two
 * limits. Pickups arrive through moverHit, punches through GetGloveSizeDown; both change the scale
 * first and then call Clamp, which is where worn-out gloves end the level through LevelManager.
 * The pickup effects come from the object pool and are skipped when it has none to give.
 */
#include "game/legacy/gloves_stacking.h"

#include "engine/data/registry.h"
#include "engine/physics/collider.h"
#include "engine/platform/haptics.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/screen.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/config_check.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/screen_point.h"

namespace game::legacy {

engine::Ref<GlovesStacking> GlovesStacking::glovesStackingInstance;

void GlovesStacking::created() { glovesStackingInstance = this; }

// The x scale of the right glove stands for both gloves; without a right glove the size reads 0.
float GlovesStacking::GloveSize() const { return rightGlove ? rightGlove->localScale().x : 0.0f; }

void GlovesStacking::moverHit(const engine::MoverHit& hit) {
  if (hit.collider && hit.collider->object().compareTag("Glove")) CollectGlove(hit.collider->object());
}

void GlovesStacking::CollectGlove(engine::SceneObject& glove) {
  // Deactivated before anything else, so the glove is out of play while its effects run. Its
  // transform is still read below for the effect's position.
  glove.setActive(false);
  ObjectPooler* pool = ObjectPooler::objectPoolerInstance.get();
  if (!pool) ReportMissingManager(*this, "GlovesStacking", "ObjectPooler");
  if (engine::SceneObject* fx = pool ? pool->GetPooledObject("SwordHitPurple") : nullptr) {
    fx->transform().setPosition(glove.transform().position());
    fx->setActive(true);
  }
  if (engine::SceneObject* notice = pool ? pool->GetPooledObject("+1") : nullptr) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // Scatters the notices so that quick pickups do not stack exactly. On a 1080 by 1920 screen
    // the shift is up to 135 pixels sideways and 96 up or down.
    const float dx = engine::random::range(-0.125f * w, 0.125f * w);
    const float dy = engine::random::range(-h / 20.0f, h / 20.0f);
    const engine::Vec3 base = fxUIRoot ? ScreenPoint(*fxUIRoot) : engine::Vec3(0.0f);
    SetScreenPoint(notice->transform(), base + engine::Vec3(dx, dy, 0));
    notice->setActive(true);
  }
  engine::haptics::pulse(engine::HapticPulse::Light);
  AddToScale(sizeUpPerCollectible);
  Clamp();
}

void GlovesStacking::GetGloveSizeDown() {
  // A punch costs two thirds of what a pickup gives: with a step of 0.3 it takes 0.2, so three
  // punches use up two pickups.
  AddToScale(-sizeUpPerCollectible / 1.5f);
  Clamp();
}

void GlovesStacking::AddToScale(float amount) {
  for (engine::Transform* g : {rightGlove.get(), leftGlove.get()})
    if (g) g->setLocalScale(g->localScale() + engine::Vec3(amount));
}

void GlovesStacking::Clamp() {
  if (!rightGlove) return;
  const float size = rightGlove->localScale().x;
  // Strictly below, so gloves exactly at the minimum play on. With a minimum of 1, going from 1.1
  // to 0.9 sets both gloves back to 1 and ends the level.
  if (size < miniGlovesSize) {
    for (engine::Transform* g : {rightGlove.get(), leftGlove.get()})
      if (g) g->setLocalScale(engine::Vec3(miniGlovesSize));
    BossManager* boss = BossManager::bossManagerInstance.get();
    LevelManager* level = LevelManager::levelManagerInstance.get();
    if (!level) ReportMissingManager(*this, "GlovesStacking", "LevelManager");
    // Reads the boss's flag to pick the outcome: the same worn-out gloves win during the fight and
    // lose before it.
    if (boss && boss->fighting) {
      boss->fighting = false;
      if (level) level->Win();
    } else if (level) {
      level->Lose();
    }
  } else if (size > maxGlovesSize) {
    for (engine::Transform* g : {rightGlove.get(), leftGlove.get()})
      if (g) g->setLocalScale(engine::Vec3(maxGlovesSize));
  }
}

void registerGlovesStacking(engine::TypeRegistry& r) {
  r.component<GlovesStacking>("GlovesStacking")
      .field("miniGlovesSize", &GlovesStacking::miniGlovesSize)
      .field("maxGlovesSize", &GlovesStacking::maxGlovesSize)
      .field("sizeUpPerCollectible", &GlovesStacking::sizeUpPerCollectible)
      .field("rightGlove", &GlovesStacking::rightGlove)
      .required()
      .field("leftGlove", &GlovesStacking::leftGlove)
      .required()
      .field("fxUIRoot", &GlovesStacking::fxUIRoot)
      .required()
      .op("GetGloveSizeDown", &GlovesStacking::GetGloveSizeDown);
}

}  // namespace game::legacy
