#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/platform/capture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;
using engine::testing::TraceCapture;
using ::testing::ElementsAre;

namespace {

struct AudioFixture : ::testing::Test {
  TestWorld t;
  AudioSystem& audio = AudioSystem::of(t.world);
  SilentBackend& silent = *audio.silent();

  AudioChannel& channel(const char* name, const char* clip, int index) {
    auto& c = t.make(name).addComponent<AudioChannel>();
    c.clip = &AudioClip::get(clip);
    c.index = index;
    return c;
  }
};

}  // namespace

TEST_F(AudioFixture, HeadlessWorldsAreSilentByDefault) {
  EXPECT_EQ(&AudioSystem::of(t.world), &audio) << "one system per world";
  EXPECT_EQ(audio.backend().name(), "silent");
}

// Playing a sounding channel again restarts it: one sound, from the top, and both requests seen.
TEST_F(AudioFixture, PlayAgainRestartsTheChannel) {
  AudioChannel& hit = channel("Hit", "hit", 0);
  hit.play();
  t.frames(6);  // 0.1 s into a 0.32 s clip
  ASSERT_TRUE(hit.isPlaying());
  EXPECT_NEAR(silent.position(hit.voice()), 0.1, 1e-4);

  hit.play();
  EXPECT_TRUE(hit.isPlaying());
  EXPECT_EQ(silent.playingCount(), 1);
  EXPECT_EQ(silent.position(hit.voice()), 0.0);
  ASSERT_EQ(silent.requests().size(), 2u);
  EXPECT_EQ(silent.requests()[0].voice, silent.requests()[1].voice);

  // Another clip on the same channel replaces the first.
  hit.playClip(&AudioClip::get("coin"));
  EXPECT_EQ(silent.playingCount(), 1);
  EXPECT_EQ(silent.clipOf(hit.voice()), &AudioClip::get("coin"));
}

TEST_F(AudioFixture, PitchAndVolumeReachTheBackendAndTheTrace) {
  TraceCapture trace;
  AudioChannel& hit = channel("Hit", "hit", 0);
  AudioChannel& step = channel("Step", "step", 1);
  AudioChannel& loose = t.make("Loose").addComponent<AudioChannel>();
  loose.clip = &AudioClip::get("click");
  t.frames(12);

  struct Case {
    AudioChannel* channel;
    float pitch, volume;
    const char* line;
  };
  const Case cases[] = {
      {&hit, 1.07f, 1.0f, R"({"frame":12,"kind":"sound","name":"hit","channel":0,"pitch":1.07,"volume":1})"},
      {&step, 0.93f, 0.5f, R"({"frame":12,"kind":"sound","name":"step","channel":1,"pitch":0.93,"volume":0.5})"},
      {&loose, 1.0f, 0.25f, R"({"frame":12,"kind":"sound","name":"click","channel":-1,"pitch":1,"volume":0.25})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    c.channel->pitch = c.pitch;
    c.channel->volume = c.volume;
    c.channel->play();
    EXPECT_THAT(trace.take(), ElementsAre(c.line));
    const auto& r = silent.requests().back();
    EXPECT_EQ(r.clip, c.channel->clip);
    EXPECT_EQ(r.channel, c.channel->index);
    EXPECT_EQ(r.pitch, c.pitch);
    EXPECT_EQ(r.volume, c.volume);
  }
  EXPECT_EQ(silent.playingCount(), 3) << "channels play side by side";
}

// The play head runs on real time scaled by pitch: a paused game does not hold sounds, and a
// higher pitch ends a clip sooner.
TEST_F(AudioFixture, SoundsEndOnRealTimeAndPitch) {
  AudioChannel& hit = channel("Hit", "hit", 0);  // 0.32 s
  AudioChannel& fast = channel("Fast", "hit", 1);
  AudioChannel& looped = channel("Loop", "step", 2);
  fast.pitch = 2;
  looped.loop = true;
  t.world.clock().setTimeScale(0);
  hit.play();
  fast.play();
  looped.play();

  t.frames(12);  // 0.2 s real
  EXPECT_TRUE(hit.isPlaying());
  EXPECT_FALSE(fast.isPlaying()) << "0.32 s at pitch 2 is over after 0.16 s";
  t.frames(12);
  EXPECT_FALSE(hit.isPlaying());
  EXPECT_TRUE(looped.isPlaying());
  looped.stop();
  EXPECT_FALSE(looped.isPlaying());
}

// The game's pause holds what was sounding where it was, and only that: a sound started while
// paused (a click on a settings screen) plays and ends on its own. Mute and pause are traced on
// change only, and a new backend starts in the state the system is in.
TEST_F(AudioFixture, PauseHoldsSoundingVoicesAndMuteOutlivesABackendSwitch) {
  TraceCapture trace;
  AudioChannel& hit = channel("Hit", "hit", 0);  // 0.32 s
  hit.play();
  t.frames(6);
  trace.take();

  audio.setPaused(true);
  audio.setPaused(true);
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":6,"kind":"audio","muted":false,"paused":true})"));
  AudioChannel& click = channel("Click", "click", 2);
  click.play();
  t.frames(60);
  EXPECT_TRUE(hit.isPlaying()) << "held for a second of real time";
  EXPECT_TRUE(silent.isHeld(hit.voice()));
  EXPECT_NEAR(silent.position(hit.voice()), 0.1, 1e-4);
  EXPECT_FALSE(click.isPlaying()) << "started during the pause, it ran its course";

  audio.setPaused(false);
  EXPECT_FALSE(silent.isHeld(hit.voice()));
  t.frames(6);
  EXPECT_NEAR(silent.position(hit.voice()), 0.2, 1e-4) << "resumed where it stood";

  audio.setMuted(true);
  EXPECT_TRUE(silent.muted());
  audio.useSilent();
  EXPECT_TRUE(audio.silent()->muted()) << "a new backend is muted too";
  EXPECT_TRUE(audio.muted());
  audio.setMuted(false);
  EXPECT_FALSE(audio.silent()->muted());
  trace.take();
}

TEST_F(AudioFixture, InactiveOrEmptyChannelsPlayNothing) {
  TraceCapture trace;
  AudioChannel& hit = channel("Hit", "hit", 0);
  hit.loop = true;
  hit.play();
  trace.take();

  hit.object().setActive(false);
  EXPECT_FALSE(hit.isPlaying()) << "switching the object off silences it";
  hit.play();
  EXPECT_FALSE(hit.isPlaying());
  hit.object().setActive(true);
  EXPECT_FALSE(hit.isPlaying()) << "and it does not resume by itself";

  hit.clip = nullptr;
  hit.play();
  EXPECT_TRUE(trace.take().empty());
  EXPECT_EQ(silent.requestCount(), 1u);
}

// Voices are the backend's per-channel resources: a destroyed channel gives its voice back, and a
// backend switch keeps channels working through the new backend.
TEST_F(AudioFixture, VoicesAreReusedAndSurviveABackendSwitch) {
  AudioChannel& first = channel("First", "hit", 0);
  first.play();
  const VoiceId voice = first.voice();
  destroyNow(first.object());
  EXPECT_EQ(silent.playingCount(), 0);

  AudioChannel& second = channel("Second", "hit", 0);
  second.play();
  EXPECT_EQ(second.voice(), voice);

  audio.useSilent();
  EXPECT_FALSE(second.isPlaying()) << "the old backend's sounds stop with it";
  second.play();
  EXPECT_TRUE(second.isPlaying());
  EXPECT_EQ(audio.silent()->requests().size(), 1u);
}

// The registered type reads its configured fields and its operations run by name.
TEST_F(AudioFixture, RegisteredFieldsAndOperations) {
  TypeRegistry registry;
  registerAudioTypes(registry);
  const TypeInfo* type = registry.find("AudioChannel");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->kind, TypeKind::Component);

  auto& c = t.make("Configured").addComponent<AudioChannel>();
  const Json config = {{"clip", "step"}, {"pitch", 1.5}, {"volume", 0.5}, {"loop", true}, {"index", 3}};
  LoadContext ctx("content/scenes/test.json");
  for (auto& [key, value] : config.items()) {
    const FieldInfo* f = type->field(key);
    ASSERT_NE(f, nullptr) << key;
    f->read(&c, value, ctx);
  }
  EXPECT_EQ(c.clip, &AudioClip::get("step"));
  EXPECT_EQ(c.pitch, 1.5f);
  EXPECT_EQ(c.volume, 0.5f);
  EXPECT_TRUE(c.loop);
  EXPECT_EQ(c.index, 3);

  const CallTarget target{&c.object(), &c, nullptr};
  type->op("Play")->call(target, nullptr);
  EXPECT_TRUE(c.isPlaying());
  const std::any quieter = 0.25f;
  type->op("SetVolume")->call(target, &quieter);
  EXPECT_EQ(c.volume, 0.25f);
  type->op("Stop")->call(target, nullptr);
  EXPECT_FALSE(c.isPlaying());
  const std::any coin = &AudioClip::get("coin");
  type->op("PlayClip")->call(target, &coin);
  EXPECT_EQ(silent.requests().back().clip, &AudioClip::get("coin"));
}
