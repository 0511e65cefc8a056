#pragma once
// Shared by the flow and level tests: the game's types, a temporary preferences file, the trace
// turned into short words for order checks, and captured log lines.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/captures.h"
#include "support/game_fixture.h"

namespace flowtest {

using engine::testing::registerGameTypes;

using engine::testing::LogCapture;
using engine::testing::TempPrefs;

// The trace as short words, in order: "var Level 2", "prefs set SaveData {...}", "prefs flush",
// "scene unload 1", "raise NextLevel".
class Events : engine::testing::TraceCapture {
 public:
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const std::string& line : TraceCapture::take()) {
      const auto j = nlohmann::json::parse(line);
      const std::string kind = j["kind"];
      std::string word = kind;
      if (kind == "var") word += " " + j["name"].get<std::string>() + " " + j["value"].dump();
      else if (kind == "raise") word += " " + j["name"].get<std::string>();
      else if (kind == "scene") word += " " + j["op"].get<std::string>() + " " + j["index"].dump();
      else if (kind == "prefs") {
        word += " " + j["op"].get<std::string>();
        if (j.contains("key")) word += " " + j["key"].get<std::string>();
        if (j.contains("value")) word += " " + (j["value"].is_string() ? j["value"].get<std::string>() : j["value"].dump());
      } else if (kind == "log") word += " " + j["level"].get<std::string>();
      out.push_back(word);
    }
    return out;
  }
};

}  // namespace flowtest
