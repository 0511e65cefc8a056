#pragma once
// Routines: C++20 coroutines that wait for frames, physics steps or time.
//
//   Routine blink(Renderer& r) {
//     for (;;) { r.setVisible(!r.visible()); co_await Seconds{0.5f}; }
//   }
//   startRoutine(blink(renderer));   // from a component: stops with its object
//
// Starting a routine runs it at once up to its first wait, inside the starting call. The scheduler
// owns every suspended routine and resumes it in the frame stage its wait belongs to.
#include <cstdint>
#include <exception>
#include <type_traits>

#include "engine/time/coroutine.h"

namespace engine {

class Scheduler;

struct NextFrame {};
struct Seconds {
  float seconds;
};  // game time: stalls while the time scale is 0
struct RealSeconds {
  float seconds;
};  // real time: runs on while the game is paused
struct PhysicsStep {};
struct EndOfFrame {};

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  // How a suspended routine waits; the scheduler files it by this.
  enum class Wait : uint8_t { None, NextFrame, GameTime, RealTime, PhysicsStep, EndOfFrame };

  struct promise_type {
    Scheduler* scheduler = nullptr;
    uint64_t id = 0;
    // The current wait, filed by the awaiters and read by the scheduler.
    Wait wait = Wait::None;
    double wakeAt = 0;
    int64_t filedFrame = 0;
    uint64_t filedPass = 0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    template <class W>
    struct Awaiter {
      W what;
      bool await_ready() const noexcept { return false; }
      void await_suspend(Handle h) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter<NextFrame> await_transform(NextFrame w) { return {w}; }
    Awaiter<Seconds> await_transform(Seconds w) { return {w}; }
    Awaiter<RealSeconds> await_transform(RealSeconds w) { return {w}; }
    Awaiter<PhysicsStep> await_transform(PhysicsStep w) { return {w}; }
    Awaiter<EndOfFrame> await_transform(EndOfFrame w) { return {w}; }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine to a scheduler; the Routine is empty afterwards.
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_{};
};

// A routine as seen from outside: it can be asked whether it still runs, and stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(Scheduler* s, uint64_t id) : scheduler_(s), id_(id) {}
  bool running() const;
  void stop();
  uint64_t id() const { return id_; }

 private:
  Scheduler* scheduler_ = nullptr;
  uint64_t id_ = 0;
};

namespace detail {
void fileWait(Routine::promise_type& p, Routine::Wait wait, double seconds);
}

template <class W>
void Routine::promise_type::Awaiter<W>::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if constexpr (std::is_same_v<W, NextFrame>) detail::fileWait(p, Wait::NextFrame, 0);
  else if constexpr (std::is_same_v<W, Seconds>) detail::fileWait(p, Wait::GameTime, what.seconds);
  else if constexpr (std::is_same_v<W, RealSeconds>) detail::fileWait(p, Wait::RealTime, what.seconds);
  else if constexpr (std::is_same_v<W, PhysicsStep>) detail::fileWait(p, Wait::PhysicsStep, 0);
  else detail::fileWait(p, Wait::EndOfFrame, 0);
}

}  // namespace engine
