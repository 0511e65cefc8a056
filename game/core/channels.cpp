#include "game/core/channels.h"

#include "engine/data/registry.h"
#include "engine/platform/trace.h"

namespace game {

std::function<std::string(const Enemy*)> EnemyChannelSO::describeEnemy = [](const Enemy*) { return std::string(); };

void TriggerChannelSO::Invoke() {
  if (_silent) return;
  if (!assetName().empty()) engine::trace::Line("raise").add("name", assetName());
  OnTrigger.Invoke();
}

void EnemyChannelSO::Invoke(Enemy* data) {
  if (!assetName().empty() && engine::trace::enabled()) {
    const std::string enemy = data && describeEnemy ? describeEnemy(data) : std::string();
    engine::trace::Line("raise").add("name", assetName()).add("enemy", enemy);
  }
  OnTrigger.raise(data);
}

void registerChannelTypes(engine::TypeRegistry& r) {
  r.asset<TriggerChannelSO>("TriggerChannelSO")
      .field("OnTrigger", &TriggerChannelSO::OnTrigger)
      .op("Invoke", &TriggerChannelSO::Invoke)
      .opFn("Silent", [](TriggerChannelSO& self, bool silent) { self.Silent(silent); });
  // The enemy channel has no configured calls, and an enemy only ever comes from code, so it
  // offers nothing by name.
  r.asset<EnemyChannelSO>("EnemyChannelSO");
}

}  // namespace game
