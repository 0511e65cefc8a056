#pragma once
// The audio service's face: clips from content/sounds/, channels that play them, the world's
// audio system and its backends (OpenAL Soft, or silent and recording).
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/openal_backend.h"
#include "engine/audio/silent_backend.h"
#include "engine/data/registry.h"

namespace engine {

// AudioChannel with its fields (clip, pitch, volume, loop, index) and operations:
//   "Play", "Stop", "PlayClip" (argument: a clip), "SetPitch" and "SetVolume" (argument: a float).
void registerAudioTypes(TypeRegistry& registry);

}  // namespace engine
