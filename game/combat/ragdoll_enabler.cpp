#include "game/combat/ragdoll_enabler.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "engine/vcam/camera.h"

namespace game {

namespace {

void setSimulated(engine::Transform* tr, bool simulated) {
  if (!tr) return;
  for (engine::Transform* child : tr->children()) {
    engine::SceneObject& o = child->object();
    engine::RigidBody* rb = o.getComponent<engine::RigidBody>();
    // Out first, so switching the rest off disturbs nothing in the world; back in last, so the
    // body comes back dynamic, and the knock-out's push that follows acts on it.
    if (rb && !simulated) rb->setSimulated(false);
    if (rb) rb->setIsKinematic(!simulated);
    if (engine::Collider* collider = o.getComponent<engine::Collider>()) collider->setEnabled(simulated);
    if (rb && simulated) rb->setSimulated(true);
    setSimulated(child, simulated);
  }
}

void collectBodies(engine::Transform& tr, std::vector<engine::RigidBody*>& out) {
  for (engine::Transform* child : tr.children()) {
    if (engine::RigidBody* rb = child->object().getComponent<engine::RigidBody>()) out.push_back(rb);
    collectBodies(*child, out);
  }
}

// Whether a point, grown by `margin` every way, reaches into the camera's view: in front of the
// near plane and within the frustum's sides. Above the view counts as in it, since what is up
// there comes down.
bool reachesView(const engine::Camera& cam, const engine::Mat4& view, const engine::Vec3& world, float margin) {
  const engine::Vec4 v = view * engine::Vec4(world, 1.0f);
  const float depth = -v.z;  // view space looks down -z
  if (depth + margin < cam.nearClip) return false;
  float halfHeight = cam.orthographicSize;
  if (!cam.orthographic) halfHeight = std::max(depth, 0.0f) * std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  const float halfWidth = halfHeight * cam.aspect();
  if (std::abs(v.x) > halfWidth + margin) return false;
  return v.y >= -(halfHeight + margin);
}

}  // namespace

void RagdollEnabler::activated() {
  // The watch stops with the object; one switched off and on again picks it up.
  if (_released && !_frozenAtRest) StartWatch();
}

void RagdollEnabler::firstFrame() { DisableChildRbs(&transform()); }

void RagdollEnabler::Enable() {
  EnableChildRbs(&transform());
  _bodies.clear();
  std::vector<engine::RigidBody*> found;
  collectBodies(transform(), found);
  for (engine::RigidBody* rb : found) _bodies.push_back({engine::Ref<engine::RigidBody>(rb), {}, {}});
  _released = true;
  _frozen = _frozenAtRest = false;
  if (isActiveAndEnabled()) StartWatch();
}

void RagdollEnabler::DisableChildRbs(engine::Transform* tr) { setSimulated(tr, false); }

void RagdollEnabler::EnableChildRbs(engine::Transform* tr) { setSimulated(tr, true); }

void RagdollEnabler::StartWatch() {
  if (!_freezeUnseen || _watch.running()) return;
  _watch = startRoutine([](engine::Ref<RagdollEnabler> ref) -> engine::Routine {
    for (;;) {
      RagdollEnabler* self = ref.get();
      if (!self || self->_frozenAtRest) co_return;
      const float wait = self->_checkInterval > 0.01f ? self->_checkInterval : 0.01f;
      co_await engine::Seconds{wait};
      if (RagdollEnabler* again = ref.get()) again->CheckFreeze();
    }
  }(engine::Ref<RagdollEnabler>(this)));
}

bool RagdollEnabler::InView() const {
  const engine::Camera* cam = engine::Camera::main();
  // With no camera nobody sees anything, but nothing says where a view would be either: only
  // coming to rest freezes then.
  if (!cam) return true;
  const engine::Mat4 view = cam->viewMatrix();
  for (const Held& h : _bodies) {
    if (const engine::RigidBody* rb = h.body.get()) {
      if (reachesView(*cam, view, rb->transform().position(), _viewMargin)) return true;
    }
  }
  return false;
}

void RagdollEnabler::CheckFreeze() {
  if (!_released || _frozenAtRest || _bodies.empty()) return;
  if (_frozen) {
    if (InView()) Thaw();
    return;
  }
  bool asleep = true;
  for (const Held& h : _bodies) {
    const engine::RigidBody* rb = h.body.get();
    if (rb && rb->isSimulated() && !rb->isSleeping()) {
      asleep = false;
      break;
    }
  }
  if (asleep) Freeze(true);
  else if (!InView()) Freeze(false);
}

void RagdollEnabler::Freeze(bool atRest) {
  // Every body at once, velocities first: a joint whose other end is already out stops holding,
  // and must not get the chance to tug the rest out of pose.
  for (Held& h : _bodies) {
    if (engine::RigidBody* rb = h.body.get()) {
      h.velocity = atRest ? engine::Vec3(0.0f) : rb->velocity();
      h.spin = atRest ? engine::Vec3(0.0f) : rb->angularVelocity();
    }
  }
  for (Held& h : _bodies) {
    if (engine::RigidBody* rb = h.body.get()) rb->setSimulated(false);
  }
  _frozen = true;
  _frozenAtRest = atRest;
  if (atRest) _watch.stop();
}

void RagdollEnabler::Thaw() {
  // All in before any velocity: each body starts at rest where it was frozen, and the velocity
  // given to it after that in the same frame carries it on.
  for (Held& h : _bodies) {
    if (engine::RigidBody* rb = h.body.get()) rb->setSimulated(true);
  }
  for (Held& h : _bodies) {
    if (engine::RigidBody* rb = h.body.get()) {
      rb->setVelocity(h.velocity);
      rb->setAngularVelocity(h.spin);
    }
  }
  _frozen = false;
}

}  // namespace game
