/*
 * Builds clips from JSON documents or a model's animations and keeps them for reuse. clips::get()
 * answers from the cache, takes a named clip from a model, or reads a .json file through
 * readClip(), which calls get() again when the document borrows a model's clip. Mistakes end the
 * load through ctx.fail() or a ContentError, so just finished clips reach the cache; code after a
 * ctx.fail() counts on it not returning.
 */
#include "engine/anim/clip_json.h"

#include <filesystem>
#include <unordered_map>

#include "engine/anim/content_file.h"
#include "engine/anim/model.h"
#include "engine/data/content.h"

namespace engine {
namespace {

// Stops on an unknown key, because a misspelt "evnts" would otherwise be dropped without a word.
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

float readFloat(const Json& j, LoadContext& ctx) {
  float f = 0;
  FieldCodec<float>::read(j, f, ctx);
  // A NaN time would also get past the order check in readChannel(), since it never compares as
  // less.
  if (!std::isfinite(f)) ctx.fail("the number is out of range");
  return f;
}

// {"interpolation": "linear" | "step", "keys": [[t, x, y, z], ...]}
template <class T, class Convert>
void readChannel(const Json& j, Channel<T>& out, LoadContext& ctx, Convert convert) {
  if (!j.is_object()) ctx.fail("expected {\"keys\": [[time, x, y, z], ...]}, got " + jsonKindName(j));
  onlyKeys(j, {"interpolation", "keys"}, "a channel", ctx);
  if (j.contains("interpolation")) {
    LoadContext::Step step(ctx, "interpolation");
    std::string s;
    FieldCodec<std::string>::read(j["interpolation"], s, ctx);
    // Cubic splines are not accepted, because a key here carries one value and no tangents.
    if (s == "linear") out.interpolation = Interpolation::Linear;
    else if (s == "step") out.interpolation = Interpolation::Step;
    else ctx.fail("\"" + s + "\" is not an interpolation (linear, step)");
  }
  if (!j.contains("keys")) ctx.fail("missing \"keys\"");
  LoadContext::Step step(ctx, "keys");
  const Json& keys = j["keys"];
  if (!keys.is_array() || keys.empty()) ctx.fail("expected a non-empty list of keys [time, x, y, z]");
  for (size_t i = 0; i < keys.size(); ++i) {
    LoadContext::Step item(ctx, i);
    const Json& k = keys[i];
    if (!k.is_array() || k.size() != 4) ctx.fail("expected a key [time, x, y, z]");
    // [0.5, 0, 90, 0] gives t = 0.5 and v = (0, 90, 0). `convert` turns v into the channel's type,
    // so one reader serves positions, rotations and scales.
    Vec3 v;
    const float t = readFloat(k[0], ctx);
    for (int c = 0; c < 3; ++c) v[c] = readFloat(k[static_cast<size_t>(c) + 1], ctx);
    // Channel::sample() does a binary search and needs ascending times. Equal times pass and make
    // a jump.
    if (!out.times.empty() && t < out.times.back()) ctx.fail("the key comes before the key ahead of it");
    out.times.push_back(t);
    out.values.push_back(convert(v));
  }
}

}  // namespace

// The order of reading matters, whatever the order in the file: tracks set a length, a written
// "length" replaces it, and events are then measured against the result.
std::shared_ptr<AnimationClip> readClip(const Json& doc, LoadContext& ctx, std::string name) {
  if (!doc.is_object()) ctx.fail("a clip file holds one object");
  onlyKeys(doc, {"from", "length", "loop", "tracks", "events"}, "a clip", ctx);
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  // A length written down or taken from a model is the loop period; an event past it is a mistake.
  bool lengthKnown = false;
  if (doc.contains("from")) {
    LoadContext::Step step(ctx, "from");
    if (doc.contains("tracks")) ctx.fail("a clip takes its tracks from a model or lists them, not both");
    std::string ref;
    FieldCodec<std::string>::read(doc["from"], ref, ctx);
    // Asking for a '#' limits "from" to a model's clip, so clip files cannot refer to one another
    // in a circle.
    if (ref.find('#') == std::string::npos) ctx.fail("expected \"models/FILE.gltf#Clip\"");
    std::shared_ptr<const AnimationClip> source;
    try {
      source = clips::get(ref);
    } catch (const ContentError& e) {
      const std::string file = ref.substr(0, ref.find('#'));
      if (e.problem() == "no such file" && e.file() == "content/" + file) ctx.fail("no model file content/" + file);
      // The model's own problems name the model; a missing clip is this reference's problem.
      if (e.file() == "content/" + file && e.jsonPath() == "/animations") ctx.fail(e.problem());
      throw;
    }
    // Copied, because the source is shared and const while this clip may gain events of its own.
    // The loop flag is not taken over: it stays false unless the document sets it.
    clip->tracks = source->tracks;
    clip->length = source->length;
    lengthKnown = true;
    for (const ClipEvent& e : source->events()) clip->addEvent(e);
  }
  if (doc.contains("tracks")) {
    LoadContext::Step step(ctx, "tracks");
    const Json& tracks = doc["tracks"];
    if (!tracks.is_array()) ctx.fail("expected a list of tracks, got " + jsonKindName(tracks));
    for (size_t i = 0; i < tracks.size(); ++i) {
      LoadContext::Step item(ctx, i);
      const Json& t = tracks[i];
      if (!t.is_object()) ctx.fail("expected a track {\"bone\", \"position\", \"rotation\", \"scale\"}, got " + jsonKindName(t));
      onlyKeys(t, {"bone", "position", "rotation", "scale"}, "a track", ctx);
      BoneTrack track;
      if (!t.contains("bone")) ctx.fail("missing \"bone\"");
      {
        LoadContext::Step s(ctx, "bone");
        FieldCodec<std::string>::read(t["bone"], track.bone, ctx);
        // Two tracks for one bone would fight, the later one silently winning.
        if (clip->trackIndex(track.bone) >= 0) ctx.fail("another track animates \"" + track.bone + "\" already");
      }
      const auto same = [](const Vec3& v) { return v; };
      if (t.contains("position")) {
        LoadContext::Step s(ctx, "position");
        readChannel(t["position"], track.positions, ctx, same);
      }
      // Angles become quaternions key by key, so linear blending takes the short way round: keys
      // of 0 and 270 degrees about one axis turn 90 degrees backwards.
      if (t.contains("rotation")) {
        LoadContext::Step s(ctx, "rotation");
        readChannel(t["rotation"], track.rotations, ctx, [](const Vec3& v) { return eulerDegrees(v); });
      }
      if (t.contains("scale")) {
        LoadContext::Step s(ctx, "scale");
        readChannel(t["scale"], track.scales, ctx, same);
      }
      clip->tracks.push_back(std::move(track));
    }
    // Overwrites the length, so it comes before "length" is read. lengthKnown stays false, because
    // a later event may still extend the clip.
    clip->fitLength();
  }
  if (doc.contains("loop")) {
    LoadContext::Step step(ctx, "loop");
    FieldCodec<bool>::read(doc["loop"], clip->loop, ctx);
  }
  if (doc.contains("length")) {
    LoadContext::Step step(ctx, "length");
    clip->length = readFloat(doc["length"], ctx);
    if (clip->length < 0) ctx.fail("a length is 0 seconds or more");
    lengthKnown = true;
  }
  if (doc.contains("events")) {
    LoadContext::Step step(ctx, "events");
    const Json& events = doc["events"];
    if (!events.is_array()) ctx.fail("expected a list of events, got " + jsonKindName(events));
    for (size_t i = 0; i < events.size(); ++i) {
      LoadContext::Step item(ctx, i);
      const Json& e = events[i];
      if (!e.is_object()) ctx.fail("expected an event {\"time\", \"call\"}, got " + jsonKindName(e));
      onlyKeys(e, {"time", "call", "string", "float", "int"}, "an event", ctx);
      ClipEvent event;
      if (!e.contains("time")) ctx.fail("missing \"time\"");
      if (!e.contains("call")) ctx.fail("missing \"call\"");
      {
        LoadContext::Step s(ctx, "time");
        event.time = readFloat(e["time"], ctx);
        if (event.time < 0) ctx.fail("an event's time is 0 seconds or more");
        // With a known length of 1 s, an event at 1.5 s is refused. With tracks that end at 1 s
        // and no "length", the same event is accepted and the clip grows to 1.5 s.
        if (lengthKnown && event.time > clip->length)
          ctx.fail("the event comes after the end of the clip (" + std::to_string(clip->length) + " s); it would never fire");
      }
      {
        LoadContext::Step s(ctx, "call");
        FieldCodec<std::string>::read(e["call"], event.operation, ctx);
        if (event.operation.empty()) ctx.fail("an event calls an operation by name");
      }
      // Presence counts, not value: "string" with "int" makes 2 and is refused. With none, the
      // argument stays empty and eventArgument() gives nullptr.
      const int args = static_cast<int>(e.contains("string")) + static_cast<int>(e.contains("float")) + static_cast<int>(e.contains("int"));
      if (args > 1) ctx.fail("an event passes one argument at most");
      if (e.contains("string")) {
        LoadContext::Step s(ctx, "string");
        std::string v;
        FieldCodec<std::string>::read(e["string"], v, ctx);
        event.argument = std::move(v);
      } else if (e.contains("float")) {
        LoadContext::Step s(ctx, "float");
        event.argument = readFloat(e["float"], ctx);
      } else if (e.contains("int")) {
        LoadContext::Step s(ctx, "int");
        int v = 0;
        FieldCodec<int>::read(e["int"], v, ctx);
        event.argument = v;
      }
      // addEvent() sorts by time, so the file may list events in any order; they join those taken
      // from a model.
      clip->addEvent(std::move(event));
    }
    if (!lengthKnown) clip->length = std::max(clip->length, clip->events().back().time);
  }
  return clip;
}

namespace clips {
namespace {
// Keyed by the reference as written, so each clip of one model has its own entry.
std::unordered_map<std::string, std::shared_ptr<const AnimationClip>>& cache() {
  static std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> c;
  return c;
}
}  // namespace

std::shared_ptr<const AnimationClip> get(const std::string& reference) {
  if (auto it = cache().find(reference); it != cache().end()) return it->second;
  const size_t hash = reference.find('#');
  const std::string file = reference.substr(0, hash);
  const std::string shown = "content/" + file;
  if (const std::string problem = anim_detail::contentPathProblem(file); !problem.empty()) throw ContentError(shown, "", problem);

  std::shared_ptr<const AnimationClip> clip;
  if (hash != std::string::npos) {
    const std::string name = reference.substr(hash + 1);
    const std::shared_ptr<const Model> model = models::get(file);
    clip = model->findClip(name);
    if (!clip) {
      std::string names;
      for (const auto& c : model->clips) names += (names.empty() ? "\"" : ", \"") + c->name + "\"";
      // readClip() looks for this "/animations" path to tell a missing clip from trouble inside
      // the model, so the two must change together.
      throw ContentError(shown, "/animations", "no clip named \"" + name + "\" (the model has " + (names.empty() ? "none" : names) + ")");
    }
  } else {
    if (std::filesystem::path(file).extension() != ".json")
      throw ContentError(shown, "", "a clip is a .json file, or a model's clip written as \"models/FILE.gltf#Clip\"");
    const Json doc = content::readJson(file);
    LoadContext ctx(shown);
    clip = readClip(doc, ctx, std::filesystem::path(file).stem().string());
  }
  // Stored last, so a reference that failed is tried again on the next call.
  cache()[reference] = clip;
  return clip;
}

// Clips still held elsewhere live on through their shared_ptr.
void clearCache() { cache().clear(); }

}  // namespace clips
}  // namespace engine
