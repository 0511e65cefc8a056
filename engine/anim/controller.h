#pragma once
// The animation state machine's description: parameters, states with clips, and transitions. It
// is a data asset, shared by every Animator that names it; the run-time state (current state,
// parameter values) lives in each Animator.
//
// In content, a controller is an asset file (content/assets/..., "type": "AnimatorController"):
//
//   {"type": "AnimatorController",
//    "parameters": [{"name": "Punch", "type": "trigger"},
//                   {"name": "Speed", "type": "float", "default": 0},
//                   {"name": "Grounded", "type": "bool", "default": true},
//                   {"name": "Lane", "type": "int"}],
//    "states": [{"name": "Idle", "clip": "anims/idle.json", "loop": true, "default": true},
//               {"name": "Run", "clip": "models/hero.gltf#Run", "speed": 1.2, "loop": true},
//               {"name": "Punch", "clip": "anims/punch.json"}],
//    "transitions": [
//      {"from": "Idle", "to": "Run", "conditions": [{"param": "Speed", "greater": 0.1}], "duration": 0.15},
//      {"from": "*", "to": "Punch", "conditions": [{"param": "Punch"}], "duration": 0.05},
//      {"from": "Punch", "to": "Run", "exitTime": 0.9, "duration": 0.1}]}
//
// A state's clip is a clip file ("anims/NAME.json") or a clip of a model ("models/M.gltf#Clip");
// without "loop" a state loops when its clip does. The default state is the one marked
// "default", else the first. "from": "*" is a transition from any state. A condition names a
// parameter and at most one test: a trigger has none (it must be set), a bool "equals" true or
// false (none means true), a float "greater" or "less", an int "equals", "notEquals", "greater"
// or "less". "exitTime" is normalized state time; "duration" is the cross-fade in seconds and
// "offset" the destination's normalized start time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/data/asset.h"
#include "engine/data/field_codec.h"

namespace engine {

class TypeRegistry;

enum class ParameterType { Float, Int, Bool, Trigger };

// Where a piece of a controller was read from, so problems found once the whole file is read
// still name the place.
struct ContentOrigin {
  std::string file;
  std::string pointer;
};

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
  ContentOrigin origin{};
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip{};  // may be empty: the state holds the rest pose
  float speed = 1;
  bool loop = false;
  bool isDefault = false;
  ContentOrigin origin{};

  float length() const { return clip ? clip->length : 0.0f; }
};

enum class ConditionMode { Trigger, BoolEquals, Greater, Less, Equals, NotEquals };

struct TransitionCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::Trigger;
  float threshold = 0;      // Greater, Less; Equals and NotEquals compare it as an int
  bool value = true;        // BoolEquals
  int parameterIndex = -1;  // filled in when the controller resolves its transitions

  static TransitionCondition trigger(std::string p) { return {std::move(p), ConditionMode::Trigger}; }
  static TransitionCondition boolEquals(std::string p, bool v) { return {std::move(p), ConditionMode::BoolEquals, 0, v}; }
  static TransitionCondition greater(std::string p, float v) { return {std::move(p), ConditionMode::Greater, v}; }
  static TransitionCondition less(std::string p, float v) { return {std::move(p), ConditionMode::Less, v}; }
  static TransitionCondition equals(std::string p, int v) { return {std::move(p), ConditionMode::Equals, static_cast<float>(v)}; }
  static TransitionCondition notEquals(std::string p, int v) { return {std::move(p), ConditionMode::NotEquals, static_cast<float>(v)}; }
};

struct AnimatorTransition {
  std::string from;  // kAnyState for a transition from any state
  std::string to;
  std::vector<TransitionCondition> conditions{};
  bool hasExitTime = false;
  float exitTime = 1;  // normalized time of the source state
  float duration = 0;  // cross-fade, seconds
  float offset = 0;    // normalized start time in the destination
  // An any-state transition skips the state it leads to unless this is set; otherwise a held
  // bool would restart that state every frame.
  bool canTransitionToSelf = false;
  ContentOrigin origin{};

  // Filled in when the controller resolves its transitions.
  int fromState = -1;  // -1: any state
  int toState = -1;

  static constexpr std::string_view kAnyState = "*";
};

class AnimatorController : public Asset {
 public:
  // Building in code. Each throws std::invalid_argument naming the problem and changes nothing.
  int addParameter(std::string name, ParameterType type);
  int addParameter(AnimatorParameter parameter);
  int addState(AnimatorState state);
  void addTransition(AnimatorTransition transition);

  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  int parameterIndex(std::string_view name) const;
  int stateIndex(std::string_view name) const;

  // After the asset's fields are read: resolves names, checks the graph. Problems are
  // ContentErrors naming the file and the JSON path.
  void loaded() override;

 private:
  friend void registerAnimatorController(TypeRegistry& r);
  // What is wrong with the state (a name taken by one of the first `before` states and the
  // like), or empty. Checking only earlier ones makes a duplicate's message point at the second.
  std::string stateProblem(const AnimatorState& s, size_t before) const;
  std::string parameterProblem(const AnimatorParameter& p, size_t before) const;
  // Fills in the indices of a transition, or says what is wrong and where below it.
  std::string resolve(AnimatorTransition& t, std::string* where) const;

  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  int defaultState_ = 0;
};

void registerAnimatorController(TypeRegistry& r);

// The pieces of a controller file.
template <>
struct FieldCodec<AnimatorParameter> {
  static const char* typeName() { return "animator parameter"; }
  static void read(const Json& j, AnimatorParameter& out, LoadContext& ctx);
};
template <>
struct FieldCodec<AnimatorState> {
  static const char* typeName() { return "animator state"; }
  static void read(const Json& j, AnimatorState& out, LoadContext& ctx);
};
template <>
struct FieldCodec<AnimatorTransition> {
  static const char* typeName() { return "animator transition"; }
  static void read(const Json& j, AnimatorTransition& out, LoadContext& ctx);
};

}  // namespace engine
