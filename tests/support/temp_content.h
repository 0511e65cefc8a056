/*
 * Construction makes a new directory, remembers the current content root, switches to the new one
 * and drops the cached assets and templates. Destruction drops them again, puts the old root back
 * and deletes the directory. Nested instances must end in reverse order, since each restores the
 * root it found.
 */
#pragma once
// A throwaway content folder for tests: write files, point the loader at it, and everything read
// from the previous folder is forgotten.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/template.h"

namespace engine::testing {

class TempContent {
 public:
  TempContent() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // instances within one program.
    dir_ = std::filesystem::temp_directory_path() / ("bd-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    previous_ = content::root();
    content::setRoot(dir_);
    Assets::global().reset();
    Template::clearCache();
  }
  ~TempContent() {
    Assets::global().reset();
    Template::clearCache();
    content::setRoot(previous_);
    // With an error_code a failed removal is ignored; an exception leaving a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  void write(const std::string& relative, const std::string& text) {
    const auto path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace engine::testing
