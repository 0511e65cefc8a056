#pragma once
#include <deque>

#include "engine/input/touch_screen.h"
#include "engine/platform/math.h"

namespace app::bot {

// One finger does everything, so it is always the primary touch.
constexpr engine::FingerId kFinger = 1;

// One finger on the glass. Taps and presses are queued with the time they happen at; drags are
// made on the spot, frame by frame.
class Hand {
 public:
  bool down() const { return down_; }
  bool busy() const { return !steps_.empty(); }
  engine::Vec2 position() const { return pos_; }

  void tap(double at, engine::Vec2 p, double hold) {
    steps_.push_back({at, true, p});
    steps_.push_back({at + hold, false, p});
  }
  void press(double at, engine::Vec2 p) { steps_.push_back({at, true, p}); }
  void lift(double at) { steps_.push_back({at, false, pos_}); }

  // Plays the steps that are due; true when the finger went down or up in this frame.
  bool play(double now, engine::TouchScreen& device) {
    bool acted = false;
    while (!steps_.empty() && steps_.front().at <= now) {
      const Step s = steps_.front();
      steps_.pop_front();
      if (s.down) {
        if (down_) device.fingerUp(kFinger, pos_.x, pos_.y);
        pos_ = s.pos;
        down_ = true;
        device.fingerDown(kFinger, pos_.x, pos_.y);
      } else if (down_) {
        device.fingerUp(kFinger, pos_.x, pos_.y);
        down_ = false;
      }
      acted = true;
    }
    return acted;
  }

  void moveTo(engine::Vec2 p, engine::TouchScreen& device) {
    if (!down_) return;
    pos_ = p;
    device.fingerMove(kFinger, p.x, p.y);
  }

  // The world changed under the finger (the level went away): a person lets go too.
  void release(engine::TouchScreen& device) {
    steps_.clear();
    if (down_) device.fingerUp(kFinger, pos_.x, pos_.y);
    down_ = false;
  }

 private:
  struct Step {
    double at;
    bool down;
    engine::Vec2 pos;
  };
  std::deque<Step> steps_;
  bool down_ = false;
  engine::Vec2 pos_{0.0f};
};

}  // namespace app::bot
