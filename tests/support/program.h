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

#include <nlohmann/json.hpp>

namespace engine::testing {

struct ProgramResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

inline std::string programPath() { return std::string(BD_BINARY_DIR) + "/app/brawn-dash"; }

// Runs brawn-dash with the arguments (already shell-quoted where needed) in `dir`.
inline ProgramResult runProgram(const std::string& args, const std::filesystem::path& dir = BD_SOURCE_DIR) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + programPath() + "' " + args + " 2>&1";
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
