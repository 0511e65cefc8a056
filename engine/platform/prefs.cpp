#include "engine/platform/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/prefs_storage.h"
#include "engine/platform/trace.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct TooDeep {};

// Why `text` is not a usable store, or empty when `out` now holds it.
std::string parse(const std::string& text, json& out) {
  if (text.empty()) return "empty";
  json doc;
  try {
    // The parser itself keeps its own stack, but everything that walks a value afterwards (the
    // writer, the destructor of older library versions) recurses, so a deep file must stop here.
    doc = json::parse(text, [](int depth, json::parse_event_t, json&) {
      if (depth > Preferences::kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return "nested deeper than " + std::to_string(Preferences::kMaxDepth) + " levels";
  } catch (const json::parse_error& e) {
    // The parser reports the end of input one past the last byte.
    if (e.byte > text.size()) return "truncated: the JSON stops before its end";
    return "not JSON: syntax error at byte " + std::to_string(e.byte);
  } catch (const json::out_of_range& e) {
    // A number beyond a double (1e400) is good JSON syntax that the parser still refuses, with
    // an error of another kind.
    const std::string what = e.what();
    return "not readable JSON: " + what.substr(what.find("] ") + 2);
  }
  if (!doc.is_object()) return std::string("a JSON ") + doc.type_name() + ", not an object";
  out = std::move(doc);
  return {};
}

// A free name `base`-<UTC time> for a copy kept beside the file. Checking then writing is not
// atomic, but the lock keeps other instances of the game out.
fs::path asideName(const std::string& base) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string stamped = base + stamp;
  fs::path candidate = stamped;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = stamped + "-" + std::to_string(n);
  }
  return candidate;
}

// A key as part of a file name: keys are the game's own, but a slash must never reach a path.
std::string fileNamePart(std::string_view key) {
  std::string out;
  for (const char c : key) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out;
}

// Integers compare by value whatever their JSON flavour (a parsed 5 is unsigned, a set 5 signed),
// everything else by kind and value (so 5.0 in the file does not count as setInt's 5).
bool sameValue(const json& a, const json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  return a.type() == b.type() && a == b;
}

std::string describeValue(const json& v) {
  switch (v.type()) {
    case json::value_t::string: return "text";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "the integer " + v.dump();
    case json::value_t::number_float: return "the number " + v.dump();
    case json::value_t::boolean: return std::string("the JSON ") + (v.get<bool>() ? "true" : "false");
    case json::value_t::null: return "the JSON null";
    case json::value_t::object: return "a JSON object";
    case json::value_t::array: return "a JSON array";
    default: return std::string("a JSON ") + v.type_name();
  }
}

}  // namespace

// The lock file, held while its descriptor is open. A process holds one per file however many
// stores it opens on it, since flock() would otherwise set two stores of one process against each
// other. It is removed again on release, still locked, so the folder keeps only the player's files.
struct PreferencesLock {
  std::string name;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  // A child forked with the lock shares it but must not remove it from under its parent.
  pid_t owner = ::getpid();
  void release() {
    if (fd < 0) return;
    if (::getpid() == owner) ::unlink(name.c_str());
    ::close(std::exchange(fd, -1));
  }
  ~PreferencesLock() { release(); }
};

namespace {

// Main thread only, as the store is. Never destroyed, for the exit handler.
std::vector<std::weak_ptr<PreferencesLock>>& heldLocks() {
  static auto* held = new std::vector<std::weak_ptr<PreferencesLock>>;
  return *held;
}

// The process-wide store is never destroyed, so its lock is let go here on a normal exit.
void releaseLocksAtExit() {
  for (const auto& w : heldLocks())
    if (const auto lock = w.lock()) lock->release();
}

enum class LockOutcome { Held, HeldElsewhere, Unavailable };

// Where no lock file can be made, no save can be made either (the folder refuses new files), and
// the flush says why; so an unavailable lock goes unmentioned.
LockOutcome lockBeside(const fs::path& target, std::shared_ptr<PreferencesLock>& out) {
  std::vector<std::weak_ptr<PreferencesLock>>& held = heldLocks();
  static const bool exitHandler = std::atexit(releaseLocksAtExit) == 0;
  (void)exitHandler;
  std::erase_if(held, [](const auto& w) { return w.expired(); });
  std::error_code ec;
  if (!target.parent_path().empty() && !fs::create_directories(target.parent_path(), ec) && ec) {
    return LockOutcome::Unavailable;
  }
  const std::string name = target.string() + ".lock";
  // A holder that lets go removes the name first, so a lock won on a file no longer under that
  // name is worth nothing: try again on the new one. A few rounds are plenty; the rest is racing.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      return LockOutcome::Unavailable;
    }
    for (const auto& w : held) {
      if (auto lock = w.lock(); lock->dev == st.st_dev && lock->ino == st.st_ino) {
        ::close(fd);
        out = std::move(lock);
        return LockOutcome::Held;
      }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? LockOutcome::HeldElsewhere : LockOutcome::Unavailable;
    }
    struct stat now {};
    if (::stat(name.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    auto lock = std::make_shared<PreferencesLock>();
    lock->name = name;
    lock->fd = fd;
    lock->dev = st.st_dev;
    lock->ino = st.st_ino;
    held.push_back(lock);
    out = std::move(lock);
    return LockOutcome::Held;
  }
  return LockOutcome::Unavailable;
}

}  // namespace

Preferences::Preferences() : values_(std::make_unique<json>(json::object())), kept_(std::make_unique<json>(json::object())) {}
Preferences::~Preferences() = default;
Preferences::Preferences(Preferences&&) noexcept = default;
Preferences& Preferences::operator=(Preferences&&) noexcept = default;

void Preferences::open(const fs::path& path) {
  path_ = path;
  target_.clear();
  *values_ = json::object();
  *kept_ = json::object();
  dirty_ = false;
  refusal_.clear();
  lock_.reset();

  const std::string shown = path.empty() ? "\"\"" : path.string();
  // Said once; every later flush then fails without a word.
  auto refuse = [&](const std::string& why, log::Level level = log::Level::Error) {
    refusal_ = why;
    lock_.reset();
    log::write(level, "preferences file " + shown + " " + why + "; playing without saving, and it is left as it is");
  };
  if (path.empty()) return refuse("has an empty path");

  std::string linkProblem;
  target_ = files::followLinks(path, &linkProblem);
  if (target_.empty()) return refuse("cannot be read: " + linkProblem);
  if (const std::string kind = files::notRegular(target_); !kind.empty()) {
    return refuse("is " + kind + (target_ != path ? " (" + target_.string() + ")" : "") + ", not a regular file");
  }

  const LockOutcome locked = lockBeside(target_, lock_);

  const files::ReadResult read = files::readRegular(target_, readHook_ ? readHook_() : 0);
  // Another instance owns the file: read what it saved, touch nothing, even a damaged file.
  const bool ours = locked != LockOutcome::HeldElsewhere;
  auto refuseUnlessOurs = [&] {
    if (!ours) refuse("is in use by another instance of the game", log::Level::Warning);
  };
  switch (read.kind) {
    case files::ReadResult::Kind::Missing: return refuseUnlessOurs();  // a first run
    case files::ReadResult::Kind::NotRegular: return refuse("is " + read.problem + ", not a regular file");
    case files::ReadResult::Kind::Failed:
      // Not damage: the file may be whole, only out of reach. Moving it aside would look like lost progress.
      return refuse("cannot be read (" + read.problem + ")");
    case files::ReadResult::Kind::Read: break;
  }
  const std::string problem = parse(read.text, *values_);
  if (problem.empty()) return refuseUnlessOurs();
  if (!ours) return refuse("is in use by another instance of the game and is unreadable (" + problem + ")");

  std::error_code ec;
  const fs::path aside = asideName(target_.string() + ".corrupt-");
  fs::rename(target_, aside, ec);
  if (!ec) {
    // Where the files are mirrored elsewhere (the browser's storage), the move must reach it too,
    // or the damaged file comes back at the next visit and the copy aside is lost.
    prefs_storage::fileWritten(aside);
    log::warning("preferences file " + shown + " is unreadable (" + problem + "); moved it to " + aside.string() +
                 " and started with empty preferences");
    return;
  }
  refuse("is unreadable (" + problem + ") and cannot be moved aside (" + ec.message() + ")");
}

bool Preferences::hasKey(std::string_view key) const { return values_->contains(key); }

namespace {

std::optional<int> asInt(const json& v) {
  if (!v.is_number_integer()) return std::nullopt;
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    return u <= static_cast<uint64_t>(INT_MAX) ? std::optional<int>(static_cast<int>(u)) : std::nullopt;
  }
  const auto i = v.get<int64_t>();
  return i >= INT_MIN && i <= INT_MAX ? std::optional<int>(static_cast<int>(i)) : std::nullopt;
}

}  // namespace

int Preferences::getInt(std::string_view key, int fallback) const {
  const auto it = values_->find(key);
  return it == values_->end() ? fallback : asInt(*it).value_or(fallback);
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
  const auto it = values_->find(key);
  if (it == values_->end() || !it->is_string()) return std::string(fallback);
  return it->get_ref<const std::string&>();
}

std::string Preferences::describe(std::string_view key) const {
  const auto it = values_->find(key);
  return it == values_->end() ? "nothing" : describeValue(*it);
}

int Preferences::readInt(std::string_view key, int fallback) {
  const auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  if (const std::optional<int> value = asInt(*it)) return *value;
  log::warning("preferences entry \"" + std::string(key) + "\" in " + path_.string() + " holds " + describe(key) +
               ", not an integer in range; using " + std::to_string(fallback) +
               ", and its value is kept beside the file before a save replaces it");
  keepAside(key);
  return fallback;
}

void Preferences::keepAside(std::string_view key) {
  const auto it = values_->find(key);
  if (it == values_->end() || kept_->contains(key)) return;
  (*kept_)[std::string(key)] = *it;
}

void Preferences::setInt(std::string_view key, int value) {
  trace::Line("prefs").add("op", "set").add("key", key).add("value", value);
  store(key, value);
}

void Preferences::setString(std::string_view key, std::string_view value) {
  trace::Line("prefs").add("op", "set").add("key", key).add("value", value);
  store(key, json(value));
}

void Preferences::store(std::string_view key, json value) {
  const auto it = values_->find(key);
  if (it != values_->end() && sameValue(*it, value)) return;
  (*values_)[std::string(key)] = std::move(value);
  dirty_ = true;
}

void Preferences::deleteKey(std::string_view key) {
  trace::Line("prefs").add("op", "delete").add("key", key);
  if (values_->erase(std::string(key)) > 0) dirty_ = true;
}

void Preferences::eraseAll() {
  trace::Line("prefs").add("op", "erase_all");
  if (values_->empty()) return;
  *values_ = json::object();
  dirty_ = true;
}

bool Preferences::flush() {
  trace::Line("prefs").add("op", "flush");
  if (!dirty_) return true;
  if (!refusal_.empty()) return false;
  std::string failure;
  if (path_.empty()) {
    failure = "the store was never opened on a file";
  } else {
    failure = keepChangedEntries();
    if (failure.empty()) failure = writeFile();
  }
  if (!failure.empty()) {
    log::error("cannot save preferences to " + path_.string() + ": " + failure +
               "; the file on disk is unchanged and the values stay in memory");
    return false;
  }
  dirty_ = false;
  prefs_storage::fileWritten(path_);
  return true;
}

std::string Preferences::keepChangedEntries() {
  for (auto it = kept_->begin(); it != kept_->end();) {
    const auto now = values_->find(it.key());
    if (now != values_->end() && sameValue(*now, it.value())) {
      ++it;
      continue;
    }
    const fs::path aside = asideName(target_.string() + "." + fileNamePart(it.key()) + ".corrupt-");
    const json entry = {{it.key(), it.value()}};
    const std::string text = entry.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
    if (std::string failure = files::replaceFile(aside, text, hook_); !failure.empty()) {
      return "keeping the unreadable entry \"" + it.key() + "\" failed: " + failure;
    }
    log::info("kept the unreadable entry \"" + it.key() + "\" of " + path_.string() + " in " + aside.string() + " before saving over it");
    it = kept_->erase(it);
  }
  return {};
}

std::string Preferences::writeFile() {
  // Compact: a file read back and written again never grows by indentation. Invalid UTF-8 in a
  // text cannot be JSON; it is saved as U+FFFD rather than failing the save.
  const std::string text = values_->dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
  return files::replaceFile(target_, text, hook_);
}

Preferences& prefs() {
  // Never destroyed, like the log and the trace, so a late flush from a static's destructor works.
  static Preferences* store = new Preferences;
  return *store;
}

fs::path defaultPrefsPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return fs::path(data) / "brawn-dash" / "prefs.json";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') {
    return fs::path(home) / ".local" / "share" / "brawn-dash" / "prefs.json";
  }
  return "prefs.json";
}

}  // namespace engine
