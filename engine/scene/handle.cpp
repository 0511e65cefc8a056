#include "engine/scene/handle.h"

#include <vector>

namespace engine::handles {
namespace {
struct Slot {
  void* target = nullptr;
  uint32_t generation = 1;
};
// Process-wide: handles stay meaningful across worlds, which tests create and drop freely.
std::vector<Slot>& slots() {
  static std::vector<Slot> s(1);  // slot 0 is never handed out
  return s;
}
std::vector<uint32_t>& freeList() {
  static std::vector<uint32_t> f;
  return f;
}
}  // namespace

HandleId acquire(void* target) {
  auto& s = slots();
  uint32_t index;
  if (!freeList().empty()) {
    index = freeList().back();
    freeList().pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].target = target;
  return {index, s[index].generation};
}

void release(HandleId id) {
  auto& s = slots();
  if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation) return;
  s[id.index].target = nullptr;
  // Skip 0 on wrap-around: it means "never set".
  if (++s[id.index].generation == 0) s[id.index].generation = 1;
  freeList().push_back(id.index);
}

void* resolve(HandleId id) {
  auto& s = slots();
  if (id.index >= s.size()) return nullptr;
  const Slot& slot = s[id.index];
  return slot.generation == id.generation ? slot.target : nullptr;
}

}  // namespace engine::handles
