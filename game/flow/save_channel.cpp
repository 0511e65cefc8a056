#include "game/flow/save_channel.h"

#include <exception>
#include <optional>
#include <string>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"

namespace game {

void SaveChannelSO::Save() {
  const SaveData data(_level->Value(), _coin->Value());
  const std::string text = toSaveText(data);
  try {
    engine::prefs().setString(kKey, text);
    // flush() logs its own error and keeps the value in memory for the next try.
    engine::prefs().flush();
  } catch (const std::exception& e) {
    engine::log::error(std::string("cannot save progress: ") + e.what());
  }
}

void SaveChannelSO::Load() {
  auto& store = engine::prefs();
  if (!store.hasKey(kKey)) {
    LoadData(DefaultValues);  // a first launch
    return;
  }

  // Only reading the record may fall back to the defaults. Applying it runs the variables'
  // listeners, and one of those failing must not turn a good save into a reset.
  std::optional<SaveData> record;
  std::string problem;
  if (const std::string kind = store.describe(kKey); kind != "text") {
    problem = "it holds " + kind + ", not the record's JSON text";
  } else {
    try {
      record = parseSaveText(store.getString(kKey), &problem);
    } catch (const std::exception& e) {
      problem = e.what();
    }
  }
  if (!record) {
    engine::log::warning(std::string("saved progress \"") + kKey + "\" is unreadable (" + problem +
                         "); starting from the default level and coins, and the entry is kept beside " + store.path().string() +
                         " before the next save replaces it");
    // The next Save() writes a fresh record; the store keeps this one first, so nothing is lost.
    store.keepAside(kKey);
    LoadData(DefaultValues);
    return;
  }
  LoadData(*record);
}

void SaveChannelSO::LoadData(SaveData data) {
  _level->Value(data.Level);
  _coin->Value(data.Coin);
}

}  // namespace game
