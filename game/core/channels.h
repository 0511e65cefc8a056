#pragma once
// Event channels: data assets that carry one kind of news (the run started, the player failed, an
// enemy was hit) from whoever raises it to whoever listens, without either knowing the other.
//
//   listen(_fail, engine::bind<&PlayerController::OnFail>(this));  // in activated(); the engine
//   _fail->Invoke();                                                // unsubscribes on deactivation
//
// Like variables, channels outlive scene loads: their listeners and their Silent flag stay.
// A raise works on the listener list as it was when the raise began.
//
// Raises of a named channel are traced (silent trigger channels are not, since nothing happens):
//   {"frame":12,"kind":"raise","name":"RunStart"}
//   {"frame":12,"kind":"raise","name":"EnemyHit","enemy":"Enemy (3)"}
#include <functional>
#include <string>

#include "engine/data/asset.h"
#include "engine/data/event.h"
#include "engine/data/wired_event.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class Enemy;

class TriggerChannelSO : public engine::Asset {
 public:
  using Listener = engine::Delegate<void()>;

  void AddListener(Listener callback) { OnTrigger.AddListener(std::move(callback)); }
  void RemoveListener(const Listener& callback) { OnTrigger.RemoveListener(callback); }
  // Configured calls first, then run-time listeners in the order they were added; nothing at all
  // while the channel is silent.
  void Invoke();

  // Not stored with the asset: false whenever it is loaded, then whatever was written last.
  bool Silent() const { return _silent; }
  void Silent(bool silent) { _silent = silent; }

  engine::WiredEvent<> OnTrigger;

 private:
  bool _silent = false;
};

class EnemyChannelSO : public engine::Asset {
 public:
  using Listener = engine::Delegate<void(Enemy*)>;

  void AddListener(Listener listener) { OnTrigger.subscribe(std::move(listener)); }
  void RemoveListener(const Listener& listener) { OnTrigger.unsubscribe(listener); }
  void Invoke(Enemy* data);

  // How a trace line names the enemy; the combat code sets it to the enemy's object name. Until
  // then an enemy reads as "".
  static std::function<std::string(const Enemy*)> describeEnemy;

  engine::Event<Enemy*> OnTrigger;
};

// Registers both channel kinds; registerCoreTypes calls it.
void registerChannelTypes(engine::TypeRegistry& registry);

}  // namespace game
