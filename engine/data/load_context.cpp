#include "engine/data/load_context.h"

namespace engine {

std::string LoadContext::pointer() const {
  std::string p;
  for (const std::string& seg : path_) {
    p += '/';
    p += seg;
  }
  return p;
}

void LoadContext::defer(std::function<void()> fixup) { fixups_.push_back({path_, std::move(fixup)}); }

void LoadContext::runFixups() {
  // A fix-up reports the path where its field was read, not where the walk is now.
  std::vector<Fixup> pending;
  pending.swap(fixups_);
  const std::vector<std::string> saved = path_;
  for (Fixup& f : pending) {
    path_ = f.path;
    f.fn();
  }
  path_ = saved;
}

}  // namespace engine
