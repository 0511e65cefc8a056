#pragma once
// The program's command line. Every option of the table in the README lives here, once.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct FrameFile {
  long long frame = 0;
  std::string file;
};

// Bounds of --fps: below one frame a second nothing moves on screen, and a thousand is already
// finer than any display shows.
constexpr int kMinFps = 1;
constexpr int kMaxFps = 1000;

struct Options {
  std::string loop = "main";  // main or gloves
  std::string scene;          // a named scene instead of the loop
  bool headless = false;
  int fps = 60;
  std::optional<long long> frames;
  std::optional<double> seconds;
  std::optional<int> levels;
  std::optional<unsigned> seed;
  std::string prefs;
  std::string input;
  bool autoplay = false;
  std::string trace;
  // Each given option is one file; several may name the same frame.
  std::vector<FrameFile> dumps;
  std::vector<FrameFile> screenshots;
  std::optional<std::pair<int, int>> checkLevels;
  int width = 540;
  int height = 960;
  bool showFps = false;
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError naming the option and what is wrong with it.
Options parseOptions(int argc, char** argv);
std::string usageText();

}  // namespace app
