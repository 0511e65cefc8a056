#pragma once
// Fails the run: at once when the player's strength drops to 0 or below, or when the character has
// been falling for longer than a short grace period ("Coyote Time"), so a hop over a gap or a
// stumble at an edge is forgiven. Failing raises the shared fail channel.
//
// A strength failure also silences the channel, so nothing raises it again this attempt. A fall
// failure only raises it: the fall test keeps running and a strength failure can still follow.
#include "engine/physics/character_mover.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class FailDetector : public engine::Component {
 public:
  // The scene may wire it; fails the run the way a strength failure does.
  void Fail();

  void activated() override;
  void deactivated() override;
  void firstFrame() override;
  void physicsStep() override;

  bool _start = false;        // the run has started
  bool _failed = false;       // failed by strength or Fail()
  bool _startedFall = false;  // a fall is being timed

 private:
  friend void registerFailDetector(engine::TypeRegistry&);

  void GameStart();
  void CheckStrength(float change);
  void CoyoteTimeOver(unsigned fall);

  TriggerChannelSO* _fail = nullptr;
  TriggerChannelSO* _started = nullptr;
  Quellan::FloatSO* _strength = nullptr;
  engine::Ref<engine::CharacterMover> _controller;
  float _coyoteTime = 0.5f;
  // Counts the falls, so a grace period can tell whether the fall it times is still the one going
  // on: only that fall, still unbroken, may fail the run.
  unsigned _fall = 0;
};

void registerFailDetector(engine::TypeRegistry& registry);

}  // namespace game
