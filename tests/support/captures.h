#pragma once
// What the game tests share around a world: the process-wide stores (log, trace, assets,
// preferences) taken over for one test and handed back when it ends, whatever it did.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/data/asset.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/trace.h"

namespace engine::testing {

// Log lines kept instead of printed: `errors` holds the text of each error, `lines` every warning
// and error as "level: text".
class LogCapture {
 public:
  LogCapture() {
    log::setSink([this](log::Level level, std::string_view text) {
      if (level == log::Level::Error) errors.emplace_back(text);
      if (level != log::Level::Info) lines.push_back(std::string(log::levelName(level)) + ": " + std::string(text));
    });
  }
  ~LogCapture() { log::setSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> errors;
  std::vector<std::string> lines;
};

// The trace written to memory for the test's lifetime; take() hands over the lines so far.
class TraceCapture {
 public:
  TraceCapture() {
    trace::captureToMemory();
    trace::takeCaptured();
  }
  ~TraceCapture() {
    trace::close();
    trace::takeCaptured();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::string> take() { return trace::takeCaptured(); }
};

// Drops the assets a test made. Declared before the world, so it runs once nothing points at them.
struct AssetScope {
  ~AssetScope() { Assets::global().reset(); }
};

// A preferences file of the test's own, opened as the process-wide store.
class TempPrefs {
 public:
  TempPrefs() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("bd-test-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
    std::filesystem::remove(path_);
    prefs().setFlushHook({});
    prefs().open(path_);
  }
  ~TempPrefs() {
    prefs().setFlushHook({});
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempPrefs(const TempPrefs&) = delete;
  TempPrefs& operator=(const TempPrefs&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // What a fresh launch would read from the file.
  bool keyOnDisk(const std::string& key) const { return fresh().hasKey(key); }
  int intOnDisk(const std::string& key, int absent = -1) const {
    const Preferences p = fresh();
    return p.hasKey(key) ? p.getInt(key, -2) : absent;
  }
  std::string textOnDisk(const std::string& key, const std::string& absent = "<none>") const {
    const Preferences p = fresh();
    return p.hasKey(key) ? p.getString(key) : absent;
  }

 private:
  Preferences fresh() const {
    Preferences p;
    p.open(path_);
    return p;
  }
  std::filesystem::path path_;
};

// Counts the raises of a trigger channel or a wired event it is bound to.
struct RaiseCounter {
  int count = 0;
  void Hear() { ++count; }
};

}  // namespace engine::testing
