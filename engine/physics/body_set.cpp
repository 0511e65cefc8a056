#include "engine/physics/body_set.h"

#include <algorithm>
#include <cassert>

#include "engine/physics/rigid_body.h"
#include "engine/platform/slot_list.h"
#include "engine/scene/scene_object.h"

namespace engine::physics_detail {

namespace {

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

void BodySet::unlist(RigidBody& b) {
  if (b.listIndex_ < 0) return;
  if (!isSimulated(b.state_)) return slotErase(parked_, b, &RigidBody::listIndex_);
  // The simulated list keeps its order: it is sorted by depth, and the order of bodies of the
  // same depth is the order they came in, which the step's results depend on.
  const auto i = static_cast<size_t>(b.listIndex_);
  simulated_.erase(simulated_.begin() + b.listIndex_);
  for (size_t k = i; k < simulated_.size(); ++k) simulated_[k]->listIndex_ = static_cast<int>(k);
  b.listIndex_ = -1;
}

void BodySet::setState(RigidBody& b, BodyState s) {
  if (isSimulated(s) && isSimulated(b.state_)) {
    b.state_ = s;  // a kinematic switch: it keeps its place
    return;
  }
  unlist(b);
  b.state_ = s;
  if (s == BodyState::Parked) {
    slotInsert(parked_, b, &RigidBody::listIndex_);
  } else if (isSimulated(s)) {
    slotInsert(simulated_, b, &RigidBody::listIndex_);
    unsorted_ = true;
  }
}

void BodySet::sort() {
  std::stable_sort(simulated_.begin(), simulated_.end(),
                   [](const RigidBody* x, const RigidBody* y) { return depthOf(x->transform()) < depthOf(y->transform()); });
  for (size_t i = 0; i < simulated_.size(); ++i) simulated_[i]->listIndex_ = static_cast<int>(i);
  unsorted_ = false;
}

std::vector<RigidBody*> BodySet::takeAll() {
  std::vector<RigidBody*> all = std::move(simulated_);
  all.insert(all.end(), parked_.begin(), parked_.end());
  simulated_.clear();
  parked_.clear();
  return all;
}

void BodySet::check() const {
#ifndef NDEBUG
  for (size_t i = 0; i < simulated_.size(); ++i) {
    assert(isSimulated(simulated_[i]->state_));
    assert(simulated_[i]->listIndex_ == static_cast<int>(i));
  }
  for (size_t i = 0; i < parked_.size(); ++i) {
    assert(parked_[i]->state_ == BodyState::Parked);
    assert(parked_[i]->listIndex_ == static_cast<int>(i));
  }
#endif
}

}  // namespace engine::physics_detail
