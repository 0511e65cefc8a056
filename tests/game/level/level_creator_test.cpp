/*
 * Checks the track a LevelCreator builds for a level number: a premade template if the data has
 * one for that level, otherwise set pieces laid end to end until the level's length is reached,
 * with an end piece behind them. A test first adjusts the data, through asset files or the loaded
 * objects and variables, then calls build() and reads the track back as names and z positions. It
 * also looks at CurrentLength, the LevelGenerated channel and the log, which show whether a build
 * happened, fell back to another level or was refused.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/random.h"
#include "engine/render/components.h"
#include "game/level/level_creator.h"
#include "level_fixture.h"

using namespace game;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Counts how often a channel is raised. Tests keep it as a local variable, so its listener has to
// be removed before it goes out of scope.
struct Counter {
  int raised = 0;
  void Heard() { ++raised; }
};

// names() and zs() walk the same track in the same order, so entry i of both describes the same
// object and the last entry is the end piece when a level was built.
class LevelCreatorTest : public leveltest::LevelWorld {
 protected:
  std::vector<std::string> names(engine::SceneObject& creator) {
    std::vector<std::string> out;
    for (engine::SceneObject* o : track(creator)) out.push_back(o->name());
    return out;
  }
  std::vector<float> zs(engine::SceneObject& creator) {
    std::vector<float> out;
    for (engine::SceneObject* o : track(creator)) out.push_back(o->transform().position().z);
    return out;
  }
};

TEST_F(LevelCreatorTest, APremadeLevelIsChosenByItsNumberAndTheFirstEntryWins) {
  files.write("templates/p1.json", R"({"name": "Premade 1"})");
  files.write("templates/p3.json", R"({"name": "Premade 3"})");
  files.write("templates/p3b.json", R"({"name": "Premade 3b"})");
  // Level 3 is listed twice to show that the earlier entry decides: the end piece stands at 40,
  // not 99. Level 2 has no entry and falls through to the set pieces.
  files.write("assets/LevelData.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 1, "LevelTemplate": {"template": "p1"}, "ZEnd": 250},
                      {"Level": 3, "LevelTemplate": {"template": "p3"}, "ZEnd": 40},
                      {"Level": 3, "LevelTemplate": {"template": "p3b"}, "ZEnd": 99}],
    "SetPieces": [{"asset": "PieceB"}]})");
  struct Case {
    int level;
    std::vector<std::string> track;
    float length;
  };
  const Case cases[] = {
      {1, {"Premade 1", "End"}, 250},
      {2, {"B BATCHED", "B BATCHED", "B BATCHED", "End"}, 150},  // random: 125 long, laid in 50s
      {3, {"Premade 3", "End"}, 40},
  };
  for (const Case& c : cases) {
    engine::SceneObject& creator = build(c.level);
    EXPECT_EQ(names(creator), c.track) << "level " << c.level;
    // The end piece's position and CurrentLength have to agree, since both stand for where the
    // track ends.
    EXPECT_EQ(zs(creator).back(), c.length) << "level " << c.level;
    EXPECT_EQ(fvar("CurrentLength").Value(), c.length) << "level " << c.level;
  }
}

TEST_F(LevelCreatorTest, APremadeTrackStartsAtTheOffsetAndItsEndPieceAtTheOffsetPlusItsEnd) {
  files.write("templates/p1.json", R"({"name": "Premade", "children": [{"name": "Hill", "static": true}]})");
  files.write("assets/LevelData.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 1, "LevelTemplate": {"template": "p1"}, "ZEnd": 250}]})");
  engine::SceneObject& creator = build(1, 10);
  // The offset moves the whole track: the premade part stands at 10 and the end piece at 10 + 250.
  // CurrentLength holds that end position, not the bare 250.
  EXPECT_THAT(zs(creator), ElementsAre(10, 260));
  EXPECT_EQ(fvar("CurrentLength").Value(), 260);
  EXPECT_NE(creator.transform().find("Premade/Hill"), nullptr) << "names stay as they are in a premade level";
}

TEST_F(LevelCreatorTest, RandomLengthGrowsPerLevelWithinItsBounds) {
  // One 25-long piece, so the track ends exactly at the length asked for.
  setPiece("PieceA").ZScale = 25;
  // Allows the piece at level 0, which a case below asks for. With a higher MinLevel another level
  // would stand in, and the length formula would not be tested at 0.
  setPiece("PieceA").MinLevel = 0;
  data().SetPieces = {&setPiece("PieceA")};
  struct Case {
    float minLength, step, maxLength;
    int level;
    float length;
  };
  // The length is the minimum plus the step for each level after the first: level 5 gives 100 + 25
  // * 4 = 200, and level 20 would give 575 but is held at 300. Level 0 gives 75, which is raised
  // to 100. In the row with maximum 50, level 3 gives 150 and is cut to 50.
  const Case cases[] = {
      {100, 25, 300, 1, 100},  {100, 25, 300, 5, 200},  {100, 25, 300, 9, 300},
      {100, 25, 300, 20, 300}, {100, 25, 300, 0, 100},   // a save without a level: clamped up to the minimum
      {100, 25, 50, 0, 100},                             // below the minimum: the minimum, even above the maximum
      {100, 25, 50, 3, 50},    {100, -25, 300, 3, 100},  // shrinking lengths stop at the minimum
  };
  for (const Case& c : cases) {
    fvar("MinLength").Value(c.minLength);
    fvar("LengthStep").Value(c.step);
    fvar("MaxLength").Value(c.maxLength);
    build(c.level);
    EXPECT_EQ(fvar("CurrentLength").Value(), c.length) << "level " << c.level << " min " << c.minLength << " max " << c.maxLength;
  }
}

TEST_F(LevelCreatorTest, PiecesFollowEachOtherAndEachComesOnceBeforeAnyRepeats) {
  // A is 30 long, B 50, the level 100: after A and B (80) either comes again, so the end piece
  // stands at 120 or 140.
  std::set<float> ends;
  // What must hold for any order is checked for each seed; the set of end positions then shows
  // that the choice really varies between seeds.
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    engine::random::seed(seed);
    engine::SceneObject& creator = build(1, 10);
    const std::vector<std::string> n = names(creator);
    const std::vector<float> z = zs(creator);
    ASSERT_EQ(n.size(), 4u) << "seed " << seed;
    EXPECT_NE(n[0], n[1]) << "seed " << seed << ": the second piece is the one not used yet";
    // Compares with A alone because B's root is static and is renamed to "B BATCHED" when laid.
    const auto length = [](const std::string& name) { return name == "A" ? 30.0f : 50.0f; };
    // Whichever piece comes first, the two together fill 10 to 90. The third is needed because 80
    // is still short of 100, and its own length decides where the end piece goes.
    EXPECT_THAT(z, ElementsAre(10, 10 + length(n[0]), 90, 90 + length(n[2]))) << "seed " << seed;
    EXPECT_EQ(n.back(), "End");
    EXPECT_EQ(fvar("CurrentLength").Value(), z.back());
    ends.insert(z.back());
  }
  EXPECT_EQ(ends, (std::set<float>{120, 140})) << "both orders come up";
}

TEST_F(LevelCreatorTest, PiecesAreAllowedWithinTheirLevelsBothEndsIncluded) {
  // The arguments after the template are the length, the first level and the last level; a last
  // level of -1 means no upper limit.
  piece("PieceC", "c", 10, 3, 5);
  piece("PieceD", "d", 10, 1, -1);
  files.write("templates/c.json", R"({"name": "C"})");
  files.write("templates/d.json", R"({"name": "D"})");
  data().SetPieces = {&setPiece("PieceC"), &setPiece("PieceD")};
  // A constant length of 40 needs four 10-long pieces. As each allowed piece comes once before any
  // repeats, both are sure to appear when both are allowed, so the check needs no fixed seed.
  fvar("MinLength").Value(40);
  fvar("LengthStep").Value(0);
  for (int level = 1; level <= 7; ++level) {
    const std::vector<std::string> n = names(build(level));
    const bool hasC = std::find(n.begin(), n.end(), "C") != n.end();
    EXPECT_EQ(hasC, level >= 3 && level <= 5) << "level " << level;
    EXPECT_THAT(n, Contains("D")) << "level " << level;
  }
}

TEST_F(LevelCreatorTest, ASinglePieceIsLaidAgainRightBehindItself) {
  data().SetPieces = {&setPiece("PieceA")};
  // The length is 100: the piece at 90 is still laid because the track is short of it, which puts
  // the end piece at 120.
  EXPECT_THAT(zs(build(1)), ElementsAre(0, 30, 60, 90, 120));
}

TEST_F(LevelCreatorTest, StaticObjectsOfPiecesAndEndPieceAreRenamedAndBatchedTheRestIsNot) {
  data().SetPieces = {&setPiece("PieceA")};
  // Exactly one 30-long piece fits, so there is a single "A" for the lookups below to find.
  fvar("MinLength").Value(30);
  engine::SceneObject& creator = build(1);
  auto* a = creator.transform().find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->find("Rock BATCHED/Pebble BATCHED"), nullptr) << "statics below statics";
  // Mover is not static and keeps its name; its static child is renamed all the same, so the
  // search must go on below objects that are not static themselves.
  engine::Transform* post = a->find("Mover/Post BATCHED");
  ASSERT_NE(post, nullptr) << "a static below an object that moves is found too";
  engine::Transform* arch = creator.transform().find("End/Arch BATCHED");
  ASSERT_NE(arch, nullptr);
  EXPECT_TRUE(post->object().getComponent<engine::MeshRenderer>()->isBatched());
  EXPECT_TRUE(arch->object().getComponent<engine::MeshRenderer>()->isBatched());
  // Scenery belongs to the creator and is no part of a laid piece, so a random level leaves it
  // alone. A premade level treats it differently, as the next test shows.
  engine::Transform* scenery = creator.transform().find("Scenery");
  ASSERT_NE(scenery, nullptr) << "the creator's own scenery keeps its name";
  EXPECT_FALSE(scenery->object().getComponent<engine::MeshRenderer>()->isBatched()) << "only what was collected is batched";
}

TEST_F(LevelCreatorTest, APremadeLevelBatchesEverythingStaticBelowTheCreator) {
  files.write("templates/p1.json", R"({"name": "Premade", "children": [{"name": "Hill", "static": true,
    "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})");
  files.write("assets/LevelData.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 1, "LevelTemplate": {"template": "p1"}, "ZEnd": 20}]})");
  engine::SceneObject& creator = build(1);
  // The paths use the plain names: here objects are batched without being renamed, and the
  // creator's own Scenery is included.
  for (const char* path : {"Premade/Hill", "End/Arch", "Scenery"}) {
    engine::Transform* t = creator.transform().find(path);
    ASSERT_NE(t, nullptr) << path;
    EXPECT_TRUE(t->object().getComponent<engine::MeshRenderer>()->isBatched()) << path;
  }
}

TEST_F(LevelCreatorTest, TheLevelIsAnnouncedOnceItStandsWithItsLength) {
  Counter generated;
  channel("LevelGenerated").AddListener(engine::bind<&Counter::Heard>(&generated));
  flowtest::Events events;
  engine::SceneObject& creator = build(1);
  channel("LevelGenerated").RemoveListener(engine::bind<&Counter::Heard>(&generated));
  EXPECT_EQ(generated.raised, 1);
  const std::vector<std::string> words = events.take();
  // Stops the test before the index below, because size() - 2 would wrap around on a shorter list.
  ASSERT_GE(words.size(), 2u);
  // The length is written before the announcement, so a listener of LevelGenerated can already
  // read the new CurrentLength.
  EXPECT_THAT(words[words.size() - 2], HasSubstr("var CurrentLength"));
  EXPECT_EQ(words.back(), "raise LevelGenerated");
  EXPECT_EQ(track(creator).back()->name(), "End");
  EXPECT_THAT(log.lines, IsEmpty());
}

// Only when the data builds no level at all; otherwise the lowest level it builds stands in (below).
TEST_F(LevelCreatorTest, WithoutAnythingToBuildNothingIsBuiltOrAnnouncedAndTheReasonIsLogged) {
  struct Case {
    const char* what;
    float zScale;
    int minLevel;
    const char* logged;
  };
  // NaN makes every ordered comparison false, so a plain test for ZScale <= 0 would let it
  // through; it needs its own case.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a piece of no length", 0, 1, "has a ZScale of 0"},
      {"a piece of negative length", -5, 1, "has a ZScale of -5"},
      {"a piece whose length is not a number", nan, 1, "has a ZScale of nan"},
  };
  for (const Case& c : cases) {
    setPiece("PieceA").ZScale = c.zScale;
    setPiece("PieceA").MinLevel = c.minLevel;
    // The piece under test is the only one, so leaving it out leaves no level to fall back to
    // either.
    data().SetPieces = {&setPiece("PieceA")};
    // A marker no build here would write: if it is still -1 afterwards, the length was not
    // touched.
    fvar("CurrentLength").Value(-1);
    log.lines.clear();
    Counter generated;
    channel("LevelGenerated").AddListener(engine::bind<&Counter::Heard>(&generated));
    engine::SceneObject& creator = build(1);
    channel("LevelGenerated").RemoveListener(engine::bind<&Counter::Heard>(&generated));
    EXPECT_THAT(names(creator), IsEmpty()) << c.what;
    EXPECT_EQ(generated.raised, 0) << c.what;
    EXPECT_EQ(fvar("CurrentLength").Value(), -1) << c.what;
    EXPECT_THAT(log.lines, Contains(HasSubstr(c.logged))) << c.what;
  }
}

TEST_F(LevelCreatorTest, APieceOfNoLengthIsLeftOutAndTheOthersBuildTheLevel) {
  piece("Flat", "c", 0, 1, -1);
  files.write("templates/c.json", R"({"name": "C"})");
  data().SetPieces = {&setPiece("Flat"), &setPiece("PieceA")};
  EXPECT_THAT(names(build(1)), ElementsAre("A", "A", "A", "A", "End"));
  // ElementsAre also checks that the piece is reported once, not again for each piece laid.
  EXPECT_THAT(log.lines, ElementsAre(AllOf(HasSubstr("set piece \"Flat\""), HasSubstr("left out"))));
}

TEST_F(LevelCreatorTest, LayingStopsWhenAPieceNoLongerMovesTheTrackOn) {
  // At 1.5e38 a 1-long piece adds nothing in float; it must not be laid where the last one went.
  setPiece("PieceA").ZScale = 1.5e38f;
  setPiece("PieceB").ZScale = 1;
  fvar("MinLength").Value(3e38f);
  fvar("MaxLength").Value(3e38f);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    engine::random::seed(seed);
    const std::vector<float> z = zs(build(1));
    for (size_t i = 1; i < z.size(); ++i) EXPECT_GT(z[i], z[i - 1]) << "seed " << seed << ": every piece moves the track on";
    // The longest track is B, A, A and the end piece, at 0, 1, 1.5e38 and 3e38. Without the stop,
    // a B laid after an A would leave the position unchanged and the length might never be
    // reached.
    EXPECT_LE(z.size(), 4u) << "seed " << seed;
  }
}

TEST_F(LevelCreatorTest, LevelDataWithoutTemplatesIsReportedNotFollowed) {
  files.write("assets/Bare.json", R"({"type": "SetPieceSO", "ZScale": 10, "MinLevel": 1, "MaxLevel": -1})");
  // Covers three gaps: a premade entry without a template, a set piece without one, and an empty
  // set piece slot. The slot has no name, so its message gives the index, counted from 0.
  files.write("assets/LevelData.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 3, "LevelTemplate": null, "ZEnd": 20}],
    "SetPieces": [{"asset": "Bare"}, {"asset": "PieceA"}, null]})");
  EXPECT_THAT(names(build(1)), ElementsAre("A", "A", "A", "A", "End"));
  EXPECT_THAT(log.lines, ElementsAre(HasSubstr("set piece \"Bare\" of \"LevelData\" has no template"),
                                     HasSubstr("set piece 2 of \"LevelData\" has no template")));
  log.lines.clear();
  // Four pieces prove that level 1's length is used too: level 3's own length of 150 would take
  // five pieces of 30.
  EXPECT_THAT(names(build(3)), ElementsAre("A", "A", "A", "A", "End")) << "level 1's track stands in";
  EXPECT_THAT(log.lines, Contains(HasSubstr("level 3 of \"LevelData\" has a premade track without a template; level 1 is built instead")));
}

// A level the data cannot build (a save at level 0, a level wrapped negative, one below every
// piece) gets the lowest level the data builds, length and enemy plan included, said once per
// build; the level number itself stays as it is.
TEST_F(LevelCreatorTest, ALevelTheDataCannotBuildGetsTheLowestLevelItCan) {
  // With this piece starting at level 4 and the premade track at 6, level 4 is the lowest that can
  // be built.
  piece("Late", "c", 10, 4, -1);
  files.write("templates/c.json", R"({"name": "C"})");
  files.write("templates/p6.json", R"({"name": "P6"})");
  files.write("assets/LevelData.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 6, "LevelTemplate": {"template": "p6"}, "ZEnd": 20}], "SetPieces": [{"asset": "Late"}]})");
  fvar("MinLength").Value(20);
  fvar("LengthStep").Value(10);
  struct Case {
    int asked;
    std::vector<std::string> track;
  };
  // Level 3 would be 40 long by its own number, so five pieces show that the length comes from
  // level 4. The smallest int is included because subtracting 1 from it overflows.
  const Case cases[] = {
      {0, {"C", "C", "C", "C", "C", "End"}},  // level 4: 20 + 10 * 3 = 50 long
      {-5, {"C", "C", "C", "C", "C", "End"}},
      {std::numeric_limits<int>::min(), {"C", "C", "C", "C", "C", "End"}},
      {3, {"C", "C", "C", "C", "C", "End"}},
      {4, {"C", "C", "C", "C", "C", "End"}},
      {6, {"P6", "End"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.asked));
    log.lines.clear();
    Counter generated;
    channel("LevelGenerated").AddListener(engine::bind<&Counter::Heard>(&generated));
    EXPECT_EQ(names(build(c.asked)), c.track);
    channel("LevelGenerated").RemoveListener(engine::bind<&Counter::Heard>(&generated));
    EXPECT_EQ(generated.raised, 1);
    EXPECT_EQ(var("Level").Value(), c.asked) << "the level number is kept";
    // Levels 4 and 6 can be built as asked and must log nothing; the lower ones log exactly one
    // line naming both levels.
    if (c.asked < 4) {
      EXPECT_THAT(
          log.lines,
          ElementsAre(HasSubstr("level " + std::to_string(c.asked) +
                                " of \"LevelData\" has no premade track and no set piece allowed at it; level 4 is built instead")));
    } else {
      EXPECT_THAT(log.lines, IsEmpty());
    }
  }
}

TEST_F(LevelCreatorTest, TheLowestBuildableLevelSkipsWhatCannotBeBuilt) {
  piece("Late", "c", 10, 4, -1);
  piece("Never", "c", 10, 9, 3);  // ends before it begins
  piece("Flat", "c", 0, 1, -1);
  files.write("templates/c.json", R"({"name": "C"})");
  files.write("assets/Bare.json", R"({"type": "SetPieceSO", "ZScale": 10, "MinLevel": 1, "MaxLevel": -1})");
  files.write("templates/p2.json", R"({"name": "P2"})");
  struct Case {
    const char* what;
    const char* data;
    // Empty when the data builds no level at all.
    std::optional<int> lowest;
  };
  // A premade entry claims its level even without a template. With broken entries at 4 and 5, a
  // piece allowed from level 4 is therefore first usable at 6. In the last case the broken entry
  // for level 2 comes first and hides the good one behind it, and without set pieces nothing is
  // left.
  const Case cases[] = {
      {"no level data", R"({"type": "LevelsDataSO"})", std::nullopt},
      {"only pieces that cannot be laid or are never allowed",
       R"({"type": "LevelsDataSO", "SetPieces": [{"asset": "Never"}, {"asset": "Flat"}, {"asset": "Bare"}, null]})", std::nullopt},
      {"a piece from level 4", R"({"type": "LevelsDataSO", "SetPieces": [{"asset": "Never"}, {"asset": "Late"}]})", 4},
      {"a premade level below the pieces",
       R"({"type": "LevelsDataSO", "PremadeLevels": [{"Level": 2, "LevelTemplate": {"template": "p2"}}], "SetPieces": [{"asset": "Late"}]})",
       2},
      {"premade tracks without a template in the way",
       R"({"type": "LevelsDataSO", "PremadeLevels": [{"Level": 4, "LevelTemplate": null}, {"Level": 5, "LevelTemplate": null},
           {"Level": 2, "LevelTemplate": null}], "SetPieces": [{"asset": "Late"}]})",
       6},
      {"a premade track hidden by an earlier broken one",
       R"({"type": "LevelsDataSO", "PremadeLevels": [{"Level": 2, "LevelTemplate": null}, {"Level": 2, "LevelTemplate": {"template": "p2"}}]})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same asset name is written anew for each case, so the loaded assets are dropped before
    // the lookup to have the new file read.
    files.write("assets/Probe.json", c.data);
    engine::Assets::global().reset();
    EXPECT_EQ(engine::Assets::global().get<LevelsDataSO>("Probe").LowestBuildableLevel(), c.lowest);
  }
}

TEST_F(LevelCreatorTest, ALengthOfNothingPutsTheEndPieceAtTheStart) {
  fvar("MinLength").Value(0);
  // The step has to be 0 as well, since level 4 would otherwise add three steps to the minimum.
  fvar("LengthStep").Value(0);
  // No piece is laid: the end piece alone stands at the offset, and CurrentLength is that offset,
  // not 0.
  EXPECT_THAT(zs(build(4, 7)), ElementsAre(7));
  EXPECT_EQ(fvar("CurrentLength").Value(), 7);
}

TEST_F(LevelCreatorTest, AnEndPieceWithoutItsFifthChildIsReported) {
  // Written before the build, because a template is read once and a later change to the file would
  // not be seen.
  files.write("templates/end.json", R"({"name": "End", "children": [{"name": "E0"}, {"name": "E1"}]})");
  build(1);
  EXPECT_THAT(log.lines, ElementsAre(HasSubstr("the end piece \"end\" has 2 children")));
}

}  // namespace

namespace {

// A creator whose content leaves out references a build reads is told once, when it is made,
// with each missing field named; asked to build, it builds nothing and the game goes on.
TEST_F(LevelCreatorTest, ACreatorMissingWhatABuildReadsIsToldAndBuildsNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> cut;  // configured fields left out
    const char* logged;
  };
  // The cut texts include their commas and line breaks, so what remains is still valid JSON. They
  // must match the fixture's component text character for character.
  const Case cases[] = {
      {"no level data or length",
       {R"("_levelsData": {"asset": "LevelData"}, )", R"(,
      "_currentLength": {"asset": "CurrentLength"})"},
       "LevelCreator is missing _levelsData, _currentLength"},
      {"no channel to build on", {R"("_generateLevel": {"asset": "SetLevel"}, )"}, "LevelCreator is missing _generateLevel"},
  };
  int made = 0;
  for (const Case& c : cases) {
    std::string component = creatorComponent();
    for (const std::string& field : c.cut) {
      const size_t at = component.find(field);
      // Fails here if the fixture's text has changed; otherwise the case would go on with a
      // complete creator.
      ASSERT_NE(at, std::string::npos) << field;
      component.erase(at, field.size());
    }
    // Templates are read once, so each case has its own.
    const std::string name = "partial" + std::to_string(made++);
    files.write("templates/" + name + ".json", R"({"name": "Creator", "components": [)" + component + "]}");
    log.lines.clear();
    Counter generated;
    channel("LevelGenerated").AddListener(engine::bind<&Counter::Heard>(&generated));
    engine::SceneObject& creator = engine::Template::get(name).instantiate(nullptr);
    // Asks for a build after the creator has reported its gaps. The single log line expected below
    // covers both steps, so this request must not repeat the message.
    channel("SetLevel").Invoke();
    channel("LevelGenerated").RemoveListener(engine::bind<&Counter::Heard>(&generated));
    EXPECT_THAT(log.lines, ElementsAre(HasSubstr(c.logged))) << c.what;
    EXPECT_EQ(creator.transform().childCount(), 0) << c.what;
    EXPECT_EQ(generated.raised, 0) << c.what;
    const std::vector<std::string> missing = creator.getComponent<LevelCreator>()->MissingSettings();
    // One entry is expected for each field cut, in line with the names in the log message.
    EXPECT_EQ(missing.size(), c.cut.size()) << c.what;
    // Removes the creator before the next case raises SetLevel, so that it cannot respond to that
    // request.
    engine::destroyNow(creator);
  }
}

}  // namespace
