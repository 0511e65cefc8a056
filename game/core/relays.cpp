/*
 * Connects listeners to their channels on activation and describes the relay types to the
 * registry, by field and operation name. A raised channel reaches an Invoke overload through a
 * bound delegate, and that fires OnTrigger.
 */
#include "game/core/relays.h"

#include "engine/data/registry.h"

namespace game {

namespace {
// Invoke is overloaded, so its bare address is ambiguous; the declared pointer type picks the
// overload, and constexpr lets it be a template argument to bind.
constexpr void (ChannelListener::*kInvoke)() = &ChannelListener::Invoke;
constexpr void (ChannelListener::*kInvokeEnemy)(Enemy*) = &ChannelListener::Invoke;
}  // namespace

// Either channel may be left out.
void ChannelListener::activated() {
  listen(_listened, engine::Delegate<void()>::bind<kInvoke>(this));
  listen(_listenedEnemy, engine::Delegate<void(Enemy*)>::bind<kInvokeEnemy>(this));
}

// The private fields can be named here only because their classes declare this function a friend.
void registerRelayTypes(engine::TypeRegistry& r) {
  // Only the overload without an argument is offered by name.
  r.component<ChannelListener>("ChannelListener")
      .field("_listened", &ChannelListener::_listened)
      .field("_listenedEnemy", &ChannelListener::_listenedEnemy)
      .field("OnTrigger", &ChannelListener::OnTrigger)
      .op("Invoke", kInvoke);
  r.component<EventTriggerer>("EventTriggerer")
      .field("_triggerType", &EventTriggerer::_triggerType)
      .field("_trigger", &EventTriggerer::_trigger);
  r.component<ExtendedAnimationEvent>("ExtendedAnimationEvent")
      .field("_trigger1", &ExtendedAnimationEvent::_trigger1)
      .field("_trigger2", &ExtendedAnimationEvent::_trigger2)
      .field("_trigger3", &ExtendedAnimationEvent::_trigger3)
      .field("_trigger4", &ExtendedAnimationEvent::_trigger4)
      .field("_trigger5", &ExtendedAnimationEvent::_trigger5)
      .op("InvokeFirst", &ExtendedAnimationEvent::InvokeFirst)
      .op("InvokeSecond", &ExtendedAnimationEvent::InvokeSecond)
      .op("InvokeThird", &ExtendedAnimationEvent::InvokeThird)
      .op("InvokeFourth", &ExtendedAnimationEvent::InvokeFourth)
      .op("InvokeFifth", &ExtendedAnimationEvent::InvokeFifth);
  r.component<BodySetChannelSO>("BodySetChannelSO");
  r.component<PickupChannelSO>("PickupChannelSO");
}

}  // namespace game
