#pragma once
// The --trace writer: one JSON object per line, `frame` first, then `kind`, then the fields in the
// order the caller adds them. Scenario tests read these lines, so the format is public surface:
//   {"frame":12,"kind":"sound","name":"hit","channel":0,"pitch":1.07,"volume":1}
// Tracing is off in normal play, so a Line built while it is off only tests one flag: it allocates
// nothing and formats nothing. Lines may be written from any thread; each is written whole.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>

namespace engine::trace {

namespace detail {
extern std::atomic<bool> gEnabled;
}

// True while a trace file or a memory capture is open.
inline bool enabled() { return detail::gEnabled.load(std::memory_order_relaxed); }

// Starts writing to `path` (truncated). Throws std::runtime_error naming the path on failure.
// Opening a destination closes the previous one: there is one at a time.
void openFile(const std::string& path);
// Keeps lines in memory instead, for tests.
void captureToMemory();
// Returns the captured lines (without newlines) and forgets them.
std::vector<std::string> takeCaptured();
// Stops tracing; the file is flushed and closed. Captured lines stay until taken.
void close();
// Empty while every line reached the file; otherwise what went wrong, naming the file. A line
// that cannot be written whole (a full disk, a device that refuses it) ends the trace there: the
// part of it that got out is cut off again where the file allows, tracing stops, and the error
// stays until the next openFile or captureToMemory.
std::string failure();

// The frame number stamped on every line; the frame loop sets it.
void setFrame(int64_t frame);
int64_t frame();

// One trace line, written when it is destroyed or at emit(), whichever comes first:
//   trace::Line("var").add("name", name).add("value", 15.0f).add("change", 5.0f);
// Floats print in their shortest round-trip float form (1.07f prints 1.07, 1.0f prints 1), doubles
// in theirs, integers plainly; NaN and infinities, which JSON cannot hold, print as null.
class Line {
 public:
  explicit Line(std::string_view kind) : active_(enabled()) {
    if (active_) begin(kind);
  }
  ~Line() {
    if (active_) finish();
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  template <std::integral T>
  Line& add(std::string_view key, T value) {
    if (!active_) return *this;
    if constexpr (std::same_as<T, bool>) {
      addBool(key, value);
    } else if constexpr (std::is_signed_v<T>) {
      addSigned(key, static_cast<int64_t>(value));
    } else {
      addUnsigned(key, static_cast<uint64_t>(value));
    }
    return *this;
  }
  Line& add(std::string_view key, float value) {
    if (active_) addFloat(key, value);
    return *this;
  }
  Line& add(std::string_view key, double value) {
    if (active_) addDouble(key, value);
    return *this;
  }
  Line& add(std::string_view key, std::string_view value) {
    if (active_) addString(key, value);
    return *this;
  }
  // Without this overload a string literal would convert to bool. The length is only measured
  // when the line is live.
  Line& add(std::string_view key, const char* value) {
    if (active_) addString(key, value ? value : "");
    return *this;
  }
  Line& add(std::string_view key, const glm::vec3& value) {
    if (active_) addVec3(key, value);
    return *this;
  }

  // Writes the line now; later adds and the destructor do nothing.
  void emit() {
    if (active_) finish();
  }

 private:
  void begin(std::string_view kind);
  void finish() noexcept;
  void key(std::string_view key);
  void addBool(std::string_view key, bool value);
  void addSigned(std::string_view key, int64_t value);
  void addUnsigned(std::string_view key, uint64_t value);
  void addFloat(std::string_view key, float value);
  void addDouble(std::string_view key, double value);
  void addString(std::string_view key, std::string_view value);
  void addVec3(std::string_view key, const glm::vec3& value);

  bool active_;
  std::string text_;  // empty (no heap) unless tracing was on when the line began
};

}  // namespace engine::trace
