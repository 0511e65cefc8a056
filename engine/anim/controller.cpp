/*
 * Turns the JSON or code form of an animation state machine into checked lists of parameters,
 * states and transitions with names resolved to indices. Reading has two stages: the FieldCodec
 * readers fill one struct per item and stamp it with its file and pointer, then loaded() checks
 * the lists together. The add functions run the same checks one item at a time, so in code a
 * transition's states and parameters must be added before it. The checks return a message or an
 * empty string, and the caller throws.
 */
#include "engine/anim/controller.h"

#include <cmath>
#include <stdexcept>

#include "engine/anim/clip_json.h"
#include "engine/anim/content_file.h"
#include "engine/data/registry.h"

namespace engine {
namespace {

// `where` is a path below the item's own pointer: an item read at /transitions/2 that fails with
// "/conditions/0" is reported at /transitions/2/conditions/0.
[[noreturn]] void fail(const ContentOrigin& origin, const std::string& where, const std::string& problem) {
  // Built in code there is no file to name.
  if (origin.file.empty()) throw std::invalid_argument("AnimatorController: " + problem);
  throw ContentError(origin.file, origin.pointer + where, problem);
}

const char* typeName(ParameterType t) {
  switch (t) {
    case ParameterType::Float: return "float";
    case ParameterType::Int: return "int";
    case ParameterType::Bool: return "bool";
    case ParameterType::Trigger: return "trigger";
  }
  return "?";
}

// Refuses unknown keys, since a misspelt optional key would otherwise just leave the default in
// place. Callers check first that j is an object, because it.key() needs one.
void onlyKeys(const Json& j, std::initializer_list<const char*> keys, const char* what, LoadContext& ctx) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      std::string list;
      for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
      ctx.fail("unknown key \"" + it.key() + "\" of " + what + " (expected " + list + ")");
    }
  }
}

template <class T>
void readKey(const Json& j, const char* key, T& out, LoadContext& ctx) {
  // An absent key leaves `out` untouched, so the struct's initial values serve as the content
  // defaults.
  if (!j.contains(key)) return;
  LoadContext::Step step(ctx, key);
  FieldCodec<T>::read(j[key], out, ctx);
}

// Only a missing key fails here. An empty name gets through and is refused when loaded() runs.
std::string requiredName(const Json& j, const char* key, LoadContext& ctx) {
  if (!j.contains(key)) ctx.fail(std::string("missing \"") + key + "\"");
  std::string s;
  readKey(j, key, s, ctx);
  return s;
}

}  // namespace

// The add functions pass the full list size because the new item is not in the list yet. loaded()
// passes the item's own index, or every item would clash with itself.
std::string AnimatorController::parameterProblem(const AnimatorParameter& p, size_t before) const {
  if (p.name.empty()) return "a parameter needs a name";
  for (size_t i = 0; i < before; ++i)
    if (parameters_[i].name == p.name) return "a parameter named \"" + p.name + "\" exists already";
  return {};
}

std::string AnimatorController::stateProblem(const AnimatorState& s, size_t before) const {
  if (s.name.empty()) return "a state needs a name";
  if (s.name == AnimatorTransition::kAnyState) return "\"*\" stands for any state and cannot name one";
  // Refuses infinity as well as NaN. Zero and negative speeds pass.
  if (!std::isfinite(s.speed)) return "the speed of state \"" + s.name + "\" is not a number";
  for (size_t i = 0; i < before; ++i)
    if (states_[i].name == s.name) return "a state named \"" + s.name + "\" exists already";
  return {};
}

// Writes into t as it goes, so after a failure t may be half resolved. Resolving the same
// transition twice is harmless: a condition already turned into BoolEquals passes its case
// unchanged.
std::string AnimatorController::resolve(AnimatorTransition& t, std::string* where) const {
  auto at = [where](const char* key, std::string problem) {
    *where = key;
    return problem;
  };
  if (t.from == AnimatorTransition::kAnyState) {
    t.fromState = -1;
  } else {
    t.fromState = stateIndex(t.from);
    if (t.fromState < 0) return at("/from", "no state named \"" + t.from + "\"");
  }
  // "*" is meaningful only as a source. As a destination it becomes -1 and is reported like an
  // unknown name, whereas a fromState of -1 is valid.
  t.toState = t.to == AnimatorTransition::kAnyState ? -1 : stateIndex(t.to);
  if (t.toState < 0) return at("/to", "no state named \"" + t.to + "\"");
  // NaN compares false with everything, so `< 0` alone would let it through; hence the isfinite
  // tests here and below.
  if (!std::isfinite(t.duration) || t.duration < 0) return at("/duration", "a cross-fade lasts 0 seconds or more");
  if (!std::isfinite(t.offset) || t.offset < 0 || t.offset > 1) return at("/offset", "the offset is a normalized time from 0 to 1");
  // Checked only when an exit time was given. There is no upper limit, so 2.5 passes.
  if (t.hasExitTime && (!std::isfinite(t.exitTime) || t.exitTime < 0))
    return at("/exitTime", "the exit time is a normalized time of 0 or more");
  // Without either it would fire the moment its state is entered, every time.
  if (t.conditions.empty() && !t.hasExitTime) return at("", "a transition needs conditions or an exit time");
  // `where` is set at the top of each round so that every return inside the loop names the failing
  // condition; it is cleared once all have passed.
  for (size_t i = 0; i < t.conditions.size(); ++i) {
    TransitionCondition& c = t.conditions[i];
    *where = "/conditions/" + std::to_string(i);
    c.parameterIndex = parameterIndex(c.parameter);
    if (c.parameterIndex < 0) return "no parameter named \"" + c.parameter + "\"";
    const ParameterType type = parameters_[static_cast<size_t>(c.parameterIndex)].type;
    const std::string is = "\"" + c.parameter + "\" is a " + typeName(type);
    switch (c.mode) {
      // Trigger is also the mode of a condition written without a test, as the reader does not
      // know parameter types. {"param": "Grounded"} arrives here and, for a bool, becomes
      // BoolEquals true.
      case ConditionMode::Trigger:
        // A bare bool condition reads as "is true".
        if (type == ParameterType::Bool) {
          c.mode = ConditionMode::BoolEquals;
          c.value = true;
        } else if (type != ParameterType::Trigger) {
          return is + ": give it a test (\"greater\", \"less\" or \"equals\")";
        }
        break;
      case ConditionMode::BoolEquals:
        if (type != ParameterType::Bool) return is + ", not a bool";
        break;
      case ConditionMode::Greater:
      case ConditionMode::Less:
        if (type != ParameterType::Float && type != ParameterType::Int) return is + ": only floats and ints compare greater or less";
        break;
      case ConditionMode::Equals:
      case ConditionMode::NotEquals:
        // Floats are singled out only to give a more useful message. A bool tested with "equals":
        // 1 falls to the next line and is told it is not an int.
        if (type == ParameterType::Float) return is + ": compare a float with \"greater\" or \"less\"";
        if (type != ParameterType::Int) return is + ", not an int";
        break;
    }
  }
  where->clear();
  return {};
}

int AnimatorController::addParameter(std::string name, ParameterType type) {
  AnimatorParameter p;
  p.name = std::move(name);
  p.type = type;
  return addParameter(std::move(p));
}

int AnimatorController::addParameter(AnimatorParameter parameter) {
  if (const std::string problem = parameterProblem(parameter, parameters_.size()); !problem.empty())
    throw std::invalid_argument("AnimatorController: " + problem);
  parameters_.push_back(std::move(parameter));
  return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::addState(AnimatorState state) {
  if (const std::string problem = stateProblem(state, states_.size()); !problem.empty())
    throw std::invalid_argument("AnimatorController: " + problem);
  states_.push_back(std::move(state));
  const int index = static_cast<int>(states_.size()) - 1;
  // The latest state marked default wins here, while loaded() refuses a second one. With none
  // marked, index 0 stays the default.
  if (states_.back().isDefault) defaultState_ = index;
  return index;
}

// The transition is taken by value, so resolve() fills in a private copy and a failure leaves the
// stored list as it was.
void AnimatorController::addTransition(AnimatorTransition transition) {
  std::string where;
  if (const std::string problem = resolve(transition, &where); !problem.empty())
    throw std::invalid_argument("AnimatorController: transition " + transition.from + " -> " + transition.to + ": " + problem);
  transitions_.push_back(std::move(transition));
}

int AnimatorController::parameterIndex(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Parameters and states are checked before transitions, because resolve() looks names up in both
// lists and relies on them being unique.
void AnimatorController::loaded() {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (const std::string problem = parameterProblem(parameters_[i], i); !problem.empty()) fail(parameters_[i].origin, "/name", problem);
  // Lists read from content bypass addState(), so the default is worked out again here. It stays 0
  // when no state is marked, even if the list is empty.
  defaultState_ = 0;
  int defaults = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    const AnimatorState& s = states_[i];
    if (const std::string problem = stateProblem(s, i); !problem.empty()) fail(s.origin, "/name", problem);
    if (s.isDefault) {
      if (++defaults > 1) fail(s.origin, "/default", "only one state can be the default");
      defaultState_ = static_cast<int>(i);
    }
  }
  for (AnimatorTransition& t : transitions_) {
    std::string where;
    if (const std::string problem = resolve(t, &where); !problem.empty()) fail(t.origin, where, problem);
  }
}

// --- reading --------------------------------------------------------------------------------------

void FieldCodec<AnimatorParameter>::read(const Json& j, AnimatorParameter& out, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected a parameter {\"name\", \"type\"}, got " + jsonKindName(j));
  onlyKeys(j, {"name", "type", "default"}, "a parameter", ctx);
  // Clears earlier contents so that absent keys give the struct's defaults. The origin has to be
  // set after this, while the context still points at the item itself.
  out = {};
  out.origin = {ctx.file(), ctx.pointer()};
  out.name = requiredName(j, "name", ctx);
  const std::string type = requiredName(j, "type", ctx);
  {
    LoadContext::Step step(ctx, "type");
    if (type == "float") out.type = ParameterType::Float;
    else if (type == "int") out.type = ParameterType::Int;
    else if (type == "bool") out.type = ParameterType::Bool;
    else if (type == "trigger") out.type = ParameterType::Trigger;
    else ctx.fail("\"" + type + "\" is not a parameter type (float, int, bool, trigger)");
  }
  if (!j.contains("default")) return;
  // The type must be known by now, as it picks the field: an int with "default": 2 sets defaultInt
  // and leaves the other two alone.
  switch (out.type) {
    case ParameterType::Float: readKey(j, "default", out.defaultFloat, ctx); break;
    case ParameterType::Int: readKey(j, "default", out.defaultInt, ctx); break;
    case ParameterType::Bool: readKey(j, "default", out.defaultBool, ctx); break;
    case ParameterType::Trigger: {
      LoadContext::Step step(ctx, "default");
      ctx.fail("a trigger starts unset and has no default");
    }
  }
}

void FieldCodec<AnimatorState>::read(const Json& j, AnimatorState& out, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected a state {\"name\", \"clip\"}, got " + jsonKindName(j));
  onlyKeys(j, {"name", "clip", "speed", "loop", "default"}, "a state", ctx);
  out = {};
  out.origin = {ctx.file(), ctx.pointer()};
  out.name = requiredName(j, "name", ctx);
  readKey(j, "speed", out.speed, ctx);
  readKey(j, "default", out.isDefault, ctx);
  // A null clip counts the same as none.
  if (j.contains("clip") && !j["clip"].is_null()) {
    LoadContext::Step step(ctx, "clip");
    std::string ref;
    FieldCodec<std::string>::read(j["clip"], ref, ctx);
    // "models/hero.gltf#Run" gives "models/hero.gltf". Without a '#', find returns npos and substr
    // keeps the whole reference. The path is checked before the clip is fetched.
    const std::string file = ref.substr(0, ref.find('#'));
    if (const std::string problem = anim_detail::contentPathProblem(file); !problem.empty()) ctx.fail(problem);
    // A missing file is recognised by the exact problem text and file name, so both must keep
    // matching what clips::get throws. An error naming another file is passed on unchanged.
    try {
      out.clip = clips::get(ref);
    } catch (const ContentError& e) {
      // A missing file is this reference's problem; a broken clip file speaks for itself.
      if (e.problem() == "no such file" && e.file() == "content/" + file) ctx.fail("no clip file content/" + file);
      throw;
    }
  }
  // The clip's flag must be set first, so that an explicit "loop" can override it in either
  // direction. Without a clip it starts as false.
  out.loop = out.clip && out.clip->loop;
  readKey(j, "loop", out.loop, ctx);
}

void FieldCodec<AnimatorTransition>::read(const Json& j, AnimatorTransition& out, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected a transition {\"from\", \"to\", ...}, got " + jsonKindName(j));
  onlyKeys(j, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"}, "a transition", ctx);
  out = {};
  out.origin = {ctx.file(), ctx.pointer()};
  out.from = requiredName(j, "from", ctx);
  out.to = requiredName(j, "to", ctx);
  // The key's presence is what counts, so an exit time of 0 still sets hasExitTime.
  if (j.contains("exitTime")) {
    out.hasExitTime = true;
    readKey(j, "exitTime", out.exitTime, ctx);
  }
  readKey(j, "duration", out.duration, ctx);
  readKey(j, "offset", out.offset, ctx);
  readKey(j, "canTransitionToSelf", out.canTransitionToSelf, ctx);
  if (!j.contains("conditions")) return;
  LoadContext::Step step(ctx, "conditions");
  const Json& list = j["conditions"];
  if (!list.is_array()) ctx.fail("expected a list of conditions, got " + jsonKindName(list));
  for (size_t i = 0; i < list.size(); ++i) {
    LoadContext::Step item(ctx, i);
    const Json& c = list[i];
    if (!c.is_object()) ctx.fail("expected a condition {\"param\": name, ...}, got " + jsonKindName(c));
    onlyKeys(c, {"param", "equals", "notEquals", "greater", "less"}, "a condition", ctx);
    TransitionCondition cond;
    cond.parameter = requiredName(c, "param", ctx);
    // The tests below are separate ifs, not a chain, so that "greater" and "less" together count 2
    // and are refused. A count of 0 leaves the mode at Trigger for resolve() to settle.
    int tests = 0;
    if (c.contains("equals")) {
      ++tests;
      LoadContext::Step s(ctx, "equals");
      // The JSON value picks the mode: true or false gives BoolEquals, anything else is read as an
      // int. resolve() later checks it against the parameter's type.
      if (c["equals"].is_boolean()) {
        cond.mode = ConditionMode::BoolEquals;
        cond.value = c["equals"].get<bool>();
      } else {
        int v = 0;
        FieldCodec<int>::read(c["equals"], v, ctx);
        cond.mode = ConditionMode::Equals;
        cond.threshold = static_cast<float>(v);
      }
    }
    if (c.contains("notEquals")) {
      ++tests;
      int v = 0;
      readKey(c, "notEquals", v, ctx);
      cond.mode = ConditionMode::NotEquals;
      cond.threshold = static_cast<float>(v);
    }
    if (c.contains("greater")) {
      ++tests;
      readKey(c, "greater", cond.threshold, ctx);
      cond.mode = ConditionMode::Greater;
    }
    if (c.contains("less")) {
      ++tests;
      readKey(c, "less", cond.threshold, ctx);
      cond.mode = ConditionMode::Less;
    }
    if (tests > 1) ctx.fail("a condition has one test; write several conditions to combine them");
    out.conditions.push_back(std::move(cond));
  }
}

// The class befriends this function so it can name the private lists. defaultState_ is not a
// field, since loaded() derives it.
void registerAnimatorController(TypeRegistry& r) {
  r.asset<AnimatorController>("AnimatorController")
      .field("parameters", &AnimatorController::parameters_)
      .field("states", &AnimatorController::states_)
      .field("transitions", &AnimatorController::transitions_);
}

}  // namespace engine
