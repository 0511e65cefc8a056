#pragma once
// Relays: small components that turn channel raises, lifecycle moments and animation events into
// wired events, so a scene can raise channels, call operations and switch objects without code.
// The two physics relays (trigger volumes and contacts) are in physics_relays.h.
#include <cstdint>
#include <utility>

#include "engine/data/field_codec.h"
#include "engine/data/wired_event.h"
#include "engine/scene/component.h"
#include "game/core/channels.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// Fires its OnTrigger whenever either configured channel is raised; the enemy is not passed on.
// With neither channel set it is inert.
class ChannelListener : public engine::Component {
 public:
  void Invoke() { OnTrigger.Invoke(); }
  void Invoke(Enemy* /*enemy*/) { OnTrigger.Invoke(); }

  void activated() override;

  engine::WiredEvent<> OnTrigger;

 private:
  TriggerChannelSO* _listened = nullptr;
  EnemyChannelSO* _listenedEnemy = nullptr;

  friend void registerRelayTypes(engine::TypeRegistry&);
};

enum class TriggerType : int32_t {
  OnCreate = 0,      // the component is created: once
  OnActivate = 1,    // every activation
  OnDeactivate = 2,  // every deactivation, also the one that comes with destruction
  OnFirstFrame = 3,  // before its first frame: once
};

// Fires its wired event at one moment of its object's life.
class EventTriggerer : public engine::Component {
 public:
  void created() override { fireAt(TriggerType::OnCreate); }
  void activated() override { fireAt(TriggerType::OnActivate); }
  void deactivated() override { fireAt(TriggerType::OnDeactivate); }
  void firstFrame() override { fireAt(TriggerType::OnFirstFrame); }

 private:
  void fireAt(TriggerType moment) {
    if (_triggerType == moment) _trigger.Invoke();
  }

  TriggerType _triggerType = TriggerType::OnCreate;
  engine::WiredEvent<> _trigger;

  friend void registerRelayTypes(engine::TypeRegistry&);
};

// Up to five wired events that animation clips fire by operation name.
class ExtendedAnimationEvent : public engine::Component {
 public:
  void InvokeFirst() { _trigger1.Invoke(); }
  void InvokeSecond() { _trigger2.Invoke(); }
  void InvokeThird() { _trigger3.Invoke(); }
  void InvokeFourth() { _trigger4.Invoke(); }
  void InvokeFifth() { _trigger5.Invoke(); }

 private:
  engine::WiredEvent<> _trigger1;
  engine::WiredEvent<> _trigger2;
  engine::WiredEvent<> _trigger3;
  engine::WiredEvent<> _trigger4;
  engine::WiredEvent<> _trigger5;

  friend void registerRelayTypes(engine::TypeRegistry&);
};

// Kept so that scenes naming them still load; they carry nothing and do nothing.
class BodySetChannelSO : public engine::Component {};
class PickupChannelSO : public engine::Component {};

// Registers the relays above; registerCoreTypes calls it.
void registerRelayTypes(engine::TypeRegistry& registry);

}  // namespace game

namespace engine {

// Content may write the moment by name ("OnDeactivate") or by number (2).
template <>
struct EnumNames<game::TriggerType> {
  static constexpr bool known = true;
  static constexpr std::pair<game::TriggerType, const char*> names[] = {
      {game::TriggerType::OnCreate, "OnCreate"},
      {game::TriggerType::OnActivate, "OnActivate"},
      {game::TriggerType::OnDeactivate, "OnDeactivate"},
      {game::TriggerType::OnFirstFrame, "OnFirstFrame"},
  };
};

}  // namespace engine
