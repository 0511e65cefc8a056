#pragma once
// Errors in content files. Every message names the file, the JSON path and the problem:
//   content/templates/enemy.json: /objects/0/components/2/_playerStrength: no asset named "PlayerStrenght"
#include <stdexcept>
#include <string>

namespace engine {

class ContentError : public std::runtime_error {
 public:
  ContentError(const std::string& file, const std::string& jsonPath, const std::string& problem)
      : std::runtime_error(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + problem),
        file_(file),
        path_(jsonPath),
        problem_(problem) {}
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_, path_, problem_;
};

}  // namespace engine
