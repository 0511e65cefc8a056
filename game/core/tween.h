#pragma once
// Glides of a value over real time, handed to a step callback once per frame, served by one
// routine that runs only while there are tweens. Process-wide: tweens survive scene loads; when
// the world that runs them ends, they all go with it.
//
//   _scaleTween = Tween::Lerp(from, to, 0.2f, WhileAlive(this, [](Body& b, float s) { b.SetScale(s); }));
//   Tween::StopTween(_scaleTween);
//
// Callbacks that can outlive their component should be wrapped with WhileAlive (while_alive.h).
//
// Rules callers can count on:
// - Begun while idle, a tween takes its first step inside Lerp, before the identifier is returned.
//   Begun while the routine runs (from a callback, say), it is first stepped at the next pass.
// - Each pass steps the tweens from the newest to the oldest, so when several write the same
//   target in one frame the oldest one's value stays.
// - Once real time is past its end, a tween leaves the list, then gets a last step with exactly
//   its end value, then its finish. A duration of 0 or less finishes at its first pass the same
//   way, with no step in between.
// - Identifiers are handed out in turn from [100000, 999999), wrapping, and never shared by two
//   running tweens, so StopTween stops only the tween it was given. Beginning a tween draws
//   nothing from the random generator. A stopped tween gets no further callback.
// - A callback that throws is logged as an error and the pass goes on; nothing is thrown into the
//   caller of Lerp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "engine/platform/math.h"

namespace Quellan {

// A float, a colour (r, g, b, a), a 2D vector or a 3D vector. From and To of one tween are of the
// same kind.
using TweenValue = std::variant<float, engine::Vec4, engine::Vec2, engine::Vec3>;

struct TweenData {
  int ID = 0;
  TweenValue From;
  TweenValue To;
  float Start = 0;     // real time
  float Duration = 0;  // seconds of real time
  std::function<void(const TweenValue&)> OnStep;
  std::function<void()> OnFinish;
  // The value at a real time.
  TweenValue (*Operation)(const TweenData&, float) = nullptr;

  float End() const { return Start + Duration; }
};

// From + (To - From) * t per component, with t the clamped fraction of the duration that has
// passed. Each expects From and To to be of its kind, and throws std::bad_variant_access if not.
struct TweenOps {
  static TweenValue FloatLerp(const TweenData& tween, float time);
  static TweenValue ColorLerp(const TweenData& tween, float time);
  static TweenValue Vector2Lerp(const TweenData& tween, float time);
  static TweenValue Vector3Lerp(const TweenData& tween, float time);
};

class Tween {
 public:
  static int Lerp(float from, float to, float duration, std::function<void(float)> onStep, std::function<void()> onFinish = {});
  // A colour glide; the colour is r, g, b, a.
  static int Lerp(const engine::Vec4& from, const engine::Vec4& to, float duration, std::function<void(const engine::Vec4&)> onStep,
                  std::function<void()> onFinish = {});
  // Removes the tween with that identifier without calling anything of it. False when no
  // running tween has it.
  static bool StopTween(int ID);

 private:
  static void AddTween(TweenData data);
};

// One glide of one value at a time. A new target replaces the glide under way, which sets off
// from whatever that glide showed last: a value that keeps changing (a strength label, a body's
// scale) would otherwise stack a glide per change, all writing the same thing every frame, the
// oldest and most out of date one winning. With a Glide there is one write per frame at most.
//
//   _scaleGlide.To(shownNow, target, 0.5f, WhileAlive(this, [](Body& b, float s) { b.SetScale(s); }));
//
// The owner keeps it as a member; destroying it stops the glide.
class Glide {
 public:
  Glide();
  ~Glide();
  Glide(const Glide&) = delete;
  Glide& operator=(const Glide&) = delete;

  // Stops the glide under way, then begins one from `from` to `to` like Tween::Lerp. Returns the
  // tween's identifier, -1 when nothing was begun.
  int To(float from, float to, float duration, std::function<void(float)> onStep, std::function<void()> onFinish = {});
  // Stops the glide under way, if any; what it showed last stays Shown.
  void Stop();
  bool Running() const;
  // The value of the last step taken, by this glide or the one it replaced; none before the first.
  std::optional<float> Shown() const;

 private:
  struct State {
    int id = -1;        // the tween under way; -1 when none
    uint64_t turn = 0;  // which To call the callbacks belong to
    std::optional<float> shown;
  };
  std::shared_ptr<State> _state;
};

}  // namespace Quellan
