// Preferences files that once stopped the game from starting: each must be moved aside byte for
// byte, reported once, and play must start from an empty store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "capture.h"
#include "engine/platform/prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Found {
  const char* name;
  std::string bytes;
  const char* reason;  // a part of the log line
};

// A number beyond a double is good JSON syntax that the parser refuses with an error of another
// kind than a syntax error, which used to escape open().
const Found kFound[] = {
    {"a number too large for a double, as the fuzzer found it", std::string("1e400\xc6\x91y\xd1x"), "number overflow"},
    {"an overflowing number inside a good record", R"({"Level": 2, "Coin": 1e400})", "number overflow parsing '1e400'"},
    {"an overflowing negative number", R"({"SaveData": "{}", "Volume": -3e999})", "number overflow"},
};

TEST(PrefsRegression, FilesThatOnceThrewAreMovedAsideAndPlayStartsEmpty) {
  const fs::path dir = fs::temp_directory_path() / ("bd-prefs-regression-" + std::to_string(::getpid()));
  for (const Found& f : kFound) {
    SCOPED_TRACE(f.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "prefs.json";
    std::ofstream(path, std::ios::binary) << f.bytes;
    testing::LogCapture log;

    Preferences p;
    ASSERT_NO_THROW(p.open(path));
    EXPECT_FALSE(p.hasKey("Level"));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].text.find(f.reason), std::string::npos) << log.entries[0].text;
    EXPECT_NE(log.entries[0].text.find(path.string()), std::string::npos) << log.entries[0].text;

    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path() == path.string() + ".lock") continue;  // the open store's own
      ASSERT_TRUE(entry.path().filename().string().starts_with("prefs.json.corrupt-")) << entry.path();
      EXPECT_EQ(readAll(entry.path()), f.bytes);
      ++aside;
    }
    EXPECT_EQ(aside, 1);

    p.setInt("Level", 1);
    EXPECT_TRUE(p.flush());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
