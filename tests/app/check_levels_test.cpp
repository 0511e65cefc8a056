#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_content.h"

using namespace engine::testing;
using apptest::endPiece;
using apptest::piece;
using apptest::setPiece;
using ::testing::HasSubstr;

namespace {

// Levels 1 and 2 are laid from set pieces, 4 to 6 are premade. With `faulty`, one thing of each
// kind is wrong, each showing at one level only or shared by several:
//  - "Flat" takes no room, at levels 1 and 2 (told once);
//  - level 3 has neither a premade track nor a set piece;
//  - level 4's track has one enemy, level 5's two that are never beatable;
//  - the end piece has four children (told once);
//  - level 1's strength budget is 0.
// Without it, the same levels are sound.
void writeLevels(const Scratch& s, bool faulty) {
  apptest::writeGame(s, {.baseBudget = faulty ? -5 : 10, .budgetStep = 5, .length = 40});
  s.write("content/templates/road.json",
          piece("Road", R"({"template": "enemy", "position": [-2, 0, 12]}, {"template": "enemy", "position": [2, 0, 12]})"));
  s.write("content/templates/lonely.json",
          piece("Lonely", faulty ? R"({"template": "enemy", "position": [0, 0, 12]})"
                                 : R"({"template": "enemy", "position": [-2, 0, 12]}, {"template": "enemy", "position": [2, 0, 12]})"));
  s.write("content/templates/guards.json",
          piece("Guards", std::string(R"({"template": "guard", "position": [-2, 0, 12]}, {"template": ")") + (faulty ? "guard" : "enemy") +
                              R"(", "position": [2, 0, 12]})"));
  s.write("content/templates/end.json", endPiece(faulty ? 4 : 5));
  s.write("content/assets/Road.json", setPiece("road", 20, 1, faulty ? 2 : -1));
  s.write("content/assets/Flat.json", setPiece("road", faulty ? 0 : 20, 1, 2));
  s.write("content/assets/Levels.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 4, "LevelTemplate": {"template": "lonely"}, "ZEnd": 20},
                      {"Level": 5, "LevelTemplate": {"template": "guards"}, "ZEnd": 20},
                      {"Level": 6, "LevelTemplate": {"template": "road"}, "ZEnd": 20}],
    "SetPieces": [{"asset": "Road"}, {"asset": "Flat"}]})");
}

}  // namespace

TEST(CheckLevels, NamesEachFaultOnceAtTheLevelWhereItShows) {
  Scratch s;
  writeLevels(s, true);
  const auto r = runProgram("--check-levels 1-6 --seed 3", s.dir);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::vector<std::string> lines = linesOf(r.output);
  struct Fault {
    const char* level;
    const char* what;
  };
  const Fault faults[] = {
      {"level 1: ", "set piece \"Flat\" has a length (ZScale) of 0"},
      {"level 1: ", "the end piece \"end\" has 4 children"},
      {"level 1: ", "the strength budget is 0"},
      {"level 3: ", "neither a premade level nor a set piece allowed"},
      {"level 4: ", "1 enemy on the track"},
      {"level 5: ", "the plan needs 1 beatable, but the track has only 0 GiveStrength and 0 Random enemies"},
  };
  for (const Fault& f : faults) {
    int told = 0;
    for (const std::string& line : lines)
      if (line.find(f.what) != std::string::npos) {
        ++told;
        EXPECT_EQ(line.rfind(f.level, 0), 0u) << line;
      }
    EXPECT_EQ(told, 1) << f.what << "\n" << r.output;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "checked levels 1 to 6: 6 problems");
  EXPECT_EQ(lines.size(), 7u) << r.output;
}

TEST(CheckLevels, SoundDataPassesWhateverTheSeed) {
  Scratch s;
  writeLevels(s, false);
  for (const char* seed : {"1", "2", "77"}) {
    const auto r = runProgram(std::string("--check-levels 1-12 --seed ") + seed, s.dir);
    EXPECT_EQ(r.status, 0) << seed << ": " << r.output;
    EXPECT_EQ(r.output, "checked levels 1 to 12: no problems\n") << seed;
  }
}

// A level scene whose creator could never build anything is told as such, before any level is
// tried.
TEST(CheckLevels, ACreatorThatCannotBuildIsNamed) {
  struct Case {
    const char* what;
    const char* scene;
    const char* expected;
  };
  const Case cases[] = {
      {"no creator", R"({"objects": [{"name": "Empty"}]})", "content/scenes/level.json has no LevelCreator"},
      {"no level data", R"({"objects": [{"name": "Track", "components": [{"type": "LevelCreator"}]}]})",
       "the LevelCreator of content/scenes/level.json has no _levelsData"},
  };
  for (const Case& c : cases) {
    Scratch s;
    writeLevels(s, false);
    s.write("content/scenes/level.json", c.scene);
    const auto r = runProgram("--check-levels 1-3", s.dir);
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.expected)) << c.what;
  }
}

// Levels below 1 are checked like any other, and a level number given to two premade tracks is a
// fault of the data even though the first is the one built.
TEST(CheckLevels, LevelsBelowOneAndTwicePremadeLevelsAreTold) {
  Scratch s;
  writeLevels(s, false);
  s.write("content/assets/Levels.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 4, "LevelTemplate": {"template": "lonely"}, "ZEnd": 20},
                      {"Level": 5, "LevelTemplate": {"template": "guards"}, "ZEnd": 20},
                      {"Level": 4, "LevelTemplate": {"template": "road"}, "ZEnd": 20}],
    "SetPieces": [{"asset": "Road"}, {"asset": "Flat"}]})");
  const auto r = runProgram("--check-levels -1-4", s.dir);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::vector<std::string> lines = linesOf(r.output);
  ASSERT_EQ(lines.size(), 4u) << r.output;
  // What the creator makes of a level it has nothing for (nothing, or another level's track) is
  // the creator's; that the level is named is the check's.
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(lines[i].rfind(i == 0 ? "level -1: " : "level 0: ", 0), 0u) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr("neither a premade level nor a set piece allowed at this level"));
  }
  EXPECT_EQ(lines[2], "level 4: 2 premade levels are made for it in \"Levels\" (PremadeLevels entries 0, 2); only the first is ever built");
  EXPECT_EQ(lines[3].rfind("checked levels -1 to 4: ", 0), 0u) << lines[3];
}
