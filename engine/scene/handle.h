#pragma once
// Safe references to scene objects and components. Every live object owns a slot in one table;
// destroying it bumps the slot's generation, so every Ref that still names the old generation reads
// as empty instead of dangling. A Ref costs two integers and a table lookup, nothing is counted.
#include <cstdint>
#include <type_traits>

namespace engine {

class Component;
class SceneObject;
class Transform;

struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  friend bool operator==(HandleId, HandleId) = default;
};

namespace handles {
HandleId acquire(void* target);
void release(HandleId id);
void* resolve(HandleId id);
}  // namespace handles

template <class T>
class Ref;

namespace detail {
// The slot of a component stores its Component*, that of an object its SceneObject*.
template <class T>
T* fromSlotPointer(void* p);
HandleId handleOf(const Component* c);
HandleId handleOf(const SceneObject* o);
HandleId handleOf(const Transform* t);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, a Ref is made wherever a pointer would be kept
    if (target) id_ = detail::handleOf(target);
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return id_.generation ? detail::fromSlotPointer<T>(handles::resolve(id_)) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool isSet() const { return id_.generation != 0; }  // set once, whether or not still alive
  void reset() { id_ = {}; }
  HandleId id() const { return id_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

 private:
  HandleId id_{};
};

}  // namespace engine
