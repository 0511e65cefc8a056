/*
 * Turns the JSON form of a configured call into a checked WiredCall, and runs it later. Reading
 * settles the target's type, the operation and the argument while content loads, so a wrong name
 * fails there; looking up scene objects is left to deferred steps. Those steps write into the same
 * WiredCall, so it must keep its address until they have run. Invoking then uses whichever target
 * was set.
 */
#include "engine/data/wired_event.h"

#include "engine/scene/scene_object.h"

namespace engine {

void WiredCall::invoke(const std::any* eventArg) const {
  CallTarget t;
  if (asset) {
    t.asset = asset;
  } else if (component.isSet()) {
    Component* c = component.get();
    if (!c) return;  // destroyed since the content was loaded
    t.component = c;
    t.object = &c->object();
  } else if (object.isSet()) {
    SceneObject* o = object.get();
    if (!o) return;
    t.object = o;
  } else {
    return;
  }
  // A configured argument wins over the event's own. Null reaches the operation only when it takes
  // no argument, since reading refuses a call that leaves one unfilled.
  op->call(t, arg ? arg.get() : (passEventArg ? eventArg : nullptr));
}

void readWiredCall(const Json& j, WiredCall& out, LoadContext& ctx, std::type_index eventArg) {
  if (!j.is_object()) ctx.fail("expected a call {\"target\": ..., \"call\": ...}, got " + jsonKindName(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "call" && it.key() != "arg") {
      LoadContext::Step step(ctx, it.key());
      ctx.fail("unknown key \"" + it.key() + "\" in a call");
    }
  if (!j.contains("call") || !j["call"].is_string()) ctx.fail("the call has no \"call\" naming the operation");
  if (!j.contains("target") || !j["target"].is_object()) ctx.fail("the call has no \"target\"");
  const std::string opName = j["call"].get<std::string>();
  const Json& target = j["target"];
  TypeRegistry& registry = TypeRegistry::global();

  const TypeInfo* type = nullptr;
  {
    LoadContext::Step step(ctx, "target");
    if (target.contains("asset")) {
      out.asset = &detail::resolveAssetRef(target, ctx);
      type = registry.typeOf(*out.asset);
    } else if (target.contains("component")) {
      const std::string s = target["component"].is_string() ? target["component"].get<std::string>() : "";
      // The last colon splits the text: "Player:PlayerController" names the type PlayerController.
      // A value that is not a string became empty above, so it fails here too.
      const size_t colon = s.rfind(':');
      if (colon == std::string::npos) ctx.fail("\"component\" must be a text \"path:Type\"");
      type = registry.find(s.substr(colon + 1));
      if (!type || type->kind != TypeKind::Component) ctx.fail("unknown component type \"" + s.substr(colon + 1) + "\"");
      // The type is known from the text, but the object may not be built yet, so only the lookup
      // waits. The target is copied because the JSON being read can be a local list that is gone
      // by then.
      ctx.defer([&out, copy = target, &ctx] {
        std::string typeName;
        SceneObject* o = detail::resolveObjectRef(copy, ctx, &typeName);
        out.component = Ref<Component>(detail::findComponentByTypeName(*o, typeName, ctx));
      });
    } else if (target.contains("object")) {
      type = registry.find("SceneObject");
      ctx.defer([&out, copy = target, &ctx] { out.object = Ref<SceneObject>(detail::resolveObjectRef(copy, ctx, nullptr)); });
    } else {
      ctx.fail("a target is {\"asset\": ...}, {\"object\": ...} or {\"component\": ...}");
    }
  }
  if (!type) ctx.fail("the target's type is not registered");
  {
    LoadContext::Step step(ctx, "call");
    out.op = type->op(opName);
    if (!out.op) ctx.fail(type->name + " has no operation \"" + opName + "\"");
  }

  const bool takesArg = out.op->param != std::type_index(typeid(void));
  if (j.contains("arg")) {
    if (!takesArg) ctx.fail("\"" + opName + "\" takes no argument");
    if (!out.op->readArg) ctx.fail("\"" + opName + "\" takes a " + out.op->paramName + ", which only an event can pass");
    LoadContext::Step argStep(ctx, "arg");
    out.arg = out.op->readArg(j["arg"], ctx);
  } else if (takesArg) {
    // The types must match exactly: an operation taking a bool fails on an event that carries
    // nothing, because bool is not void.
    if (out.op->param != eventArg) ctx.fail("\"" + opName + "\" needs an \"arg\" (a " + out.op->paramName + ")");
    out.passEventArg = true;
  }
}

}  // namespace engine
