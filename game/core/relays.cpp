#include "game/core/relays.h"

#include "engine/data/registry.h"

namespace game {

namespace {
constexpr void (ChannelListener::*kInvoke)() = &ChannelListener::Invoke;
constexpr void (ChannelListener::*kInvokeEnemy)(Enemy*) = &ChannelListener::Invoke;
}  // namespace

void ChannelListener::activated() {
  if (_listened) _listened->AddListener(engine::Delegate<void()>::bind<kInvoke>(this));
  if (_listenedEnemy) _listenedEnemy->OnTrigger.subscribe(engine::Delegate<void(Enemy*)>::bind<kInvokeEnemy>(this));
}

void ChannelListener::deactivated() {
  if (_listened) _listened->RemoveListener(engine::Delegate<void()>::bind<kInvoke>(this));
  if (_listenedEnemy) _listenedEnemy->OnTrigger.unsubscribe(engine::Delegate<void(Enemy*)>::bind<kInvokeEnemy>(this));
}

void registerRelayTypes(engine::TypeRegistry& r) {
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
