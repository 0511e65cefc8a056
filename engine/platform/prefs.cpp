#include "engine/platform/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/prefs_storage.h"
#include "engine/platform/trace.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Owns a file descriptor, so every way out of a flush (a test hook may even throw) closes it.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // close() is where some file systems report a failed write, so its answer counts.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Why the file at `path` is not a usable store, or empty when `out` now holds it.
std::string load(const fs::path& path, json& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot be opened: ") + std::strerror(errno);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return "cannot be read";
  if (text.empty()) return "empty";
  json doc;
  try {
    doc = json::parse(text);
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

// A free name beside `path` for a bad file. Checking then renaming is not atomic, but the store
// has one writer: the game.
fs::path asideName(const fs::path& path) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path.string() + ".corrupt-" + stamp;
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

// Integers compare by value whatever their JSON flavour (a parsed 5 is unsigned, a set 5 signed),
// everything else by kind and value (so 5.0 in the file does not count as setInt's 5).
bool sameValue(const json& a, const json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  return a.type() == b.type() && a == b;
}

}  // namespace

Preferences::Preferences() : values_(std::make_unique<json>(json::object())) {}
Preferences::~Preferences() = default;
Preferences::Preferences(Preferences&&) noexcept = default;
Preferences& Preferences::operator=(Preferences&&) noexcept = default;

void Preferences::open(const fs::path& path) {
  path_ = path;
  *values_ = json::object();
  dirty_ = false;
  guardFile_ = false;

  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return;  // a first run
  const std::string problem = load(path, *values_);
  if (problem.empty()) return;

  const fs::path aside = asideName(path);
  fs::rename(path, aside, ec);
  if (!ec) {
    log::warning("preferences file " + path.string() + " is unreadable (" + problem +
                 "); moved it to " + aside.string() + " and started with empty preferences");
    return;
  }
  guardFile_ = true;
  log::error("preferences file " + path.string() + " is unreadable (" + problem +
             ") and cannot be moved aside (" + ec.message() +
             "); started with empty preferences, which will not be saved over it");
}

bool Preferences::hasKey(std::string_view key) const { return values_->contains(key); }

int Preferences::getInt(std::string_view key, int fallback) const {
  const auto it = values_->find(key);
  if (it == values_->end() || !it->is_number_integer()) return fallback;
  if (it->is_number_unsigned()) {
    const auto u = it->get<uint64_t>();
    return u <= static_cast<uint64_t>(INT_MAX) ? static_cast<int>(u) : fallback;
  }
  const auto i = it->get<int64_t>();
  return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : fallback;
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
  const auto it = values_->find(key);
  if (it == values_->end() || !it->is_string()) return std::string(fallback);
  return it->get_ref<const std::string&>();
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
  std::string failure;
  if (path_.empty()) {
    failure = "the store was never opened on a file";
  } else if (guardFile_) {
    failure = "the unreadable file there could not be moved aside and is not overwritten";
  } else {
    failure = writeFile();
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

std::string Preferences::writeFile() {
  // Invalid UTF-8 in a text cannot be JSON; it is saved as U+FFFD rather than failing the save.
  const std::string text = values_->dump(2, ' ', false, json::error_handler_t::replace) + '\n';
  const fs::path dir = path_.parent_path();

  fs::path temp;
  bool tempExists = false;
  // Each step either runs or, under a test hook that says no, fails with EIO as a disk would.
  auto allowed = [&](FlushStep step) {
    if (!hook_ || hook_(step)) return true;
    errno = EIO;
    return false;
  };
  auto failed = [&](std::string_view doing, const fs::path& what, const std::string& why) {
    if (tempExists) ::unlink(temp.c_str());
    return std::string(doing) + " " + what.string() + " failed: " + why;
  };

  if (!dir.empty()) {
    std::error_code ec;
    if (!allowed(FlushStep::MakeDirectory)) return failed("creating", dir, std::strerror(errno));
    fs::create_directories(dir, ec);
    if (ec) return failed("creating", dir, ec.message());
  }

  // A name of our own beside the file, so the rename stays on one file system. A name taken by a
  // temporary that a crash left (a pid can come round again) just moves us to the next one.
  static unsigned counter = 0;
  Fd fd;
  if (!allowed(FlushStep::OpenTemp)) {
    return failed("creating a temporary beside", path_, std::strerror(errno));
  }
  do {
    temp = path_.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  } while (fd.get() < 0 && errno == EEXIST);
  if (fd.get() < 0) return failed("creating", temp, std::strerror(errno));
  tempExists = true;

  if (!allowed(FlushStep::WriteTemp) || !writeAll(fd.get(), text)) {
    return failed("writing", temp, std::strerror(errno));
  }
  // Without the sync the rename could reach the disk before the data, leaving an empty file after
  // a power cut.
  if (!allowed(FlushStep::SyncTemp) || ::fsync(fd.get()) != 0) {
    return failed("syncing", temp, std::strerror(errno));
  }
  if (!allowed(FlushStep::CloseTemp) || !fd.close()) {
    return failed("closing", temp, std::strerror(errno));
  }
  if (!allowed(FlushStep::Rename) || ::rename(temp.c_str(), path_.c_str()) != 0) {
    return failed("renaming", temp, std::strerror(errno));
  }
  tempExists = false;

  // Syncing the directory makes the rename itself durable. Its failure is not a failed save: the
  // new file is already in place and reads back whole, and some file systems cannot sync a
  // directory at all.
  if (allowed(FlushStep::SyncDirectory)) {
    const Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
  }
  return {};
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
