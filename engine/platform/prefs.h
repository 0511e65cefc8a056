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
// - Opening a missing file gives an empty store. A file that cannot be read as a JSON object (or
//   nests deeper than kMaxDepth) is moved aside (prefs.json.corrupt-<UTC time>, with -2, -3... if
//   that name is taken), reported in one log line, and the store starts empty: a bad file is never
//   overwritten, so nothing of it is lost for good. Temporaries left by a crash (prefs.json.tmp-*)
//   are left alone.
// - Something at the path that is not a regular file (a directory, FIFO, device, socket), a file
//   the system will not let us read, a link loop, or a file another running instance holds: the
//   store says so in one log line, starts from what it could read (nothing, or the other
//   instance's file) and never writes, moves or replaces anything; flushes then fail quietly.
// - Links are followed: the file written is the link's target, so the link stays a link.
// - For the life of the store a lock file beside the target (prefs.json.lock, removed when the
//   last store of the process on that file lets go) holds the file against other processes;
//   stores of one process on one file share it.
// - An entry a caller found unusable can be handed to keepAside(): before a flush first writes a
//   file in which that entry differs, its old value is written beside the file as
//   prefs.json.<key>.corrupt-<UTC time>, a preferences file of that one entry.
// - The file is written compactly, so a save never grows what it read by more than the change.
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

#include "engine/platform/files.h"

namespace engine {

struct PreferencesLock;

class Preferences {
 public:
  // Deeper nesting than any store needs, and shallow enough for every recursive walk of a value.
  static constexpr int kMaxDepth = 256;

  // The steps of a flush, in order (those of files::replaceFile).
  using FlushStep = files::ReplaceStep;
  // A test seam: called before each step (of the copies keepAside() asks for too, which come
  // first); returning false makes that step fail as if the system had answered EIO. A test that
  // stops the process inside the hook sees what a crash leaves.
  using FlushHook = files::StepHook;
  // A test seam for open(): returns 0, or an errno that opening the file for reading fails with.
  using ReadHook = std::function<int()>;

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
  // What the entry holds, for messages: "text", "an integer", "a JSON object"..., "nothing".
  std::string describe(std::string_view key) const;
  // getInt for values the game keeps, such as a level: an entry that is there but not a usable
  // integer is said in one log line (naming the key, the file and what was found) and handed to
  // keepAside(), and the fallback is used.
  int readInt(std::string_view key, int fallback);
  // The caller found the entry unusable: its present value is kept beside the file before any
  // flush replaces it (see above). The value is remembered as it is now.
  void keepAside(std::string_view key);
  void setInt(std::string_view key, int value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void eraseAll();

  // True when the file is up to date (including when there was nothing to write).
  bool flush();
  // Something changed since the last good flush.
  bool dirty() const { return dirty_; }
  // Flushes may write: the store was opened on a file it may replace (see above).
  bool saving() const { return !path_.empty() && refusal_.empty(); }

  void setFlushHook(FlushHook hook) { hook_ = std::move(hook); }
  void setReadHook(ReadHook hook) { readHook_ = std::move(hook); }

 private:
  void store(std::string_view key, nlohmann::json value);
  // Empty on success, else what failed and why.
  std::string writeFile();

  // Writes the entries handed to keepAside() that are about to change; empty or what failed.
  std::string keepChangedEntries();
  // The path as the caller gave it, and the file it leads to.
  std::filesystem::path path_, target_;
  // Always an object. Behind a pointer to keep json.hpp out of this widely included header.
  std::unique_ptr<nlohmann::json> values_;
  // Entries to keep before they change: an object of key -> value as it was.
  std::unique_ptr<nlohmann::json> kept_;
  bool dirty_ = false;
  // Why flushes must not write (said once, at open), or empty.
  std::string refusal_;
  std::shared_ptr<PreferencesLock> lock_;
  FlushHook hook_;
  ReadHook readHook_;
};

// The process-wide store; the program opens it at start-up (defaultPrefsPath() or --prefs).
Preferences& prefs();

// $XDG_DATA_HOME/brawn-dash/prefs.json, else $HOME/.local/share/brawn-dash/prefs.json, else
// prefs.json in the working directory. A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require.
std::filesystem::path defaultPrefsPath();

}  // namespace engine
