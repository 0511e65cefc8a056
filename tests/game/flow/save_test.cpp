/*
 * Checks the save record on its own, as SaveData turned into text and parsed back, and then
 * through a SaveChannelSO that moves Level and Coin between two IntSO assets and the "SaveData"
 * preferences entry. The asset tests share the fixture's variables, temporary store and captured
 * log, and judge results by the variables, the events, the log and the file on disk. A missing
 * entry gives the defaults quietly, while an unreadable one gives them with one log line.
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/asset.h"
#include "engine/platform/prefs.h"
#include "flow_fixture.h"
#include "game/flow/save_channel.h"
#include "game/flow/save_data.h"
#include "support/temp_content.h"

using namespace game;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

TEST(SaveText, IsCompactWithLevelFirst) {
  EXPECT_EQ(toSaveText(SaveData(3, 0)), R"({"Level":3,"Coin":0})");
  // Both ends of the int range must come through unchanged. The lowest is written as -2147483647 -
  // 1 because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(toSaveText(SaveData(-2147483647 - 1, 2147483647)), R"({"Level":-2147483648,"Coin":2147483647})");
}

TEST(SaveText, ReadsMembersByNameAndRefusesWhatIsNotARecord) {
  struct Case {
    const char* text;
    bool readable;
    SaveData expected;
  };
  // The last two rows lie one past either end of int, so an overflow has to be refused and not
  // wrapped. Unreadable rows leave the expected record empty, as it is not compared.
  const Case cases[] = {
      {R"({"Level":3,"Coin":0})", true, {3, 0}},
      {R"({"Coin":5})", true, {0, 5}},  // missing members read 0, not the defaults
      {R"({})", true, {0, 0}},
      {R"({"Coin":9,"Bonus":[1],"Level":2})", true, {2, 9}},  // order free, others ignored
      {R"( { "Level" : -4 , "Coin" : 7 } )", true, {-4, 7}},
      {"", false, {}},
      {"not json", false, {}},
      {R"({"Level":3,"Coin":)", false, {}},
      {"[3, 0]", false, {}},
      {"7", false, {}},
      {R"({"Level":"3"})", false, {}},
      {R"({"Level":1.5})", false, {}},
      {R"({"Level":null})", false, {}},
      {R"({"Coin":2147483648})", false, {}},
      {R"({"Coin":-2147483649})", false, {}},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto got = parseSaveText(c.text, &problem);
    ASSERT_EQ(got.has_value(), c.readable) << c.text;
    if (c.readable) EXPECT_EQ(*got, c.expected) << c.text;
    else EXPECT_FALSE(problem.empty()) << c.text;
  }
  // A member nested 100 000 deep once crashed the message that spelled it out.
  std::string problem;
  // The brackets balance, so this is valid JSON that is refused for the kind of its member; the
  // message names that kind instead of quoting the value.
  EXPECT_FALSE(parseSaveText(R"({"Level":)" + std::string(100000, '[') + std::string(100000, ']') + "}", &problem));
  EXPECT_THAT(problem, HasSubstr("\"Level\" is a JSON array"));
}

// Level starts at 40 and Coin at 41, unlike the defaults 1 and 10 and the records below, so a
// variable that was never written can be told from one that got the defaults. The channel names
// both variables as assets, and the pointers here reach the same objects it reads and writes.
class SaveAsset : public ::testing::Test {
 protected:
  void SetUp() override {
    flowtest::registerGameTypes();
    files.write("assets/Level.json", R"({"type": "IntSO", "_value": 40})");
    files.write("assets/Coin.json", R"({"type": "IntSO", "_value": 41})");
    files.write("assets/Save.json", R"({"type": "SaveChannelSO", "DefaultValues": {"Level": 1, "Coin": 10},
                                        "_level": {"asset": "Level"}, "_coin": {"asset": "Coin"}})");
    save = &engine::Assets::global().get<SaveChannelSO>("Save");
    level = &engine::Assets::global().get<Quellan::IntSO>("Level");
    coin = &engine::Assets::global().get<Quellan::IntSO>("Coin");
  }

  engine::testing::TempContent files;
  flowtest::TempPrefs prefs;
  flowtest::LogCapture log;
  SaveChannelSO* save = nullptr;
  Quellan::IntSO* level = nullptr;
  Quellan::IntSO* coin = nullptr;
};

TEST_F(SaveAsset, SaveWritesTheExactTextAndFlushesItToDisk) {
  level->Value(3);
  coin->Value(0);
  // Events starts after the two variables are set, so the exact list below holds only what Save
  // does: one set, then one flush.
  flowtest::Events events;
  save->Save();
  EXPECT_THAT(events.take(), ElementsAre(R"(prefs set SaveData {"Level":3,"Coin":0})", "prefs flush"));
  EXPECT_EQ(prefs.textOnDisk("SaveData"), R"({"Level":3,"Coin":0})");

  level->Value(8);
  coin->Value(8);
  save->Load();
  EXPECT_EQ(level->Value(), 3);
  EXPECT_EQ(coin->Value(), 0);
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SaveAsset, LoadAppliesTheRecordOrTheDefaultsLevelFirst) {
  struct Case {
    const char* what;
    const char* stored;  // nullptr: no entry
    int level, coin;
    bool warned;
  };
  // No entry gives the defaults 1 and 10, but {} is a readable record and gives 0 and 0.
  // Neighbouring rows that both end at 1 and 10 also require the writes to show up as events when
  // the values do not change.
  const Case cases[] = {
      {"first launch", nullptr, 1, 10, false},
      {"a saved record", R"({"Level":3,"Coin":0})", 3, 0, false},
      {"coins only", R"({"Coin":5})", 0, 5, false},
      {"an empty object", "{}", 0, 0, false},
      {"an extra member", R"({"Level":2,"Coin":9,"Stars":4})", 2, 9, false},
      {"not JSON", "Level 3", 1, 10, true},
      {"an empty text", "", 1, 10, true},
      {"a list", "[3,0]", 1, 10, true},
      {"a level that is text", R"({"Level":"3","Coin":1})", 1, 10, true},
  };
  for (const Case& c : cases) {
    engine::prefs().eraseAll();
    // Stored before Events exists, so the check that loading writes no preference does not see
    // this set.
    if (c.stored) engine::prefs().setString("SaveData", c.stored);
    log.lines.clear();
    flowtest::Events events;
    save->Load();
    EXPECT_EQ(level->Value(), c.level) << c.what;
    EXPECT_EQ(coin->Value(), c.coin) << c.what;
    const std::vector<std::string> words = events.take();
    ASSERT_GE(words.size(), 2u) << c.what;
    EXPECT_THAT(words[words.size() - 2], HasSubstr("var Level")) << c.what << ": the level is written before the coins";
    EXPECT_THAT(words.back(), HasSubstr("var Coin")) << c.what;
    for (const std::string& w : words) EXPECT_THAT(w, ::testing::Not(HasSubstr("prefs set"))) << c.what << ": loading never writes";
    if (c.stored) {
      EXPECT_EQ(engine::prefs().getString("SaveData"), c.stored) << c.what << ": the entry is left as it was";
    }
    if (c.warned) {
      ASSERT_EQ(log.lines.size(), 1u) << c.what;
      EXPECT_THAT(log.lines[0], HasSubstr("\"SaveData\" is unreadable")) << c.what;
    } else {
      EXPECT_THAT(log.lines, IsEmpty()) << c.what;
    }
  }
}

TEST_F(SaveAsset, AnEntryOfAnotherKindLoadsTheDefaultsAndIsKeptBesideTheFileBeforeTheNextSave) {
  struct Case {
    const char* what;
    nlohmann::json stored;
    const char* found;
  };
  const Case cases[] = {
      {"an integer", 12, "it holds the integer 12, not the record's JSON text"},
      {"the record as an object, not as text", {{"Level", 3}, {"Coin", 12}}, "it holds a JSON object, not the record's JSON text"},
      {"text that is not a record", "Level 3", "the text is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flowtest::TempPrefs store;
    const std::string file = store.path().string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before open reads it.
    std::ofstream(file) << nlohmann::json{{"SaveData", c.stored}}.dump();
    engine::prefs().open(file);
    log.lines.clear();
    save->Load();
    EXPECT_EQ(level->Value(), 1);
    EXPECT_EQ(coin->Value(), 10);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr(c.found));
    EXPECT_THAT(log.lines[0], HasSubstr(file));

    // Coin still holds the default 10 from the load above, so the new entry is 2 and 10.
    level->Value(2);
    save->Save();
    EXPECT_EQ(store.textOnDisk("SaveData"), toSaveText(SaveData(2, 10)));
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(store.path().parent_path()))
      if (e.path().string().starts_with(file + ".SaveData.corrupt-")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u) << "one copy, made before the save replaced the entry";
    std::ifstream in(kept[0]);
    // The copy keeps the entry under its key and with its JSON kind. The extra parentheses stop
    // the macro from splitting the braces at the comma.
    EXPECT_EQ(nlohmann::json::parse(in), (nlohmann::json{{"SaveData", c.stored}}));
    std::filesystem::remove(kept[0]);
  }
}

struct Thrower {
  void OnLevel(int) { throw std::runtime_error("listener failed"); }
};

// Load writes the level first: it becomes 3, the listener throws, and the exception leaves Load
// before the coins are written. Were it taken for a parse failure, the variables would end at 1
// and 10.
TEST_F(SaveAsset, AListenerThatThrowsDoesNotTurnAGoodSaveIntoTheDefaults) {
  engine::prefs().setString("SaveData", R"({"Level":3,"Coin":4})");
  Thrower thrower;
  level->OnChange.subscribe(engine::bind<&Thrower::OnLevel>(&thrower));
  EXPECT_THROW(save->Load(), std::runtime_error) << "the listener's failure is its own, not an unreadable save";
  // The asset's event must not keep a pointer to thrower, a local that dies with this test.
  level->OnChange.unsubscribe(engine::bind<&Thrower::OnLevel>(&thrower));
  EXPECT_EQ(level->Value(), 3);
  EXPECT_EQ(coin->Value(), 41) << "the defaults were never applied";
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SaveAsset, AStoreThatCannotWriteLogsOneErrorAndKeepsTheValue) {
  level->Value(5);
  coin->Value(6);
  // Returning false makes a step fail, so the flush breaks at WriteTemp and at no other step.
  engine::prefs().setFlushHook([](engine::Preferences::FlushStep step) { return step != engine::Preferences::FlushStep::WriteTemp; });
  save->Save();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], HasSubstr("error: cannot save preferences"));
  EXPECT_EQ(engine::prefs().getString("SaveData"), R"({"Level":5,"Coin":6})") << "kept in memory for the next flush";
  EXPECT_EQ(prefs.textOnDisk("SaveData"), "<none>");

  engine::prefs().setFlushHook({});
  save->Save();
  EXPECT_EQ(prefs.textOnDisk("SaveData"), R"({"Level":5,"Coin":6})");
}

}  // namespace
