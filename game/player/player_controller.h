#pragma once
// The character runs forward on its own; the finger only moves a steering target sideways between
// two limits. At every physics step the character turns toward a point `_lerp` ahead of it at the
// target's x and moves along its new facing, pushed down by gravity at a constant rate (the mover
// holds it up on the track; off the track it sinks, which is what fall detection reads).
//
// Four channels switch it over a run: the start (run and steer), the failure and the finishing
// punch (stop moving), and the second phase (run to the middle of the track on its own).
#include "engine/physics/character_mover.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/player/input_reader.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class PlayerController : public engine::Component {
 public:
  void created() override;
  void activated() override;
  void physicsStep() override;

  // Read by tests and the debug dump; the channels and touches are what change them.
  bool IsActive() const { return _isActive; }
  bool ControlActive() const { return _controlActive; }

 private:
  friend void registerPlayerController(engine::TypeRegistry&);

  void OnStart();
  void Fail();
  void EndPhase();
  void FinishPunch();
  void TouchDown(engine::Vec2 pos);
  void TouchMove(engine::Vec2 pos);

  engine::Ref<engine::Transform> _transform;
  engine::Ref<engine::CharacterMover> _controller;
  InputReaderSO* _inputs = nullptr;
  Quellan::FloatSO* _speed = nullptr;
  Quellan::FloatSO* _lerp = nullptr;
  engine::Ref<engine::Transform> _target;
  float _minX = -3;
  float _maxX = 3;
  TriggerChannelSO* _start = nullptr;
  TriggerChannelSO* _fail = nullptr;
  TriggerChannelSO* _phaseTwo = nullptr;
  TriggerChannelSO* _endPunch = nullptr;
  bool _isActive = false;
  bool _controlActive = false;
  engine::Vec2 _initialTouch{0.0f};
  // False from the run's start until a down or move gives a position to measure from: the finger
  // that started the run is usually still on the glass, and measuring its first move from
  // wherever an earlier touch ended would throw the character across the track.
  bool _hasTouch = false;
};

void registerPlayerController(engine::TypeRegistry& registry);

}  // namespace game
