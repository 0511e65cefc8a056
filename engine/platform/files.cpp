#include "engine/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine::files {

namespace fs = std::filesystem;

namespace {

// Owns a file descriptor, so every way out (a test hook may even throw) closes it.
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

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

fs::path followLinks(const fs::path& path, std::string* error) {
  // The limit the system itself puts on a path's links.
  constexpr int kMaxHops = 40;
  fs::path at = path;
  for (int hop = 0; hop <= kMaxHops; ++hop) {
    struct stat st {};
    // Whatever stops the walk (nothing there, a folder we may not search) is for the caller's own
    // open or stat to report; here only links matter.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0) return at;
    target.resize(static_cast<size_t>(n));
    const fs::path next(target);
    at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
  }
  if (error) *error = "its symbolic links go round in a loop or too deep";
  return {};
}

std::string notRegular(const fs::path& path) {
  std::string error;
  const fs::path target = followLinks(path, &error);
  if (target.empty()) return error;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return kindOf(st.st_mode);
}

ReadResult readRegular(const fs::path& path, int injectedError) {
  ReadResult r;
  auto failed = [&](int error) {
    r.kind = ReadResult::Kind::Failed;
    r.error = error;
    r.problem = std::strerror(error);
    return r;
  };
  const fs::path target = followLinks(path, &r.problem);
  if (target.empty()) return r;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    // A file where a folder of the path should be also means no file: a save will say why.
    if (errno == ENOENT || errno == ENOTDIR) {
      r.kind = ReadResult::Kind::Missing;
      return r;
    }
    return failed(errno);
  }
  if (!S_ISREG(st.st_mode)) {
    r.kind = ReadResult::Kind::NotRegular;
    r.problem = kindOf(st.st_mode);
    return r;
  }
  if (injectedError != 0) return failed(injectedError);
  // O_NONBLOCK: should a FIFO be put there after the check, the open returns at once instead of
  // waiting for a writer.
  const Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return failed(errno);
  if (::fstat(fd.get(), &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) {
    r.kind = ReadResult::Kind::NotRegular;
    r.problem = kindOf(st.st_mode);
    return r;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    r.text.append(buf, static_cast<size_t>(n));
  }
  r.kind = ReadResult::Kind::Read;
  return r;
}

std::string replaceFile(const fs::path& path, std::string_view data, const StepHook& hook) {
  std::string why;
  const fs::path target = followLinks(path, &why);
  if (target.empty()) return path.string() + " cannot be written: " + why;
  const std::string kind = notRegular(target);
  if (!kind.empty()) return target.string() + " is " + kind + ", not a regular file, and is left as it is";
  const fs::path dir = target.parent_path();

  fs::path temp;
  bool tempExists = false;
  // Each step either runs or, under a test hook that says no, fails with EIO as a disk would.
  auto allowed = [&](ReplaceStep step) {
    if (!hook || hook(step)) return true;
    errno = EIO;
    return false;
  };
  auto failed = [&](std::string_view doing, const fs::path& what, const std::string& reason) {
    if (tempExists) ::unlink(temp.c_str());
    return std::string(doing) + " " + what.string() + " failed: " + reason;
  };

  if (!dir.empty()) {
    std::error_code ec;
    if (!allowed(ReplaceStep::MakeDirectory)) return failed("creating", dir, std::strerror(errno));
    fs::create_directories(dir, ec);
    if (ec) return failed("creating", dir, ec.message());
  }

  // A name of our own beside the target, so the rename stays on one file system. A name taken by a
  // temporary that a crash left (a pid can come round again) just moves us to the next one.
  static unsigned counter = 0;
  Fd fd;
  if (!allowed(ReplaceStep::OpenTemp)) return failed("creating a temporary beside", target, std::strerror(errno));
  do {
    temp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  } while (fd.get() < 0 && errno == EEXIST);
  if (fd.get() < 0) return failed("creating", temp, std::strerror(errno));
  tempExists = true;

  if (!allowed(ReplaceStep::WriteTemp) || !writeAll(fd.get(), data)) return failed("writing", temp, std::strerror(errno));
  // Without the sync the rename could reach the disk before the data, leaving an empty file after
  // a power cut.
  if (!allowed(ReplaceStep::SyncTemp) || ::fsync(fd.get()) != 0) return failed("syncing", temp, std::strerror(errno));
  if (!allowed(ReplaceStep::CloseTemp) || !fd.close()) return failed("closing", temp, std::strerror(errno));
  if (!allowed(ReplaceStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0) {
    return failed("renaming", temp, std::strerror(errno));
  }
  tempExists = false;

  // Syncing the folder makes the rename itself durable. Some file systems cannot sync a folder at
  // all, and the new file already reads back whole, so its failure is not reported.
  if (allowed(ReplaceStep::SyncDirectory)) {
    const Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
  }
  return {};
}

}  // namespace engine::files
