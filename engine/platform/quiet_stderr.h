#pragma once
// The libraries under the window and the sound (the video and audio drivers SDL and OpenAL probe)
// write their own findings to stderr as they start: a display server that is not there, a sound
// card that is not there, each in several lines of their own, before the game can say in one line
// what it means for the player. Their start-up calls run through here, with stderr pointed at an
// unnamed temporary file; what they wrote is handed back for the caller to judge.
//
// BRAWN_DASH_LIBRARY_LOG=1 in the environment lets them speak as they would, for whoever is
// chasing a driver problem.
#include <functional>
#include <string>

namespace engine {

// Runs `fn` with the process's stderr held aside and returns what was written to it meanwhile.
// Where no temporary file can be made, `fn` runs with stderr as it is and "" comes back.
std::string quietStderr(const std::function<void()>& fn);

}  // namespace engine
