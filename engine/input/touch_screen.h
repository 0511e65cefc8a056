#pragma once
// The touch screen device. The window layer feeds it raw finger and mouse events as they arrive;
// the device settles them once per frame, in the world's input stage, so every reader in a frame
// sees the same state no matter when the events came in.
//
// Coordinates are pixels from the BOTTOM-LEFT of the screen, everywhere, feed included: the window
// flips y (y = height - 1 - sdlY, or height * (1 - normalizedY) for touch events) before calling in.
//
// Rules the game leans on:
//  - The primary touch is the first finger down. It stays primary until it lifts. A finger that
//    is already down when the primary lifts never takes over; the next finger to go down does.
//  - Phases: Began in the frame the finger goes down, Moved in a frame it moved, Stationary in a
//    frame it did not, Ended or Canceled in the frame it lifts; the frame after, it is gone.
//  - No press is lost: a finger that goes down and up between two frames shows Began in one frame
//    and Ended in the next. Whatever else of that finger arrived after the lift waits its turn too.
//  - The left mouse button is one more finger with a reserved id (kMouseFinger), so the desktop
//    plays with the mouse exactly as a phone plays with the first finger.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/world.h"

namespace engine {

class InputActionMap;

using FingerId = int64_t;

enum class TouchPhase : uint8_t { None, Began, Moved, Stationary, Ended, Canceled };

const char* touchPhaseName(TouchPhase phase);

struct TouchState {
  FingerId touchId = -1;
  TouchPhase phase = TouchPhase::None;
  Vec2 position{0.0f};       // pixels from the bottom-left
  Vec2 startPosition{0.0f};  // where the finger went down
  // Movement since the previous frame; for a touch that began this frame, since it went down.
  Vec2 delta{0.0f};
  double startTime = 0;  // real time the finger went down

  bool isInProgress() const { return phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary; }
};

class TouchScreen final : public EngineService {
 public:
  static constexpr FingerId kMouseFinger = std::numeric_limits<FingerId>::min();
  // More fingers than a hand and a half are dropped: they are a feed fault, not a player.
  static constexpr int kMaxTouches = 16;

  explicit TouchScreen(World& world);
  ~TouchScreen() override;

  // The world's device, added on first use.
  static TouchScreen& of(World& world);

  // --- the feed (window layer, scripted input); queued until the next input stage ---
  void fingerDown(FingerId id, float x, float y);
  void fingerMove(FingerId id, float x, float y);
  void fingerUp(FingerId id, float x, float y);
  void fingerCancel(FingerId id);
  // Every finger down is cancelled, as when the window loses focus mid-drag.
  void cancelAll();
  // The left button stands in for the primary finger; moves with the button up only move the
  // pointer.
  void mouseButton(bool down, float x, float y);
  void mouseMove(float x, float y);

  // Screen size in pixels, kept up to date by the window; non-positive sizes (a minimised window)
  // keep the last good one.
  void setScreenSize(int width, int height);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // --- this frame's state ---
  // The touches this frame in the order their fingers went down, including those that lift in
  // this frame (Ended or Canceled), as the frame's last word on them.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const TouchState& touch(int index) const { return touches_[static_cast<size_t>(index)]; }
  const std::vector<TouchState>& touches() const { return touches_; }
  // The primary touch; with no finger down it keeps its last position with phase None.
  const TouchState& primaryTouch() const { return primary_; }
  bool pressBeganThisFrame() const { return primary_.phase == TouchPhase::Began; }
  // Where the pointer is: the primary touch, or the mouse when it last moved without a press.
  Vec2 pointerPosition() const { return pointer_; }

  // Settles the events queued since the last frame, then lets enabled action maps see the result.
  void inputStage() override;
  void shutdown() override;

  // Something that feeds the device at the start of its input stage, before it settles (scripted
  // input); so scripted touches of a frame are seen in that same frame whatever order the services
  // were added in.
  class Feeder {
   public:
    virtual ~Feeder() = default;
    virtual void feed(TouchScreen& device) = 0;
  };
  void addFeeder(Feeder& feeder);
  void removeFeeder(Feeder& feeder);

  World& world() const { return world_; }

 private:
  friend class InputActionMap;
  void attachMap(InputActionMap& map);
  void detachMap(InputActionMap& map);

  enum class Kind : uint8_t { Down, Move, Up, Cancel, Hover };
  struct FeedEvent {
    Kind kind;
    FingerId id;
    Vec2 position;
  };
  struct Finger {
    TouchState state;
    Vec2 lastFramePosition{0.0f};
  };

  void queue(Kind kind, FingerId id, Vec2 position);
  bool apply(const FeedEvent& e);  // false: the event must wait for the next frame
  Finger* find(FingerId id);
  void publish();

  World& world_;
  int width_ = 540;
  int height_ = 960;
  std::vector<FeedEvent> queue_;
  std::vector<FeedEvent> carried_;   // held back from the last frame, in order, ahead of new events
  std::vector<FeedEvent> deferred_;  // being held back this frame
  std::vector<FingerId> blocked_;    // fingers whose further events wait for the next frame
  std::vector<Finger> fingers_;      // in the order they went down
  std::vector<TouchState> touches_;
  TouchState primary_;
  FingerId primaryId_ = 0;
  bool hasPrimary_ = false;  // a primary finger is down, or lifts this frame
  bool mouseDown_ = false;
  Vec2 pointer_{0.0f};
  std::vector<Feeder*> feeders_;
  std::vector<InputActionMap*> maps_;
  // Copies to walk while callbacks add or remove entries.
  std::vector<Feeder*> feederWalk_;
  std::vector<InputActionMap*> mapWalk_;
};

}  // namespace engine
