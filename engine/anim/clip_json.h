#pragma once
// Clip files, content/anims/NAME.json:
//
//   {"loop": true,
//    "length": 0.8,
//    "tracks": [{"bone": "ArmL",
//                "rotation": {"keys": [[0, 0, 0, 0], [0.4, 0, 0, 90]]},
//                "position": {"interpolation": "step", "keys": [[0, 0, 1, 0], [0.4, 0, 1.1, 0]]},
//                "scale": {"keys": [[0, 1, 1, 1]]}}],
//    "events": [{"time": 0.25, "call": "Footstep", "string": "left"},
//               {"time": 0.6, "call": "Hit", "float": 2.5}]}
//
// Keys are [time, x, y, z]. Rotations are Euler angles in degrees (about z, then x, then y, as
// everywhere in content) and interpolate along the shorter arc, so neighbouring keys must be less
// than 180 degrees apart. "interpolation" is "linear" (the default) or "step". "length" defaults
// to the latest key or event. An event calls an operation by name on the components of the
// animated object, with at most one argument: "string", "float" or "int".
//
// Instead of "tracks", "from": "models/hero.gltf#Run" takes the tracks and length of a model's
// clip, so a clip made in a modelling tool gets its events and loop flag here.
#include <memory>
#include <string>

#include "engine/anim/clip.h"
#include "engine/data/field_codec.h"
#include "engine/data/load_context.h"

namespace engine {

// Reads a clip document. Problems are ContentErrors naming the file and the JSON path.
std::shared_ptr<AnimationClip> readClip(const Json& doc, LoadContext& ctx, std::string name);

namespace clips {

// A clip by the reference content uses: "anims/wave.json" (a clip file) or "models/hero.gltf#Run"
// (a clip of a model). Read once and kept until exit. Throws ContentError.
std::shared_ptr<const AnimationClip> get(const std::string& reference);
// Forgets every clip read so far (tests that swap the content folder).
void clearCache();

}  // namespace clips
}  // namespace engine
