#pragma once
// A multicast event with two kinds of callbacks: calls configured in content, and listeners added
// at run time. Invoking calls the configured ones first, in the order written, then the run-time
// ones in the order they were added.
//
// In JSON a wired event is a list of calls:
//   [{"target": {"asset": "RunStart"}, "call": "Invoke"},
//    {"target": {"object": "Canvas/Hint"}, "call": "SetActive", "arg": false},
//    {"target": {"component": "Player:PlayerController"}, "call": "Stop"}]
// A call without "arg" passes the event's own argument on when the operation takes one of that
// type, and nothing when it takes none.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/event.h"
#include "engine/data/registry.h"

namespace engine {

struct WiredCall {
  Ref<SceneObject> object;
  Ref<Component> component;
  Asset* asset = nullptr;
  const Operation* op = nullptr;
  std::shared_ptr<std::any> arg;  // the configured argument, if any
  bool passEventArg = false;

  // Calls the operation; a target that has been destroyed since is skipped.
  void invoke(const std::any* eventArg) const;
};

// Reads one call, checking that the target has the operation and that the argument fits it.
// `eventArg` is the type of the event's own argument (void for none).
void readWiredCall(const Json& j, WiredCall& out, LoadContext& ctx, std::type_index eventArg);

template <class... Args>
class WiredEvent {
  static_assert(sizeof...(Args) <= 1, "wired events carry no argument or one");

 public:
  using Listener = Delegate<void(Args...)>;

  void AddListener(Listener l) { listeners_.subscribe(std::move(l)); }
  void RemoveListener(const Listener& l) { listeners_.unsubscribe(l); }
  void Invoke(Args... args) const {
    if (!calls_.empty()) {
      if constexpr (sizeof...(Args) == 1) {
        const std::any a(args...);
        for (const WiredCall& c : calls_) c.invoke(&a);
      } else {
        for (const WiredCall& c : calls_) c.invoke(nullptr);
      }
    }
    listeners_.raise(args...);
  }

  const std::vector<WiredCall>& calls() const { return calls_; }
  std::vector<WiredCall>& calls() { return calls_; }
  size_t listenerCount() const { return listeners_.count(); }

 private:
  std::vector<WiredCall> calls_;
  Event<Args...> listeners_;
};

template <class... Args>
struct FieldCodec<WiredEvent<Args...>> {
  static const char* typeName() { return "wired event"; }
  static void read(const Json& j, WiredEvent<Args...>& out, LoadContext& ctx) {
    std::type_index argType = std::type_index(typeid(void));
    if constexpr (sizeof...(Args) == 1) argType = std::type_index(typeid(typename detail::FirstArg<Args...>::type));
    // A single call may stand without its list.
    const Json list = j.is_array() ? j : (j.is_null() ? Json::array() : Json::array({j}));
    auto& calls = out.calls();
    calls.clear();
    calls.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Step step(ctx, i);
      readWiredCall(list[i], calls[i], ctx, argType);
    }
  }
};

}  // namespace engine
