#pragma once
// The animation state machine on a character: it runs an AnimatorController, poses the bones
// (scene objects found by name below its object) and fires clip events on its object's
// components. The world's animation stage advances every active Animator, after everyFrame, so
// parameters set during a frame take effect in that frame.
//
// Per advance: the state's time moves on and its events are collected; then transitions are
// checked (any-state ones first, then the state's own, in the order written; the first that holds
// fires and consumes the triggers it tested); then the pose is written. Once all Animators are
// posed, the collected events fire, so an event sees every character in this frame's pose.
//
// A transition with a cross-fade switches the state at once: currentStateName() is the
// destination while the old state fades out. The old state's pose still plays during the fade
// but its events no longer fire: it has been left. Transitions are not checked during a fade, so
// a trigger set then waits for the fade to end; play() cuts a fade short.
//
// A disabled Animator writes nothing, so a ragdoll can take over the bones, and keeps its state:
// enabled again, it carries on where it stopped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {

class TypeRegistry;

class Animator : public Component {
 public:
  // Configured.
  AnimatorController* controller = nullptr;  // changing it restarts the machine at its default state
  float speed = 1;

  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  void setBool(const std::string& name, bool value);
  void setFloat(const std::string& name, float value);
  void setInteger(const std::string& name, int value);
  bool getBool(const std::string& name) const;
  float getFloat(const std::string& name) const;
  int getInteger(const std::string& name) const;

  // Switches to the state at once, at a normalized time, with no fade; the pose follows in the
  // next animation stage. Events at exactly that time fire then; the ones skipped over do not.
  void play(std::string_view state, float normalizedTime = 0);

  // Empty without a controller.
  const std::string& currentStateName() const;
  // Time in the current state over its clip length; a looping state counts on past 1 (the whole
  // part is the number of completed loops).
  float normalizedTime() const;
  bool isInTransition() const { return fading_; }

  // One event to fire once every Animator is posed.
  struct FiredEvent {
    Ref<Animator> animator;
    const AnimationClip* clip = nullptr;
    size_t index = 0;
  };
  // The animation stage's step; events passed are appended to `fired`.
  void advance(float dt, std::vector<FiredEvent>& fired);
  void fire(const FiredEvent& event);

  void activated() override;
  void deactivated() override;

 private:
  struct Player {
    int state = -1;
    double time = 0;    // seconds of play; not wrapped for a looping state
    bool fresh = true;  // not advanced since entering: an event at the entry time still fires
  };
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  bool ensureBound();
  void bindBones();
  void enter(int state, float normalizedTime);
  void stepPlayer(Player& p, float dt, std::vector<FiredEvent>* fired);
  float normalizedOf(const Player& p) const;
  bool conditionsHold(const AnimatorTransition& t) const;
  bool exitReached(const AnimatorTransition& t, float before, float after) const;
  void startTransition(const AnimatorTransition& t);
  void samplePose(const Player& p, std::vector<BonePose>& pose) const;
  ParamValue* param(const std::string& name, ParameterType type, const char* call);
  const ParamValue* param(const std::string& name, ParameterType type, const char* call) const;

  AnimatorController* bound_ = nullptr;
  std::vector<ParamValue> params_;
  Player current_;
  Player previous_;  // the state fading out
  bool fading_ = false;
  float fadeElapsed_ = 0;
  float fadeDuration_ = 0;

  bool bonesBound_ = false;
  std::vector<Ref<Transform>> bones_;         // one per bone any state animates
  std::vector<BonePose> rest_;                // their poses when bound: what no clip animates
  std::vector<std::vector<int>> trackSlots_;  // per state, per track: index in bones_ or -1
  std::vector<BonePose> pose_, fadePose_;
  std::vector<std::string> warned_;  // operations already reported as unanswered
};

// The world's animation stage.
class AnimationSystem : public EngineService {
 public:
  // The world's instance, added on first use.
  static AnimationSystem& of(World& world);

  void add(Animator& animator);
  void remove(Animator& animator);

  void animationStage(float frameTime) override;
  void shutdown() override;

 private:
  std::vector<Ref<Animator>> animators_;  // a removed one leaves an empty slot until the next stage
  std::vector<Animator::FiredEvent> fired_;
  bool holes_ = false;
};

void registerAnimator(TypeRegistry& r);

}  // namespace engine
