/*
 * Plays a character's punch by trigger or by random state, both ending in the same camera impulse
 * and sound. The impulse source is looked up once, at creation, on the component's own object,
 * while the animator and the punch names are configured. A punch without an animator or a name to
 * play returns early, so it makes neither shake nor sound.
 */
#include "game/character/character_animation.h"

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"
#include "game/audio/sound_manager.h"
#include "game/core/extensions.h"

namespace game {

void CharacterAnimationControls::created() { _impulse = object().getComponent<engine::ImpulseSource>(); }

void CharacterAnimationControls::Disable() {
  // The punches test only that the animator exists, not that it is enabled, so one called after
  // this still shakes and sounds.
  if (engine::Animator* animator = _animator.get()) animator->setEnabled(false);
}

void CharacterAnimationControls::Punch() {
  engine::Animator* animator = _animator.get();
  if (!animator || _punchAnimTrigger.empty()) return;
  animator->setTrigger(_punchAnimTrigger);
  HitFeel();
}

void CharacterAnimationControls::PunchRand() {
  engine::Animator* animator = _animator.get();
  if (!animator || _punchAnims.empty()) return;
  animator->play(Quellan::Extensions::GetRandomItem(_punchAnims));
  HitFeel();
}

void CharacterAnimationControls::HitFeel() {
  if (engine::ImpulseSource* impulse = _impulse.get()) {
    // Along the world's forward: the punch pushes the view down the track.
    impulse->generateImpulse(engine::Vec3(0.0f, 0.0f, 1.0f));
  } else if (!_reportedNoImpulse) {
    // Once per character: a missing shake is a scene mistake, not worth losing the sound over.
    _reportedNoImpulse = true;
    engine::log::error("\"" + object().path() + "\": " + "CharacterAnimationControls punches without an ImpulseSource on its object");
  }
  SoundManager::Play("hit", 0, true, 1, 0.2f, 1);
}

// Needs to be a friend of the class, as the fields it binds are protected.
void registerCharacterAnimation(engine::TypeRegistry& r) {
  r.component<CharacterAnimationControls>("CharacterAnimationControls")
      .field("_animator", &CharacterAnimationControls::_animator)
      .field("_punchAnimTrigger", &CharacterAnimationControls::_punchAnimTrigger)
      .field("_punchAnims", &CharacterAnimationControls::_punchAnims)
      .op("Disable", &CharacterAnimationControls::Disable)
      .op("Punch", &CharacterAnimationControls::Punch)
      .op("PunchRand", &CharacterAnimationControls::PunchRand);
}

}  // namespace game
