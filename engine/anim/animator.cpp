/*
 * Runs each character's state machine and writes the blended pose to its bones. Parameter calls,
 * queries and advance() go through ensureBound(), which brings the Animator's own copies in line
 * with the controller, so a swapped or grown controller is taken up on the next use. Several
 * vectors are read by a shared index: params_ follows the controller's parameters, and bones_,
 * rest_ and the two poses follow one another. AnimationSystem first advances the active Animators,
 * gathering their events in one list, and then fires that list.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"

namespace engine {
namespace {

// currentStateName() returns a reference, so its empty answer needs a string that outlives the
// call.
const std::string kNoState;

const char* typeName(ParameterType t) {
  switch (t) {
    case ParameterType::Float: return "float";
    case ParameterType::Int: return "int";
    case ParameterType::Bool: return "bool";
    case ParameterType::Trigger: return "trigger";
  }
  return "?";
}

// Where in its clip a play time falls.
float clipTime(double time, double length, bool looping) {
  if (length <= 0) return 0.0f;
  // Floor also wraps backward play: with a length of 2, a time of 5 gives 1 and a time of -0.5
  // gives 1.5. A looping time of exactly one length gives 0, the start.
  if (looping) return static_cast<float>(time - std::floor(time / length) * length);
  return static_cast<float>(std::clamp(time, 0.0, length));
}

}  // namespace

// --- parameters -----------------------------------------------------------------------------------

const Animator::ParamValue* Animator::param(const std::string& name, ParameterType type, const char* call) const {
  return const_cast<Animator*>(this)->param(name, type, call);
}

// The one gate for the typed setters and getters: a slot comes back only when name and type both
// match, so callers touch their field without further checks. The pointer leads into params_,
// which ensureBound() may grow, so use it at once. Without a controller that has states the answer
// is null and nothing is logged.
Animator::ParamValue* Animator::param(const std::string& name, ParameterType type, const char* call) {
  if (!ensureBound()) return nullptr;
  const int index = bound_->parameterIndex(name);
  const ParameterType actual = index >= 0 ? bound_->parameters()[static_cast<size_t>(index)].type : type;
  if (index >= 0 && actual == type) return &params_[static_cast<size_t>(index)];
  // Once per name: a game that sets a misspelt parameter every frame would flood the log.
  const std::string key = std::string(call) + ":" + name;
  if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
    warned_.push_back(key);
    log::warning("Animator on \"" + object().path() + "\": " + call + "(\"" + name + "\"): " +
                 (index < 0 ? "the controller has no parameter of that name"
                            : std::string("the parameter is a ") + typeName(actual) + ", not a " + typeName(type)));
  }
  return nullptr;
}

// The flag stays up until resetTrigger(), a transition that tests it or a change of controller
// clears it, so setting it twice before then counts once.
void Animator::setTrigger(const std::string& name) {
  if (ParamValue* p = param(name, ParameterType::Trigger, "setTrigger")) p->b = true;
}
void Animator::resetTrigger(const std::string& name) {
  if (ParamValue* p = param(name, ParameterType::Trigger, "resetTrigger")) p->b = false;
}
void Animator::setBool(const std::string& name, bool value) {
  if (ParamValue* p = param(name, ParameterType::Bool, "setBool")) p->b = value;
}
void Animator::setFloat(const std::string& name, float value) {
  if (ParamValue* p = param(name, ParameterType::Float, "setFloat")) p->f = value;
}
void Animator::setInteger(const std::string& name, int value) {
  if (ParamValue* p = param(name, ParameterType::Int, "setInteger")) p->i = value;
}
bool Animator::getBool(const std::string& name) const {
  const ParamValue* p = param(name, ParameterType::Bool, "getBool");
  return p && p->b;
}
float Animator::getFloat(const std::string& name) const {
  const ParamValue* p = param(name, ParameterType::Float, "getFloat");
  return p ? p->f : 0.0f;
}
int Animator::getInteger(const std::string& name) const {
  const ParamValue* p = param(name, ParameterType::Int, "getInteger");
  return p ? p->i : 0;
}

// --- state ----------------------------------------------------------------------------------------

bool Animator::ensureBound() {
  // bound_ is the controller that the held indices and values belong to. After a change they would
  // point into the wrong tables, so they are dropped before any lookup.
  if (controller != bound_) {
    bound_ = controller;
    bonesBound_ = false;
    fading_ = false;
    current_ = {};
    previous_ = {};
    params_.clear();
  }
  if (!bound_) return false;
  // A controller built in code may still grow after an Animator took it up.
  for (size_t i = params_.size(); i < bound_->parameters().size(); ++i) {
    // Only the missing tail gets defaults, so values already set survive: with 2 values held and 3
    // parameters declared, just index 2 is added.
    const AnimatorParameter& p = bound_->parameters()[i];
    params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  }
  if (current_.state < 0 && !bound_->states().empty()) enter(bound_->defaultState(), 0);
  // trackSlots_ has one row per state, so a new number of states calls for a new binding, made by
  // the next advance().
  if (bonesBound_ && trackSlots_.size() != bound_->states().size()) bonesBound_ = false;
  return current_.state >= 0;
}

void Animator::enter(int state, float normalizedTime) {
  current_.state = state;
  current_.time = static_cast<double>(normalizedTime) * bound_->states()[static_cast<size_t>(state)].length();
  current_.fresh = true;
}

void Animator::play(std::string_view state, float normalizedTime) {
  if (!ensureBound()) {
    log::error("Animator on \"" + object().path() + "\": play(\"" + std::string(state) + "\") without a controller with states");
    return;
  }
  const int index = bound_->stateIndex(state);
  if (index < 0) {
    const std::string& controllerName = bound_->assetName();
    log::error("Animator on \"" + object().path() + "\": play(\"" + std::string(state) + "\"): the controller" +
               (controllerName.empty() ? std::string() : " \"" + controllerName + "\"") + " has no state of that name");
    return;
  }
  enter(index, normalizedTime);
  // Otherwise the next advance() would go on blending from previous_.
  fading_ = false;
}

const std::string& Animator::currentStateName() const {
  // Binds even for a const query, so the default state's name can be read before the first
  // animation stage.
  if (!const_cast<Animator*>(this)->ensureBound()) return kNoState;
  return bound_->states()[static_cast<size_t>(current_.state)].name;
}

float Animator::normalizedTime() const {
  if (!const_cast<Animator*>(this)->ensureBound()) return 0.0f;
  return normalizedOf(current_);
}

float Animator::normalizedOf(const Player& p) const {
  const double length = bound_->states()[static_cast<size_t>(p.state)].length();
  // A state without length has nothing left to play the moment it starts.
  return length > 0 ? static_cast<float>(p.time / length) : 1.0f;
}

// --- bones ----------------------------------------------------------------------------------------

void Animator::bindBones() {
  // Gives each distinct bone name one slot across all clips, so two states can be blended slot by
  // slot. The rest pose is whatever the bones hold at this moment. A name without a bone takes a
  // slot as well, which keeps the lists parallel and limits the warning to once per name and
  // binding.
  bonesBound_ = true;
  bones_.clear();
  rest_.clear();
  trackSlots_.assign(bound_->states().size(), {});
  std::vector<const std::string*> names;  // parallel to bones_
  for (size_t s = 0; s < bound_->states().size(); ++s) {
    const AnimationClip* clip = bound_->states()[s].clip.get();
    if (!clip) continue;
    for (const BoneTrack& track : clip->tracks) {
      int slot = -1;
      for (size_t i = 0; i < names.size() && slot < 0; ++i)
        if (*names[i] == track.bone) slot = static_cast<int>(i);
      if (slot < 0) {
        // Below the object: the character root is not one of its own bones.
        Transform* bone = nullptr;
        for (Transform* child : transform().children())
          if ((bone = findBone(*child, track.bone))) break;
        if (!bone) {
          log::warning("Animator on \"" + object().path() + "\": clip \"" + clip->name + "\" animates \"" + track.bone +
                       "\", which is not below it");
          names.push_back(&track.bone);
          bones_.emplace_back();
          rest_.emplace_back();
        } else {
          names.push_back(&track.bone);
          bones_.emplace_back(bone);
          rest_.push_back({bone->localPosition(), bone->localRotation(), bone->localScale()});
        }
        slot = static_cast<int>(bones_.size()) - 1;
      }
      // Pushed for every track, because samplePose() matches slots to tracks by position: three
      // new names, the second without a bone, give 0, -1, 2.
      trackSlots_[s].push_back(bones_[static_cast<size_t>(slot)].isSet() ? slot : -1);
    }
  }
  pose_.resize(bones_.size());
  fadePose_.resize(bones_.size());
}

void Animator::samplePose(const Player& p, std::vector<BonePose>& pose) const {
  // Bones this state does not animate return to rest; otherwise they would keep what the last
  // sampled state left in the buffer.
  std::copy(rest_.begin(), rest_.end(), pose.begin());
  const AnimatorState& state = bound_->states()[static_cast<size_t>(p.state)];
  if (!state.clip || static_cast<size_t>(p.state) >= trackSlots_.size()) return;
  const AnimationClip& clip = *state.clip;
  const std::vector<int>& slots = trackSlots_[static_cast<size_t>(p.state)];
  const float t = clipTime(p.time, clip.length, state.loop);
  for (size_t i = 0; i < slots.size() && i < clip.tracks.size(); ++i)
    if (slots[i] >= 0) clip.tracks[i].sample(t, pose[static_cast<size_t>(slots[i])]);
}

// --- advancing ------------------------------------------------------------------------------------

void Animator::stepPlayer(Player& p, float dt, std::vector<FiredEvent>* fired) {
  const AnimatorState& state = bound_->states()[static_cast<size_t>(p.state)];
  const double length = state.length();
  const bool looping = state.loop && length > 0;
  const double from = p.time;
  // The two speeds multiply: 0.1 s at speeds 2 and 0.5 moves play by 0.1 s, and one negative speed
  // runs it backwards.
  double to = from + static_cast<double>(dt) * speed * state.speed;
  // Once stopped at the end, later steps run from the length to the length and pass no event
  // again.
  if (!looping) to = std::clamp(to, 0.0, length);
  if (fired && state.clip) {
    const AnimationClip* clip = state.clip.get();
    clip->forEachEventPass(from, to, looping, p.fresh, [&](size_t i) { fired->push_back({Ref<Animator>(this), clip, i}); });
  }
  p.time = to;
  p.fresh = false;
}

// All conditions must hold, and a transition without conditions passes. Nothing is consumed here,
// so a transition that fails on another condition leaves its trigger set.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
  for (const TransitionCondition& c : t.conditions) {
    const ParamValue& v = params_[static_cast<size_t>(c.parameterIndex)];
    const bool isFloat = bound_->parameters()[static_cast<size_t>(c.parameterIndex)].type == ParameterType::Float;
    // Greater and Less compare as floats for both number types; the equality modes read the
    // integer and drop the threshold's fraction, so 2.7 compares as 2.
    const float number = isFloat ? v.f : static_cast<float>(v.i);
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::Trigger: holds = v.b; break;
      case ConditionMode::BoolEquals: holds = v.b == c.value; break;
      case ConditionMode::Greater: holds = number > c.threshold; break;
      case ConditionMode::Less: holds = number < c.threshold; break;
      case ConditionMode::Equals: holds = v.i == static_cast<int>(c.threshold); break;
      case ConditionMode::NotEquals: holds = v.i != static_cast<int>(c.threshold); break;
    }
    if (!holds) return false;
  }
  return true;
}

// For a loop with its exit at 0.75, a step from 0.7 to 0.8 compares floor(0.05) = 0 with
// floor(-0.05) = -1 and holds; 0.8 to 0.9 compares 0 with 0 and does not. Conditions that come
// true between crossings therefore wait for the next cycle. In the other case the exit stays
// reached.
bool Animator::exitReached(const AnimatorTransition& t, float before, float after) const {
  if (!t.hasExitTime) return true;
  const AnimatorState& state = bound_->states()[static_cast<size_t>(current_.state)];
  // Below 1 on a loop, the exit comes round once per cycle: it holds on the frame that crosses it.
  if (state.loop && state.length() > 0 && t.exitTime < 1) return std::floor(after - t.exitTime) > std::floor(before - t.exitTime);
  return after >= t.exitTime;
}

void Animator::startTransition(const AnimatorTransition& t) {
  for (const TransitionCondition& c : t.conditions)
    if (bound_->parameters()[static_cast<size_t>(c.parameterIndex)].type == ParameterType::Trigger)
      params_[static_cast<size_t>(c.parameterIndex)].b = false;
  if (t.duration > 0) {
    // Copied before enter() overwrites current_, so the old state plays on from the time it had
    // reached.
    previous_ = current_;
    fading_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = t.duration;
  } else {
    fading_ = false;
  }
  enter(t.toState, t.offset);
}

void Animator::advance(float dt, std::vector<FiredEvent>& fired) {
  if (!ensureBound()) return;
  if (!bonesBound_) bindBones();

  const float before = normalizedOf(current_);
  stepPlayer(current_, dt, &fired);
  const float after = normalizedOf(current_);
  if (fading_) {
    stepPlayer(previous_, dt, nullptr);
    // The fade follows the Animator's speed, not the state's. The absolute value lets it finish in
    // backward play, and a speed of 0 holds it.
    fadeElapsed_ += dt * std::fabs(speed);
    if (fadeElapsed_ >= fadeDuration_) fading_ = false;
  }

  // Not an else of the block above, so the frame that ends a fade can already start the next
  // transition.
  if (!fading_) {
    const AnimatorTransition* chosen = nullptr;
    // Any-state transitions come first, so a hit or a fall interrupts whatever plays.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
      for (const AnimatorTransition& t : bound_->transitions()) {
        if (pass == 0 ? t.fromState != -1 : t.fromState != current_.state) continue;
        // Without this, an any-state transition whose conditions stay true could restart its own
        // target over and over.
        if (pass == 0 && t.toState == current_.state && !t.canTransitionToSelf) continue;
        if (exitReached(t, before, after) && conditionsHold(t)) {
          chosen = &t;
          break;
        }
      }
    }
    if (chosen) startTransition(*chosen);
  }

  // A state entered just above is sampled at its entry time and first stepped by the next
  // advance(). A fade has weight 0 on that frame, so the old pose shows in full.
  samplePose(current_, pose_);
  if (fading_) {
    samplePose(previous_, fadePose_);
    // The weight is the new state's share: 0.05 s into a 0.2 s fade gives 0.25. startTransition()
    // sets fading_ only for a duration above 0, so the division holds.
    const float w = std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f);
    for (size_t i = 0; i < pose_.size(); ++i) {
      pose_[i].position = glm::mix(fadePose_[i].position, pose_[i].position, w);
      pose_[i].rotation = glm::slerp(fadePose_[i].rotation, pose_[i].rotation, w);
      pose_[i].scale = glm::mix(fadePose_[i].scale, pose_[i].scale, w);
    }
  }
  for (size_t i = 0; i < bones_.size(); ++i) {
    Transform* bone = bones_[i].get();
    if (!bone) continue;
    bone->setLocalPose(pose_[i].position, pose_[i].rotation, pose_[i].scale);
  }
}

void Animator::fire(const FiredEvent& event) {
  const ClipEvent& e = event.clip->events()[event.index];
  if (TypeRegistry::global().callOnComponents(object(), e.operation, event.clip->eventArgument(event.index)) > 0) return;
  // Looked up without building the key: an unanswered event keeps firing with its clip.
  static constexpr std::string_view kPrefix = "event:";
  const auto sameKey = [&](const std::string& w) {
    // For "Step" the key is "event:Step", 6 + 4 = 10 characters, compared in two parts. The prefix
    // keeps these keys apart from param()'s, which begin with the name of the call.
    return w.size() == kPrefix.size() + e.operation.size() && w.compare(0, kPrefix.size(), kPrefix) == 0 &&
           w.compare(kPrefix.size(), std::string::npos, e.operation) == 0;
  };
  if (std::any_of(warned_.begin(), warned_.end(), sameKey)) return;
  warned_.push_back(std::string(kPrefix) + e.operation);
  log::warning("Animator on \"" + object().path() + "\": clip \"" + event.clip->name + "\" calls \"" + e.operation +
               "\", which no component of the object offers");
}

void Animator::activated() {
  AnimationSystem::of(world()).add(*this);
  ensureBound();
}

void Animator::deactivated() {
  // Looked up directly, because of() would add a system just to remove from it.
  if (AnimationSystem* s = world().service<AnimationSystem>()) s->remove(*this);
}

// --- the stage ------------------------------------------------------------------------------------

AnimationSystem& AnimationSystem::of(World& world) {
  if (AnimationSystem* s = world.service<AnimationSystem>()) return *s;
  return world.addService<AnimationSystem>();
}

void AnimationSystem::add(Animator& animator) { animators_.emplace_back(&animator); }

void AnimationSystem::remove(Animator& animator) {
  const Ref<Animator> ref(&animator);
  for (Ref<Animator>& a : animators_)
    if (a == ref) {
      a.reset();
      holes_ = true;
      return;
    }
}

void AnimationSystem::animationStage(float frameTime) {
  if (holes_) {
    // A destroyed Animator's slot reads empty through its Ref even without a remove.
    animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& a) { return !a; }), animators_.end());
    holes_ = false;
  }
  fired_.clear();
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i].get();
    if (a && a->isActiveAndEnabled()) a->advance(frameTime, fired_);
  }
  // An event may deactivate or destroy any character, including those whose events come later.
  for (size_t i = 0; i < fired_.size(); ++i) {
    Animator* a = fired_[i].animator.get();
    if (a && a->isActiveAndEnabled()) a->fire(fired_[i]);
  }
}

void AnimationSystem::shutdown() {
  animators_.clear();
  fired_.clear();
}

void registerAnimator(TypeRegistry& r) {
  // Play needs a lambda because play() takes a string_view and a second argument; called by name,
  // it starts the state at time 0.
  r.component<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .op("SetTrigger", &Animator::setTrigger)
      .op("ResetTrigger", &Animator::resetTrigger)
      .opFn("Play", [](Animator& a, const std::string& state) { a.play(state); });
}

}  // namespace engine
