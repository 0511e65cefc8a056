#pragma once
// What a field reader needs while it reads one content document: where it is (for messages), how
// to find objects of the same document, and a list of reference fix-ups that run once the whole
// tree exists (a field may name an object that comes later in the file).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/content_error.h"

namespace engine {

class SceneObject;
class Scene;

class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  std::string pointer() const;
  [[noreturn]] void fail(const std::string& problem) const { throw ContentError(file_, pointer(), problem); }

  // Scopes one step of the JSON path: LoadContext::Step s(ctx, "components"); ... ctx.pointer()
  class Step {
   public:
    Step(LoadContext& ctx, std::string_view key) : ctx_(ctx) { ctx_.path_.emplace_back(key); }
    Step(LoadContext& ctx, size_t index) : ctx_(ctx) { ctx_.path_.push_back(std::to_string(index)); }
    ~Step() { ctx_.path_.pop_back(); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    LoadContext& ctx_;
  };

  // An object of this document by its path from a root ("Canvas/Loading"); nullptr when missing.
  std::function<SceneObject*(std::string_view path)> findObject;

  // Runs after the tree is built; a failure inside reports the path where it was deferred.
  void defer(std::function<void()> fixup);
  void runFixups();

 private:
  struct Fixup {
    std::vector<std::string> path;
    std::function<void()> fn;
  };
  std::string file_;
  std::vector<std::string> path_;
  std::vector<Fixup> fixups_;
};

}  // namespace engine
