#pragma once
// Timers and tweens outlive the components that start them: a notice may be destroyed with its
// scene while its fade still runs. WhileAlive wraps a callback so that it is handed its owner only
// while the owner still exists, and quietly does nothing afterwards:
//
//   Tween::Lerp(0, 1, 0.3f, WhileAlive(this, [](Floater& f, float a) { f.SetAlpha(a); }));
//   GameTimer::CreateTimer(name, 2, WhileAlive(this, &Floater::FadeOut));
//
// The callback gets the owner as its first argument, so it has no reason to capture `this`.
#include <concepts>
#include <functional>
#include <utility>

#include "engine/scene/handle.h"

namespace Quellan {

template <class T, class F>
auto WhileAlive(T* owner, F fn) {
  return [ref = engine::Ref<T>(owner), fn = std::move(fn)]<class... A>(A&&... args) -> void
           requires std::invocable<const F&, T&, A...>
  {
    if (T* o = ref.get()) std::invoke(fn, *o, std::forward<A>(args)...);
  };
}

}  // namespace Quellan
