#pragma once
// Shared by the flow and level tests: every game type registered once, a temporary preferences
// file, the trace turned into short words for order checks, and captured log lines.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/trace.h"
#include "game/combat/register_enemy.h"
#include "game/core/register.h"
#include "game/flow/register.h"
#include "game/level/register.h"

namespace flowtest {

inline void registerTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::content::registerEngineTypes(r);
  game::registerCoreTypes(r);
  game::registerFlowTypes(r);
  game::registerLevelTypes(r);
  game::registerEnemyTypes(r);
}

// A preferences file of its own for each test, opened as the process-wide store.
class TempPrefs {
 public:
  TempPrefs() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("bd-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
    std::filesystem::remove(path_);
    engine::prefs().setFlushHook({});
    engine::prefs().open(path_);
  }
  ~TempPrefs() {
    engine::prefs().setFlushHook({});
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempPrefs(const TempPrefs&) = delete;
  TempPrefs& operator=(const TempPrefs&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // What a fresh launch would read from the file.
  std::string onDisk(const std::string& key) const {
    engine::Preferences fresh;
    fresh.open(path_);
    return fresh.hasKey(key) ? fresh.getString(key) : "<none>";
  }

 private:
  std::filesystem::path path_;
};

// The trace as short words, in order: "var Level 2", "prefs set SaveData {...}", "prefs flush",
// "scene unload 1", "raise NextLevel".
class Events {
 public:
  Events() {
    engine::trace::captureToMemory();
    engine::trace::takeCaptured();
  }
  ~Events() {
    engine::trace::close();
    engine::trace::takeCaptured();
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const std::string& line : engine::trace::takeCaptured()) {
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

class LogCapture {
 public:
  LogCapture() {
    engine::log::setSink([this](engine::log::Level level, std::string_view text) {
      if (level != engine::log::Level::Info) lines.push_back(std::string(engine::log::levelName(level)) + ": " + std::string(text));
    });
  }
  ~LogCapture() { engine::log::setSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;
};

}  // namespace flowtest
