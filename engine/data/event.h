#pragma once
// Delegates and events.
//
// A Delegate bound to an operation of an object compares equal to every other delegate bound to
// the same operation of the same object, so unsubscribing needs no token:
//   strength->OnChange.subscribe(bind<&Body::onStrength>(this));
//   strength->OnChange.unsubscribe(bind<&Body::onStrength>(this));
// A component does neither by hand: Component::listen subscribes, and its deactivation
// unsubscribes.
// An Event keeps its subscribers as an immutable snapshot that subscribe and unsubscribe replace
// whole; a raise walks the snapshot it began with. So a listener removed during a raise still runs
// for that raise, and one added during a raise first runs on the next.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class Sig>
class Delegate;

template <class... Args>
class Delegate<void(Args...)> {
 public:
  Delegate() = default;

  template <auto Method, class T>
  static Delegate bind(T* object) {
    Delegate d;
    d.object_ = object;
    d.op_ = &Tag<Method>::id;
    d.thunk_ = [](void* o, Args... args) { (static_cast<T*>(o)->*Method)(args...); };
    return d;
  }
  // A free function or lambda. It has no object to compare by, so it equals only its own copies.
  static Delegate function(std::function<void(Args...)> fn) {
    Delegate d;
    d.fn_ = std::make_shared<std::function<void(Args...)>>(std::move(fn));
    d.object_ = d.fn_.get();
    d.op_ = &Tag<nullptr>::id;
    d.thunk_ = [](void* o, Args... args) { (*static_cast<std::function<void(Args...)>*>(o))(args...); };
    return d;
  }

  void operator()(Args... args) const {
    if (thunk_) thunk_(object_, args...);
  }
  explicit operator bool() const { return thunk_ != nullptr; }
  const void* object() const { return object_; }

  friend bool operator==(const Delegate& a, const Delegate& b) { return a.object_ == b.object_ && a.op_ == b.op_; }

 private:
  template <auto M>
  struct Tag {
    static constexpr char id = 0;
  };
  void* object_ = nullptr;
  const void* op_ = nullptr;
  void (*thunk_)(void*, Args...) = nullptr;
  std::shared_ptr<std::function<void(Args...)>> fn_;
};

namespace detail {
template <class M>
struct MemberSignature;
template <class T, class... A>
struct MemberSignature<void (T::*)(A...)> {
  using Class = T;
  using Type = void(A...);
};
}  // namespace detail

// bind<&T::method>(this): a delegate of the method's own signature.
template <auto Method>
auto bind(typename detail::MemberSignature<decltype(Method)>::Class* object) {
  using D = Delegate<typename detail::MemberSignature<decltype(Method)>::Type>;
  return D::template bind<Method>(object);
}

template <class... Args>
class Event {
 public:
  using Listener = Delegate<void(Args...)>;

  void subscribe(Listener d) {
    auto next = std::make_shared<std::vector<Listener>>(list_ ? *list_ : std::vector<Listener>{});
    next->push_back(std::move(d));
    list_ = std::move(next);
  }
  // Removes the latest subscription equal to `d`; nothing happens when there is none.
  void unsubscribe(const Listener& d) {
    if (!list_) return;
    auto it = std::find(list_->rbegin(), list_->rend(), d);
    if (it == list_->rend()) return;
    auto next = std::make_shared<std::vector<Listener>>(*list_);
    next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
    list_ = next->empty() ? nullptr : std::move(next);
  }
  void subscribe(std::function<void(Args...)> fn) = delete;  // use Listener::function: it must be kept to unsubscribe

  void raise(Args... args) const {
    const std::shared_ptr<const std::vector<Listener>> snapshot = list_;
    if (!snapshot) return;
    for (const Listener& l : *snapshot) l(args...);
  }
  void operator()(Args... args) const { raise(args...); }

  bool empty() const { return !list_ || list_->empty(); }
  size_t count() const { return list_ ? list_->size() : 0; }
  void clear() { list_.reset(); }

 private:
  std::shared_ptr<const std::vector<Listener>> list_;
};

}  // namespace engine
