#pragma once
// Runs the real program for scenario tests and collects what it said.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace engine::testing {

struct ProgramResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// A scratch folder, removed afterwards; as the program's working directory, its content/ wins over
// the source tree's.
struct Scratch {
  Scratch() {
    static int n = 0;
    dir = std::filesystem::temp_directory_path() / ("bd-app-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  std::string path(const std::string& rel) const { return (dir / rel).string(); }
  std::filesystem::path dir;
};

inline std::string programPath() { return std::string(BD_BINARY_DIR) + "/app/brawn-dash"; }

// Runs a shell command line, its stderr with its stdout.
inline ProgramResult runCommand(const std::string& command) {
  const std::string cmd = command + " 2>&1";
  ProgramResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Runs brawn-dash with the arguments (already shell-quoted where needed) in `dir`; `prefix` goes
// before the program (a `timeout`, a change of user).
inline ProgramResult runProgram(const std::string& args, const std::filesystem::path& dir = BD_SOURCE_DIR, const std::string& prefix = "") {
  return runCommand("cd '" + dir.string() + "' && " + prefix + " '" + programPath() + "' " + args);
}

// The non-empty lines of a program's output.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace engine::testing
