#pragma once
// The bridge between the progress variables the game plays with and the one record that outlives
// a launch. The level and coin variables are the truth while the game runs; this asset copies them
// into the preferences store and back, as compact JSON under "SaveData".
#include "engine/data/asset.h"
#include "game/core/variables.h"
#include "game/flow/save_data.h"

namespace game {

class SaveChannelSO : public engine::Asset {
 public:
  static constexpr const char* kKey = "SaveData";

  // The progress of a player without a usable record.
  SaveData DefaultValues;

  // Writes level and coins under "SaveData" and flushes at once, so progress survives the app
  // being killed during the reload that follows. A store that cannot write has already logged why;
  // the game plays on with the values in memory.
  void Save();
  // Reads the record into the variables, or the defaults when there is none or it is unreadable.
  // An unreadable entry is said in the log and handed to the store's keepAside(): the next Save
  // replaces it only after a copy is kept beside the preferences file.
  void Load();

 private:
  void LoadData(SaveData data);

  Quellan::IntSO* _level = nullptr;
  Quellan::IntSO* _coin = nullptr;

  friend void registerFlowTypes(engine::TypeRegistry&);
};

}  // namespace game
