// The OpenAL backend against a real OpenAL Soft. This machine, like CI, has no sound card, so the
// fallback is what a plain run meets; the backend itself is driven through OpenAL Soft's "null"
// output, which mixes for real but sends the result nowhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/audio.h"
#include "engine/platform/capture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::LogCapture;
using engine::testing::TestWorld;
using engine::testing::TraceCapture;
using ::testing::HasSubstr;

TEST(OpenAl, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
  LogCapture log;
  TestWorld t;
  AudioSystem& audio = AudioSystem::of(t.world);
  // A named device that no machine has: the same path as a machine without a sound card, and it
  // stays that way on a developer's machine that has one.
  EXPECT_FALSE(audio.useOpenAl("Brawn Dash test: no such device"));
  EXPECT_FALSE(audio.useOpenAl("Brawn Dash test: no such device"));
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].level, log::Level::Warning);
  EXPECT_THAT(log.entries[0].text, HasSubstr("Brawn Dash test: no such device"));
  EXPECT_THAT(log.entries[0].text, HasSubstr("without sound"));

  ASSERT_NE(audio.silent(), nullptr);
  TraceCapture trace;
  auto& hit = t.make("Hit").addComponent<AudioChannel>();
  hit.clip = &AudioClip::get("hit");
  hit.index = 0;
  hit.play();
  EXPECT_TRUE(hit.isPlaying());
  EXPECT_EQ(audio.silent()->requestCount(), 1u);
  EXPECT_EQ(trace.take().size(), 1u) << "the trace does not depend on the backend";
}

namespace {

// Runs in a child process: OpenAL Soft reads ALSOFT_DRIVERS once, at its first call, so the null
// output has to be chosen before this process has touched OpenAL at all. Returns what went wrong.
std::string driveNullOutput() {
  setenv("ALSOFT_DRIVERS", "null", 1);
  std::string why;
  auto backend = OpenAlBackend::open("", &why);
  if (!backend) return "the null output did not open: " + why;
  std::string second;
  if (OpenAlBackend::open("", &second) || second.empty()) return "a second open took the context";

  const AudioClip& hit = AudioClip::get("hit");
  backend->play(1, PlayRequest{&hit, 0, 1.25f, 0.5f, true});
  const ALuint src = backend->sourceOf(1);
  const ALuint buffer = backend->bufferOf(hit);
  if (!src || !buffer) return "no source or buffer after play";
  if (!backend->isPlaying(1)) return "not playing after play";

  ALfloat pitch = 0, gain = 0;
  ALint looping = 0, attached = 0, rate = 0, size = 0;
  alGetSourcef(src, AL_PITCH, &pitch);
  alGetSourcef(src, AL_GAIN, &gain);
  alGetSourcei(src, AL_LOOPING, &looping);
  alGetSourcei(src, AL_BUFFER, &attached);
  alGetBufferi(buffer, AL_FREQUENCY, &rate);
  alGetBufferi(buffer, AL_SIZE, &size);
  if (std::abs(pitch - 1.25f) > 1e-6f || std::abs(gain - 0.5f) > 1e-6f || looping != AL_TRUE)
    return "pitch, gain or looping did not reach the source";
  if (static_cast<ALuint>(attached) != buffer || rate != 22050 || size != static_cast<ALint>(hit.samples().size() * 2))
    return "the buffer does not hold the clip";

  // Playing again restarts on the same source and reuses the clip's buffer.
  backend->play(1, PlayRequest{&hit, 0, 1.0f, 1.0f, false});
  if (backend->sourceOf(1) != src || backend->bufferOf(hit) != buffer) return "a replay made new OpenAL objects";
  if (!backend->isPlaying(1)) return "not playing after a restart";
  backend->setPitchAndVolume(1, -3.0f, NAN);  // out of range: clamped, not an OpenAL error
  alGetSourcef(src, AL_PITCH, &pitch);
  alGetSourcef(src, AL_GAIN, &gain);
  if (pitch != 0.0f || gain != 0.0f) return "out-of-range pitch or volume was not clamped";
  // The game's pause holds the sound where it is and counts it as still playing; mute is the
  // listener's gain, so the voice keeps its own volume.
  ALint state = 0;
  backend->setPaused(true);
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  if (state != AL_PAUSED || !backend->isPlaying(1)) return "a pause did not hold the sound";
  backend->setPaused(false);
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) return "the sound did not resume";
  ALfloat listener = -1;
  backend->setMuted(true);
  alGetListenerf(AL_GAIN, &listener);
  if (listener != 0.0f) return "mute did not silence the listener";
  backend->setMuted(false);
  alGetListenerf(AL_GAIN, &listener);
  if (listener != 1.0f) return "unmute did not restore the listener";
  backend->stop(1);
  if (backend->isPlaying(1)) return "still playing after stop";
  backend->release(1);
  if (backend->sourceOf(1) != 0) return "the source outlived its voice";
  backend.reset();

  // And through the world's audio system, as the program uses it.
  TestWorld t;
  AudioSystem& audio = AudioSystem::of(t.world);
  if (!audio.useOpenAl()) return "the audio system did not take the null output";
  if (audio.backend().name() != "openal" || audio.silent()) return "the audio system is not on OpenAL";
  auto& step = t.make("Step").addComponent<AudioChannel>();
  step.clip = &AudioClip::get("step");
  step.loop = true;
  step.play();
  if (!step.isPlaying()) return "a channel on OpenAL is not playing";
  step.object().setActive(false);
  if (step.isPlaying()) return "a switched-off channel still plays";
  return {};
}

}  // namespace

TEST(OpenAl, PlaysThroughOpenAlSoftsNullOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
  EXPECT_EXIT(
      {
        const std::string problem = driveNullOutput();
        std::fprintf(stderr, "null output: %s\n", problem.empty() ? "fine" : problem.c_str());
        std::exit(problem.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "null output: fine");
}
