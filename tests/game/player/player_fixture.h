#pragma once
// Shared set-up of the player tests: the game fixture, and channels listened to for the rest of a
// test.
#include <memory>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/data/event.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/vcam/vcam.h"
#include "game/core/channels.h"
#include "support/game_fixture.h"

namespace player_test {

using engine::testing::AssetScope;
using engine::testing::LogCapture;
using engine::testing::RaiseCounter;

class PlayerFixture : public engine::testing::GameFixture {
 protected:
  // Listens to a channel for the rest of the test.
  RaiseCounter& count(game::TriggerChannelSO& channel) {
    counters_.push_back(std::make_unique<RaiseCounter>());
    channel.AddListener(engine::bind<&RaiseCounter::Hear>(counters_.back().get()));
    return *counters_.back();
  }

 private:
  std::vector<std::unique_ptr<RaiseCounter>> counters_;
};

}  // namespace player_test
