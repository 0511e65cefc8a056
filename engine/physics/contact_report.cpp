// The trigger and contact report: which collider pairs touch after this step, compared with the
// last step's, turned into calls on the components of both sides.
#include <algorithm>
#include <array>

#include "engine/physics/bullet_math.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/pair_report.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

namespace {

uint64_t keyOf(const Collider& c) {
  const HandleId h = c.handle();
  return (uint64_t(h.index) << 32) | h.generation;
}

}  // namespace

void PhysicsWorld::collectPairs(std::vector<Pair>& out) {
  btDispatcher& d = *dynamics_->getDispatcher();
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const Proxy* p0 = static_cast<const Proxy*>(m->getBody0()->getUserPointer());
    const Proxy* p1 = static_cast<const Proxy*>(m->getBody1()->getUserPointer());
    if (!p0 || !p1) continue;
    const bool trigger = p0->trigger || p1->trigger;
    if (trigger) {
      // Contacts count within Bullet's small contact margin, but a trigger only once the two
      // really overlap, so its enter means "inside".
      bool overlap = false;
      for (int k = 0; k < points && !overlap; ++k) overlap = m->getContactPoint(k).getDistance() <= 0;
      if (!overlap) continue;
    }
    const btManifoldPoint& first = m->getContactPoint(0);
    Collider* c0 = colliderOf(m->getBody0(), first.m_index0);
    Collider* c1 = colliderOf(m->getBody1(), first.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    Pair p;
    const uint64_t k0 = keyOf(*c0), k1 = keyOf(*c1);
    p.swapped = k0 > k1;
    p.a = p.swapped ? k1 : k0;
    p.b = p.swapped ? k0 : k1;
    p.colliderA = p.swapped ? c1 : c0;
    p.colliderB = p.swapped ? c0 : c1;
    p.trigger = trigger;
    p.manifold = m;
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
}

Vec3 PhysicsWorld::velocityOf(const Collider& c) {
  if (c.body_) return c.body_->preStepVelocity_;
  if (c.mover_) return static_cast<const CharacterMover&>(c).velocity();
  return Vec3(0.0f);
}

void PhysicsWorld::reportEvents() {
  // A callback that steps or reports again (it should not) finds nothing to do.
  if (reporting_) return;
  reporting_ = true;

  std::vector<Pair>& now = scratchPairs_;
  now.clear();
  collectPairs(now);

  std::vector<Event>& events = scratchEvents_;
  events.clear();
  auto begin = [&](size_t from, size_t to) {
    const Pair& p = now[from];
    Event e;
    e.kind = p.trigger ? Event::TriggerEnter : Event::ContactBegin;
    e.a = p.colliderA;
    e.b = p.colliderB;
    if (!p.trigger) {
      for (size_t i = from; i < to; ++i) {
        const btPersistentManifold& m = *now[i].manifold;
        const float sign = now[i].swapped ? -1.0f : 1.0f;
        for (int k = 0; k < m.getNumContacts(); ++k) {
          const btManifoldPoint& pt = m.getContactPoint(k);
          ContactPoint cp;
          cp.point = toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
          // Bullet's normal points from the manifold's second body to its first.
          cp.normal = toGlm(pt.m_normalWorldOnB) * sign;
          cp.separation = float(pt.getDistance());
          e.points.push_back(cp);
        }
      }
      e.velocityA = velocityOf(*p.colliderA.get());
      e.velocityB = velocityOf(*p.colliderB.get());
    }
    events.push_back(std::move(e));
  };
  auto end = [&](const Pair& p) {
    Event e;
    e.kind = p.trigger ? Event::TriggerLeave : Event::ContactEnd;
    e.a = p.colliderA;
    e.b = p.colliderB;
    if (!p.trigger && p.colliderA && p.colliderB) {
      e.velocityA = velocityOf(*p.colliderA.get());
      e.velocityB = velocityOf(*p.colliderB.get());
    }
    events.push_back(std::move(e));
  };

  // Both lists are sorted by key; `now` may hold one key several times (one manifold per pair of
  // compound children), `touching_` holds each once.
  std::vector<Pair>& next = scratchNext_;
  next.clear();
  next.reserve(now.size());
  size_t i = 0, j = 0;
  while (i < now.size() || j < touching_.size()) {
    if (i < now.size() && (j == touching_.size() || now[i] < touching_[j])) {
      size_t k = i + 1;
      while (k < now.size() && now[k].sameKey(now[i])) ++k;
      begin(i, k);
      next.push_back(now[i]);
      i = k;
    } else if (i == now.size() || touching_[j] < now[i]) {
      end(touching_[j]);
      ++j;
    } else {
      size_t k = i + 1;
      while (k < now.size() && now[k].sameKey(now[i])) ++k;
      next.push_back(now[i]);
      i = k;
      ++j;
    }
  }
  for (Pair& p : next) p.manifold = nullptr;
  touching_.swap(next);
  next.clear();

  // Triggers first, then contacts; within each, beginnings before endings, and otherwise in pair
  // order. One pass per kind keeps that order without the buffer a stable sort would allocate.
  for (int kind = Event::TriggerEnter; kind <= Event::ContactEnd; ++kind)
    for (Event& e : events)
      if (e.kind == kind) dispatch(e);
  reporting_ = false;
}

void PhysicsWorld::dispatch(Event& e) {
  for (int side = 0; side < 2; ++side) {
    const Ref<Collider>& selfRef = side == 0 ? e.a : e.b;
    const Ref<Collider>& otherRef = side == 0 ? e.b : e.a;
    Collider* self = selfRef.get();
    if (!self || !otherRef) return;

    // Everything that may be called is taken as Refs first: a call may destroy any of it. On the
    // stack while there are few, as there nearly always are: reports come every step.
    constexpr size_t kInlineReceivers = 16;
    std::array<Ref<Component>, kInlineReceivers> inlineReceivers;
    std::vector<Ref<Component>> manyReceivers;
    size_t receiverCount = 0;
    auto take = [&](const SceneObject& o) {
      for (auto& c : o.components()) {
        if (receiverCount == kInlineReceivers) manyReceivers.assign(inlineReceivers.begin(), inlineReceivers.end());
        if (receiverCount >= kInlineReceivers) manyReceivers.emplace_back(c.get());
        else inlineReceivers[receiverCount] = c.get();
        ++receiverCount;
      }
    };
    take(self->object());
    RigidBody* body = self->attachedBody();
    if (body && &body->object() != &self->object()) take(body->object());
    const Ref<Component>* receivers = receiverCount > kInlineReceivers ? manyReceivers.data() : inlineReceivers.data();

    Contact contact;
    const bool isContact = e.kind == Event::ContactBegin || e.kind == Event::ContactEnd;
    if (isContact) {
      // The event's points are lent to the contact for the calls rather than copied; side b
      // gets them turned round (normals point toward side a), and keeps them so, being last.
      contact.points.swap(e.points);
      if (side == 1)
        for (auto& p : contact.points) p.normal = -p.normal;
      contact.relativeVelocity = side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    }
    bool pairGone = false;
    for (size_t k = 0; k < receiverCount; ++k) {
      Component* comp = receivers[k].get();
      Collider* me = selfRef.get();
      Collider* other = otherRef.get();
      if (!me || !other) {
        pairGone = true;
        break;
      }
      if (!comp || !comp->isActiveAndEnabled()) continue;
      switch (e.kind) {
        case Event::TriggerEnter: comp->triggerEnter(*other); break;
        case Event::TriggerLeave: comp->triggerLeave(*other); break;
        case Event::ContactBegin:
        case Event::ContactEnd:
          contact.thisCollider = me;
          contact.otherCollider = other;
          contact.other = other->attachedBody() ? &other->attachedBody()->object() : &other->object();
          if (e.kind == Event::ContactBegin) comp->contactBegin(contact);
          else comp->contactEnd(contact);
          break;
      }
    }
    if (isContact) e.points.swap(contact.points);
    if (pairGone) return;
  }
}

}  // namespace engine
