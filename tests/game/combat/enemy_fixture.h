/*
 * Builds enemies and the assets around them for tests. The constructor fills assets that the JSON
 * refers to by name, after which enemy() spawns one and runs a frame to let its set-up finish. The
 * reference members reach the same shared variables and channels as the enemy does, so a test can
 * change an input or watch an outcome without going through the enemy. The asset names in the JSON
 * and in the members therefore have to agree.
 */
#pragma once
// One enemy as content builds it: a body at its feet, a fight volume in front, and a model whose
// bones carry the ragdoll's bodies and colliders, frozen until the knock-out.
#include <memory>
#include <string>

#include "combat_fixture.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/silent_backend.h"
#include "engine/physics/physics.h"
#include "game/combat/ragdoll_enabler.h"
#include "game/core/physics_relays.h"

namespace combat_test {

inline std::shared_ptr<engine::AnimationClip> clip(const std::string& name, float length, bool loop,
                                                   std::vector<engine::ClipEvent> events = {}) {
  auto c = std::make_shared<engine::AnimationClip>();
  c->name = name;
  c->length = length;
  c->loop = loop;
  // The list was taken by value, so its events can be moved out.
  for (engine::ClipEvent& e : events) c->addEvent(std::move(e));
  return c;
}

inline const char* const kSound = R"({"name": "Sound", "components": [{"type": "SoundManager",
  "_channels": [{"component": "Sound/Hit:AudioChannel"}], "_clips": [{"Name": "hit", "Clip": "hit"}]}],
  "children": [{"name": "Hit", "components": [{"type": "AudioChannel"}]}]})";

// The enemy's whole configuration; NAME stands for its object's name.
inline std::string enemyJson(const std::string& name, float strengthChange = 5) {
  // Placed at z 10, the enemy has its strength volume centred at z 6 and its fight volume at z 9,
  // each 0.5 deep. A body coming from lower z therefore enters the strength volume first, which
  // calls SetStrength before the fight volume is reached. CHANGE stands without quotes because it
  // becomes a number.
  std::string json = R"({"name": "NAME", "position": [0, 0, 10], "components": [
    {"type": "RigidBody", "mass": 2},
    {"type": "BoxCollider", "size": [1, 0.5, 1]},
    {"type": "Enemy", "_strengthChange": CHANGE, "_enemyHolder": {"asset": "Enemies"},
     "_trigger": {"component": "NAME/FightVolume:EventTriggerCollider"},
     "_playerStrength": {"asset": "PlayerStrength"}, "_missingPoints": {"asset": "MissingPoints"}, "_coin": {"asset": "Coins"},
     "_anim": {"component": "NAME/Model:CharacterAnimationControls"}, "_ragdoll": {"component": "NAME/Model:RagdollEnabler"},
     "_rb": {"component": "NAME:RigidBody"}, "_throw": {"asset": "Throw"},
     "OnDefeat": [{"target": {"asset": "Defeats"}, "call": "Add", "arg": 1}],
     "_playerPunch": {"asset": "PlayerPunch"}, "_enemyHit": {"asset": "EnemyHit"}, "_playerFail": {"asset": "Fail"}}],
   "children": [
    {"name": "StrengthVolume", "position": [0, 1, -4], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 0.5]},
      {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"},
       "OnEnter": [{"target": {"component": "NAME:Enemy"}, "call": "SetStrength"}]}]},
    {"name": "FightVolume", "position": [0, 1, -1], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 0.5]},
      {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"}}]},
    {"name": "Model", "components": [
      {"type": "Animator", "controller": {"asset": "EnemyAnims"}},
      {"type": "ImpulseSource"},
      {"type": "CharacterAnimationControls", "_animator": {"component": "NAME/Model:Animator"}, "_punchAnims": ["JabA", "JabB"]},
      {"type": "RagdollEnabler"}],
     "children": [{"name": "Hips", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}],
       "children": [{"name": "Head", "position": [0, 0.6, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.15}]}]}]}]})";
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text; with an enemy called NAME2 it would otherwise
    // find the same place again without end.
    for (size_t at = json.find(from); at != std::string::npos; at = json.find(from, at + to.size())) json.replace(at, from.size(), to);
  };
  replaceAll("NAME", name);
  // NAME is replaced first, so an enemy's name must not contain CHANGE. A change of 5 is written
  // as 5.000000, which JSON reads as a number.
  replaceAll("CHANGE", std::to_string(strengthChange));
  return json;
}

class EnemyFixture : public CombatFixture {
 protected:
  static constexpr int kPlayerLayer = 3;

  EnemyFixture() {
    auto& anims = asset<engine::AnimatorController>("EnemyAnims");
    anims.addState(engine::AnimatorState{"Idle", clip("idle", 1, true), 1, true, true});
    anims.addState(engine::AnimatorState{"JabA", clip("jabA", 0.5f, false)});
    anims.addState(engine::AnimatorState{"JabB", clip("jabB", 0.5f, false)});
    // Layer 3 becomes the mask 1 << 3, which is 8; both volumes observe that mask.
    asset<Quellan::LayerMaskSO>("PlayerLayer").Value(Quellan::LayerMask(1u << kPlayerLayer));
    asset<game::EnemyHolderSO>("Enemies");
    // Up and towards higher z, away from the side the volumes are on.
    asset<Quellan::Vector3SO>("Throw").Value(engine::Vec3(0, 4, 6));
    spawn(kSound);
  }

  // Built and through its first frame, so the ragdoll is frozen.
  game::Enemy& enemy(const std::string& name, float strengthChange = 5) {
    game::Enemy& e = *spawn(enemyJson(name, strengthChange)).getComponent<game::Enemy>();
    t.frame();
    return e;
  }
  // The path starts below the enemy's root and must name an existing part, since the result is
  // dereferenced directly.
  static engine::SceneObject& part(game::Enemy& e, const char* path) { return e.object().transform().find(path)->object(); }
  static engine::Animator& animator(game::Enemy& e) { return *part(e, "Model").getComponent<engine::Animator>(); }
  static engine::RigidBody& body(game::Enemy& e) { return *e.object().getComponent<engine::RigidBody>(); }

  // These initialisers run before the constructor's body, so the strength of 20 and the missing
  // points of 0 are in place before the fixture spawns anything.
  Quellan::FloatSO& strength = floatVar("PlayerStrength", 20);
  Quellan::FloatSO& missing = floatVar("MissingPoints", 0);
  Quellan::IntSO& coins = asset<Quellan::IntSO>("Coins");
  Quellan::IntSO& defeats = asset<Quellan::IntSO>("Defeats");
  game::EnemyChannelSO& playerPunch = asset<game::EnemyChannelSO>("PlayerPunch");
  game::EnemyChannelSO& enemyHit = asset<game::EnemyChannelSO>("EnemyHit");
  game::TriggerChannelSO& fail = asset<game::TriggerChannelSO>("Fail");
  engine::SilentBackend& silent = *engine::AudioSystem::of(t.world).silent();
};

}  // namespace combat_test
