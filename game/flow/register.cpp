/*
 * Describes the save record, the save asset and the game master to the registry; the private
 * members can be named here because both classes declare registerFlowTypes a friend.
 */
#include "game/flow/register.h"

#include "engine/data/registry.h"
#include "game/flow/game_master.h"
#include "game/flow/save_channel.h"
#include "game/flow/save_data.h"

namespace game {

void registerFlowTypes(engine::TypeRegistry& r) {
  r.record<SaveData>("SaveData").field("Level", &SaveData::Level).field("Coin", &SaveData::Coin);

  r.asset<SaveChannelSO>("SaveChannelSO")
      .field("DefaultValues", &SaveChannelSO::DefaultValues)
      .field("_level", &SaveChannelSO::_level)
      .field("_coin", &SaveChannelSO::_coin)
      .op("Save", &SaveChannelSO::Save)
      .op("Load", &SaveChannelSO::Load);

  // GameMaster uses its variable, save asset and channels without null tests, so they are
  // required; only the loading screen is checked at each use and may be left out.
  r.component<GameMaster>("GameMaster")
      .field("_currentLevel", &GameMaster::_currentLevel)
      .required()
      .field("_save", &GameMaster::_save)
      .required()
      .field("_setLevel", &GameMaster::_setLevel)
      .required()
      .field("_levelGenerated", &GameMaster::_levelGenerated)
      .required()
      .field("_restartLevel", &GameMaster::_restartLevel)
      .required()
      .field("_nextLevel", &GameMaster::_nextLevel)
      .required()
      .field("_loadingScreen", &GameMaster::_loadingScreen);
}

}  // namespace game
