#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"

using namespace engine::testing;
using nlohmann::json;
using ::testing::EndsWith;
namespace fs = std::filesystem;

// The game's own content: every level a player can reach in a long while builds soundly.

namespace {

bool levelSceneShipped() { return fs::exists(fs::path(BD_SOURCE_DIR) / "content/scenes/level.json"); }

}  // namespace

TEST(ShippedLevels, TheFirst200AreSoundWhateverTheSeed) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  for (const char* seed : {"1", "7", "42", "2024", "65535"}) {
    const auto r = runProgram(std::string("--check-levels 1-200 --seed ") + seed);
    EXPECT_EQ(r.status, 0) << "seed " << seed << ":\n" << r.output;
    EXPECT_THAT(r.output, EndsWith("checked levels 1 to 200: no problems\n")) << seed;
  }
}
