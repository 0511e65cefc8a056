// The preferences file as a phone leaves it: any bytes at all where prefs.json should be. Opening
// must never fail, a file it cannot use must end up aside byte for byte, and a good file must come
// back from a flush with every value it held.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A broken promise is a crash, so the fuzzer keeps the input that showed it.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "prefs fuzz: %s\n", what);
    std::abort();
  }
}

const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string name = (fs::temp_directory_path() / "bd-fuzz-prefs-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    return fs::path(name);
  }();
  return dir;
}

int g_logLines = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    engine::log::setSink([](engine::log::Level, std::string_view) { ++g_logLines; });
    std::atexit([] { fs::remove_all(scratch()); });
    return true;
  }();
  (void)once;

  const fs::path& dir = scratch();
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  const fs::path path = dir / "prefs.json";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << bytes;

  // What a careful reader makes of the bytes, to hold the store to.
  // Nesting deeper than the store takes counts as damage too.
  bool tooDeep = false;
  const json expected = json::parse(
      bytes,
      [&](int depth, json::parse_event_t, json&) {
        tooDeep = tooDeep || depth > engine::Preferences::kMaxDepth;
        return true;
      },
      false);
  const bool usable = !tooDeep && !expected.is_discarded() && expected.is_object();

  g_logLines = 0;
  engine::Preferences store;
  store.open(path);
  check(g_logLines == (usable ? 0 : 1), "an unreadable file is reported once, a good one not at all");
  if (usable) {
    for (auto it = expected.begin(); it != expected.end(); ++it) check(store.hasKey(it.key()), "a key of the file was lost");
  } else {
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) {
        ++aside;
        check(readFile(entry.path()) == bytes, "the file moved aside is not the file that was there");
      }
    }
    check(aside == 1 && !fs::exists(path), "an unreadable file is moved aside, once");
  }

  // The reads the game makes, then a write of each kind.
  (void)store.getInt("Level", -1);
  (void)store.getString("SaveData", "");
  (void)store.getInt("SaveData", 7);
  store.setInt("FuzzInt", static_cast<int>(size));
  store.setString("FuzzText", bytes.substr(0, 64));
  check(store.flush(), "a flush into a writable folder fails");

  engine::Preferences again;
  again.open(path);
  check(g_logLines == (usable ? 0 : 1), "a file the store wrote cannot be read back");
  check(again.getInt("FuzzInt", -1) == static_cast<int>(size), "an int did not survive a flush");
  if (usable) {
    // Everything else the file held comes back as it was, whatever its kind.
    json written = json::parse(readFile(path));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (it.key() == "FuzzInt" || it.key() == "FuzzText") continue;
      check(written.contains(it.key()) && written[it.key()] == it.value(), "a value of the file changed in a flush");
    }
  }
  return 0;
}
