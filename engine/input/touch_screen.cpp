#include "engine/input/touch_screen.h"

#include <algorithm>

#include "engine/input/input_action.h"

namespace engine {

const char* touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::None: return "none";
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Canceled: return "canceled";
  }
  return "?";
}

namespace {
bool lifted(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

TouchScreen::TouchScreen(World& world) : world_(world) {
  // Enough for a busy frame of a few fingers; the feed never allocates after warming up.
  queue_.reserve(64);
  carried_.reserve(16);
  deferred_.reserve(16);
  fingers_.reserve(kMaxTouches);
  touches_.reserve(kMaxTouches);
}

TouchScreen::~TouchScreen() { shutdown(); }

TouchScreen& TouchScreen::of(World& world) {
  if (auto* s = world.service<TouchScreen>()) return *s;
  return world.addService<TouchScreen>(world);
}

// --- feed ---------------------------------------------------------------------------------------

void TouchScreen::queue(Kind kind, FingerId id, Vec2 position) { queue_.push_back(FeedEvent{kind, id, position}); }

void TouchScreen::fingerDown(FingerId id, float x, float y) { queue(Kind::Down, id, {x, y}); }
void TouchScreen::fingerMove(FingerId id, float x, float y) { queue(Kind::Move, id, {x, y}); }
void TouchScreen::fingerUp(FingerId id, float x, float y) { queue(Kind::Up, id, {x, y}); }
void TouchScreen::fingerCancel(FingerId id) { queue(Kind::Cancel, id, {}); }

void TouchScreen::cancelAll() {
  // The fingers that will be down once everything queued so far is applied: those down now, plus
  // queued presses, minus queued lifts. A cancel for a finger that turns out not to be down is
  // ignored when settled, so over-counting is harmless; missing one is not.
  std::vector<FingerId> down;
  for (const Finger& f : fingers_)
    if (f.state.isInProgress()) down.push_back(f.state.touchId);
  auto scan = [&down](const std::vector<FeedEvent>& events) {
    for (const FeedEvent& e : events) {
      auto it = std::find(down.begin(), down.end(), e.id);
      if (e.kind == Kind::Down && it == down.end()) down.push_back(e.id);
      if ((e.kind == Kind::Up || e.kind == Kind::Cancel) && it != down.end()) down.erase(it);
    }
  };
  scan(carried_);
  scan(queue_);
  for (FingerId id : down) fingerCancel(id);
  mouseDown_ = false;
}

void TouchScreen::mouseButton(bool down, float x, float y) {
  if (down == mouseDown_) {
    // A press we already know of still moves the pointer.
    mouseMove(x, y);
    return;
  }
  mouseDown_ = down;
  if (down) fingerDown(kMouseFinger, x, y);
  else fingerUp(kMouseFinger, x, y);
}

void TouchScreen::mouseMove(float x, float y) {
  if (mouseDown_) fingerMove(kMouseFinger, x, y);
  else queue(Kind::Hover, kMouseFinger, {x, y});
}

void TouchScreen::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
}

// --- settling -----------------------------------------------------------------------------------

TouchScreen::Finger* TouchScreen::find(FingerId id) {
  for (Finger& f : fingers_)
    if (f.state.touchId == id) return &f;
  return nullptr;
}

bool TouchScreen::apply(const FeedEvent& e) {
  Finger* f = e.kind == Kind::Hover ? nullptr : find(e.id);
  switch (e.kind) {
    case Kind::Hover: pointer_ = e.position; return true;
    case Kind::Down: {
      if (f) {
        // Lifted this frame: the new press shows its Began next frame rather than erase the lift.
        if (lifted(f->state.phase)) return false;
        // Down again without an up in between: the up was lost; keep the touch, take the spot.
        if (f->state.position != e.position) {
          f->state.position = e.position;
          if (f->state.phase != TouchPhase::Began) f->state.phase = TouchPhase::Moved;
        }
        return true;
      }
      // The primary lifts this frame, so this finger will be the next primary: its Began must be
      // seen on the primary touch, which is still showing the lift.
      if (hasPrimary_) {
        const Finger* p = find(primaryId_);
        if (p && lifted(p->state.phase)) return false;
      }
      if (static_cast<int>(fingers_.size()) >= kMaxTouches) return true;
      Finger nf;
      nf.state.touchId = e.id;
      nf.state.phase = TouchPhase::Began;
      nf.state.position = nf.state.startPosition = e.position;
      nf.state.startTime = world_.clock().realTimeExact();
      nf.lastFramePosition = e.position;
      fingers_.push_back(nf);
      if (!hasPrimary_) {
        hasPrimary_ = true;
        primaryId_ = e.id;
      }
      return true;
    }
    case Kind::Move:
      if (!f || !f->state.isInProgress() || f->state.position == e.position) return true;
      f->state.position = e.position;
      if (f->state.phase != TouchPhase::Began) f->state.phase = TouchPhase::Moved;
      return true;
    case Kind::Up:
    case Kind::Cancel:
      if (!f || !f->state.isInProgress()) return true;
      // Began this very frame: the lift shows next frame, so nobody misses the press.
      if (f->state.phase == TouchPhase::Began) return false;
      if (e.kind == Kind::Up) f->state.position = e.position;
      f->state.phase = e.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
      return true;
  }
  return true;
}

void TouchScreen::inputStage() {
  if (!feeders_.empty()) {
    feederWalk_.assign(feeders_.begin(), feeders_.end());
    for (Feeder* f : feederWalk_)
      if (std::find(feeders_.begin(), feeders_.end(), f) != feeders_.end()) f->feed(*this);
  }

  // Last frame's lifts are gone; what stayed down is still until it moves.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                [this](const Finger& f) {
                                  if (!lifted(f.state.phase)) return false;
                                  if (hasPrimary_ && f.state.touchId == primaryId_) hasPrimary_ = false;
                                  return true;
                                }),
                 fingers_.end());
  for (Finger& f : fingers_) {
    f.lastFramePosition = f.state.position;
    f.state.phase = TouchPhase::Stationary;
  }

  // Held-back events go first, then the new ones; once one event of a finger waits, all later
  // ones of that finger wait behind it, so each finger's events keep their order.
  blocked_.clear();
  auto run = [this](const std::vector<FeedEvent>& events) {
    for (const FeedEvent& e : events) {
      const bool isBlocked = e.kind != Kind::Hover && std::find(blocked_.begin(), blocked_.end(), e.id) != blocked_.end();
      if (isBlocked || !apply(e)) {
        if (!isBlocked) blocked_.push_back(e.id);
        deferred_.push_back(e);
      }
    }
  };
  run(carried_);
  run(queue_);
  queue_.clear();
  carried_.swap(deferred_);
  deferred_.clear();

  publish();

  if (!maps_.empty()) {
    mapWalk_.assign(maps_.begin(), maps_.end());
    for (InputActionMap* m : mapWalk_)
      if (std::find(maps_.begin(), maps_.end(), m) != maps_.end()) m->update();
  }
}

void TouchScreen::publish() {
  touches_.clear();
  for (Finger& f : fingers_) {
    f.state.delta = f.state.position - f.lastFramePosition;
    touches_.push_back(f.state);
  }
  const Finger* p = hasPrimary_ ? find(primaryId_) : nullptr;
  if (p) {
    primary_ = p->state;
    pointer_ = primary_.position;
  } else {
    hasPrimary_ = false;
    primary_.phase = TouchPhase::None;
    primary_.delta = Vec2(0.0f);
  }
}

// --- hooks --------------------------------------------------------------------------------------

void TouchScreen::addFeeder(Feeder& feeder) {
  if (std::find(feeders_.begin(), feeders_.end(), &feeder) == feeders_.end()) feeders_.push_back(&feeder);
}
void TouchScreen::removeFeeder(Feeder& feeder) { feeders_.erase(std::remove(feeders_.begin(), feeders_.end(), &feeder), feeders_.end()); }

void TouchScreen::attachMap(InputActionMap& map) {
  if (std::find(maps_.begin(), maps_.end(), &map) == maps_.end()) maps_.push_back(&map);
}
void TouchScreen::detachMap(InputActionMap& map) { maps_.erase(std::remove(maps_.begin(), maps_.end(), &map), maps_.end()); }

void TouchScreen::shutdown() {
  // Maps usually live in data assets, which outlive the world; they must not keep a device that
  // is about to go.
  std::vector<InputActionMap*> maps;
  maps.swap(maps_);
  for (InputActionMap* m : maps) m->deviceGone();
  feeders_.clear();
}

}  // namespace engine
