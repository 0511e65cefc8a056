#include "engine/platform/trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/platform/float_text.h"

namespace engine::trace {

namespace detail {
std::atomic<bool> gEnabled{false};
}

namespace {

struct State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  long long written = 0;  // bytes of whole lines in the file
  std::string failure;
  bool capturing = false;
  std::vector<std::string> captured;
  std::atomic<int64_t> frame{0};
};

// Never destroyed, so that a log or trace line from another static's destructor still finds it.
// The file needs no closing at exit: every line is flushed as it is written.
State& state() {
  static State* s = new State;
  return *s;
}

// Callers hold the mutex.
void closeLocked(State& s) {
  if (s.file) {
    if (std::fclose(s.file) != 0 && s.failure.empty()) s.failure = "cannot write the trace to " + s.path + ": " + std::strerror(errno);
    s.file = nullptr;
  }
  s.capturing = false;
  detail::gEnabled.store(false, std::memory_order_relaxed);
}

template <class T>
void appendNumber(std::string& out, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
  }
  // Without a precision, to_chars gives the shortest text that reads back as the same value of T,
  // which is why a float is never widened to double first (1.07f would print 1.0700000524520874).
  char buffer[32];
  if constexpr (std::is_floating_point_v<T>) out.append(buffer, float_text::shortest(buffer, buffer + sizeof buffer, value));
  else out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendString(std::string& out, std::string_view text) {
  // nlohmann's serializer does the escaping; invalid UTF-8 becomes U+FFFD so a line always parses.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void openFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    throw std::runtime_error("cannot open trace file " + path + ": " + std::strerror(errno));
  }
  // Unbuffered: each line goes out in one write, so a failed one is known at once and nothing of
  // it waits in a buffer to be written after the cut.
  std::setvbuf(file, nullptr, _IONBF, 0);
  State& s = state();
  std::lock_guard lock(s.mutex);
  closeLocked(s);
  s.file = file;
  s.path = path;
  s.written = 0;
  s.failure.clear();
  detail::gEnabled.store(true, std::memory_order_relaxed);
}

void captureToMemory() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  closeLocked(s);
  s.failure.clear();
  s.capturing = true;
  detail::gEnabled.store(true, std::memory_order_relaxed);
}

std::vector<std::string> takeCaptured() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.captured, {});
}

void close() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  closeLocked(s);
}

std::string failure() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.failure;
}

void setFrame(int64_t frame) { state().frame.store(frame, std::memory_order_relaxed); }
int64_t frame() { return state().frame.load(std::memory_order_relaxed); }

void Line::begin(std::string_view kind) {
  text_.reserve(128);
  text_ += "{\"frame\":";
  appendNumber(text_, frame());
  text_ += ",\"kind\":";
  appendString(text_, kind);
}

void Line::finish() noexcept {
  active_ = false;
  try {
    text_ += '}';
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) {
      text_ += '\n';
      // Each line goes out as it comes, so a crash loses at most the line being written.
      const bool whole = std::fwrite(text_.data(), 1, text_.size(), s.file) == text_.size();
      if (whole && std::fflush(s.file) == 0) {
        s.written += static_cast<long long>(text_.size());
      } else {
        s.failure = "cannot write the trace to " + s.path + ": " + std::strerror(errno);
        // Readers parse every line; a half line would be the one that does not. A device
        // cannot be cut, so its error is all there is.
        [[maybe_unused]] const int cut = ::ftruncate(::fileno(s.file), static_cast<off_t>(s.written));
        std::fclose(std::exchange(s.file, nullptr));
        detail::gEnabled.store(false, std::memory_order_relaxed);
      }
    } else if (s.capturing) {
      s.captured.push_back(std::move(text_));
    }
  } catch (...) {
    // Out of memory while tracing: drop the line rather than end the game from a destructor.
  }
  text_ = std::string();
}

void Line::key(std::string_view key) {
  text_ += ',';
  appendString(text_, key);
  text_ += ':';
}

void Line::addBool(std::string_view k, bool value) {
  key(k);
  text_ += value ? "true" : "false";
}

void Line::addSigned(std::string_view k, int64_t value) {
  key(k);
  appendNumber(text_, value);
}

void Line::addUnsigned(std::string_view k, uint64_t value) {
  key(k);
  appendNumber(text_, value);
}

void Line::addFloat(std::string_view k, float value) {
  key(k);
  appendNumber(text_, value);
}

void Line::addDouble(std::string_view k, double value) {
  key(k);
  appendNumber(text_, value);
}

void Line::addString(std::string_view k, std::string_view value) {
  key(k);
  appendString(text_, value);
}

void Line::addVec3(std::string_view k, const glm::vec3& value) {
  key(k);
  text_ += '[';
  appendNumber(text_, value.x);
  text_ += ',';
  appendNumber(text_, value.y);
  text_ += ',';
  appendNumber(text_, value.z);
  text_ += ']';
}

}  // namespace engine::trace
