#pragma once
// The preferences store: a few named integers and texts that outlive the program (the save record,
// settings), kept in one JSON object file per user. Values live in memory; flush() writes them.
//
// - Ints are JSON integers, texts JSON strings. Reading a key as the other kind, or a key that is
//   not there, gives the caller's default; values of other kinds found in the file are kept as they
//   are and rewritten untouched.
// - A flush writes a temporary file beside the real one, syncs it, renames it over the old file and
//   syncs the directory, so after a crash at any point the file is whole: the old one or the new.
//   It writes only when something changed since the last good flush, since the game flushes on
//   every focus loss and a sync is slow on phones. A failed flush logs one error, keeps the old
//   file and the values in memory (so the next flush tries again) and returns false.
// - Opening a missing file gives an empty store. A file that cannot be read as a JSON object is
//   moved aside (prefs.json.corrupt-<UTC time>, with -2, -3... if that name is taken), reported in
//   one log line, and the store starts empty: a bad file is never overwritten, so nothing of it is
//   lost for good. Temporaries left by a crash (prefs.json.tmp-*) are left alone.
// - Every set, delete, erase-all and flush call is a trace line (kind "prefs", op "set", "delete",
//   "erase_all", "flush"), whether or not it changed anything.
//
// The store is used from the main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Preferences {
 public:
  // The steps of a flush, in order.
  enum class FlushStep {
    MakeDirectory,
    OpenTemp,
    WriteTemp,
    SyncTemp,
    CloseTemp,
    Rename,
    SyncDirectory
  };
  // A test seam: called before each step; returning false makes that step fail as if the system
  // had answered EIO. A test that stops the process inside the hook sees what a crash leaves.
  using FlushHook = std::function<bool(FlushStep)>;

  Preferences();
  ~Preferences();
  Preferences(Preferences&&) noexcept;
  Preferences& operator=(Preferences&&) noexcept;

  // Replaces the content with that of the file at `path` (see above), which later flushes write.
  // Unflushed values are dropped: flush before opening another file.
  void open(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }

  bool hasKey(std::string_view key) const;
  int getInt(std::string_view key, int fallback = 0) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  void setInt(std::string_view key, int value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void eraseAll();

  // True when the file is up to date (including when there was nothing to write).
  bool flush();
  // Something changed since the last good flush.
  bool dirty() const { return dirty_; }

  void setFlushHook(FlushHook hook) { hook_ = std::move(hook); }

 private:
  void store(std::string_view key, nlohmann::json value);
  // Empty on success, else what failed and why.
  std::string writeFile();

  std::filesystem::path path_;
  // Always an object. Behind a pointer to keep json.hpp out of this widely included header.
  std::unique_ptr<nlohmann::json> values_;
  bool dirty_ = false;
  // The file could be neither read nor moved aside: refuse to write over it.
  bool guardFile_ = false;
  FlushHook hook_;
};

// The process-wide store; the program opens it at start-up (defaultPrefsPath() or --prefs).
Preferences& prefs();

// $XDG_DATA_HOME/brawn-dash/prefs.json, else $HOME/.local/share/brawn-dash/prefs.json, else
// prefs.json in the working directory. A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require.
std::filesystem::path defaultPrefsPath();

}  // namespace engine
