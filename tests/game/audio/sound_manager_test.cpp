/*
 * Drives the static SoundManager::Play calls and checks what reaches the audio backend. A test
 * builds a manager with its channels from JSON in the fixture's world, calls Play, then reads the
 * requests the silent backend recorded. Play takes no manager but goes through the one current
 * instance, so the order in which managers are created and destroyed decides what is heard. Taking
 * the requests also empties the list, which lets a test count the calls made since the last take.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/platform/random.h"
#include "engine/platform/trace.h"
#include "game/audio/register.h"
#include "game/audio/sound_manager.h"
#include "game/audio/sound_play_channel.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using game::SoundManager;
using ::testing::ElementsAre;

namespace {

// Runs before each test against one process-wide registry, so registering the same types again has
// to do no harm.
void registerTypes() {
  auto& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  registerAudioTypes(r);
  game::registerAudioGameTypes(r);
}

// A manager with `channels` channels under it and the named sounds of `clips` (JSON list).
std::string managerJson(int channels, const std::string& clips) {
  // The two lists are built side by side: entry i of _channels points at child Ci, so a channel
  // number in a test is also the number in the child's name. With no channels both stay empty and
  // the arrays remain valid JSON.
  std::string children, refs;
  for (int i = 0; i < channels; ++i) {
    const std::string name = "C" + std::to_string(i);
    children += std::string(i ? "," : "") + R"({"name": ")" + name + R"(", "components": [{"type": "AudioChannel"}]})";
    refs += std::string(i ? "," : "") + R"({"component": "Sound/)" + name + R"(:AudioChannel"})";
  }
  return R"({"name": "Sound", "components": [{"type": "SoundManager", "_channels": [)" + refs + R"(], "_clips": )" + clips +
         R"(}], "children": [)" + children + "]}";
}

const char* const kClips = R"([{"Name": "hit", "Clip": "hit"}, {"Name": "step", "Clip": {"clip": "step"}}])";

struct SoundFixture : ::testing::Test {
  // Clips come from the real content folder; loaded once, they stay for the whole process.
  const AudioClip& hit = AudioClip::get("hit");
  const AudioClip& step = AudioClip::get("step");
  const AudioClip& coin = AudioClip::get("coin");
  TestWorld t;
  // Declared after t because it is fetched from the world t owns.
  SilentBackend& silent = *AudioSystem::of(t.world).silent();

  // Runs after the members are built and before the test body, so the types are known by the time
  // a template names them.
  void SetUp() override { registerTypes(); }

  SceneObject& spawn(const std::string& json) { return Template("fixture", Json::parse(json)).instantiate(nullptr); }
  SoundManager& manager(int channels, const std::string& clips = kClips) {
    return *spawn(managerJson(channels, clips)).getComponent<SoundManager>();
  }
  AudioChannel& channel(SceneObject& root, int i) {
    return *root.transform().find(("C" + std::to_string(i)).c_str())->object().getComponent<AudioChannel>();
  }
};

struct Heard {
  int channel;
  const AudioClip* clip;
  float pitch;
  float volume;
};

}  // namespace

// Every form lands on the right channel with the right clip, pitch and volume; channel numbers out
// of range fall back to the nearest end instead of indexing past the list.
TEST_F(SoundFixture, RequestsLandOnTheirChannels) {
  manager(3);
  struct Case {
    const char* what;
    std::function<void()> ask;
    Heard heard;
  };
  // With channels 0 to 2, number 7 becomes 2 and -1 becomes 0. The coin clip is not among the
  // manager's named sounds, so its row also shows that the by-clip form needs no entry.
  const Case cases[] = {
      {"short form", [] { SoundManager::Play("hit"); }, {0, &hit, 1, 1}},
      {"channel given", [] { SoundManager::Play("step", 1); }, {1, &step, 1, 1}},
      {"past the last channel", [] { SoundManager::Play("hit", 7); }, {2, &hit, 1, 1}},
      {"negative channel", [] { SoundManager::Play("hit", -1); }, {0, &hit, 1, 1}},
      {"centre ignored unless randomized", [] { SoundManager::Play("step", 1, false, 1.5f, 0.2f, 0.5f); }, {1, &step, 1, 0.5f}},
      {"by clip", [this] { SoundManager::Play(&coin, 5, false, 1, 0.2f, 0.25f); }, {2, &coin, 1, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    silent.takeRequests();
    c.ask();
    const auto requests = silent.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].channel, c.heard.channel);
    EXPECT_EQ(requests[0].clip, c.heard.clip);
    EXPECT_EQ(requests[0].pitch, c.heard.pitch);
    EXPECT_EQ(requests[0].volume, c.heard.volume);
  }
}

TEST_F(SoundFixture, TraceNamesTheSoundAndItsChannelNumber) {
  manager(2);
  // Three frames pass before the capture starts, which is where the 3 in the expected line comes
  // from.
  t.frames(3);
  trace::captureToMemory();
  SoundManager::Play("step", 1, false, 1, 0.1f, 0.5f);
  const auto lines = trace::takeCaptured();
  trace::close();
  EXPECT_THAT(lines, ElementsAre(R"({"frame":3,"kind":"sound","name":"step","channel":1,"pitch":1,"volume":0.5})"));
}

TEST_F(SoundFixture, RandomizedPitchStaysWithinTheSpread) {
  manager(2);
  random::seed(7);
  float low = 10, high = 0;
  for (int i = 0; i < 400; ++i) {
    SoundManager::Play("step", 1, true, 1, 0.1f, 0.5f);
    const float p = silent.requests().back().pitch;
    ASSERT_GE(p, 0.9f);
    ASSERT_LE(p, 1.1f);
    low = std::min(low, p);
    high = std::max(high, p);
  }
  // Centre 1 and spread 0.1 allow a range 0.2 wide; each bound cuts off its outer tenth, so draws
  // that bunch in the middle fail.
  EXPECT_LT(low, 0.92f) << "the draws cover the spread";
  EXPECT_GT(high, 1.08f);
}

// A channel plays one clip at a time: a second request, or a second entry of the same name,
// replaces the first, and the last one is what is heard.
TEST_F(SoundFixture, LaterRequestsOnAChannelReplaceEarlierOnes) {
  SceneObject& root = spawn(managerJson(2, R"([{"Name": "hit", "Clip": "hit"}, {"Name": "hit", "Clip": "coin"},
                                               {"Name": "step", "Clip": "step"}])"));
  AudioChannel& first = channel(root, 0);

  SoundManager::Play("hit");
  auto requests = silent.takeRequests();
  ASSERT_EQ(requests.size(), 2u) << "every entry of the name is started";
  EXPECT_EQ(requests[0].clip, &hit);
  EXPECT_EQ(requests[1].clip, &coin);
  EXPECT_EQ(silent.clipOf(first.voice()), &coin);

  SoundManager::Play("step", 0);
  // One voice, not two: step took the place of coin instead of sounding beside it.
  EXPECT_EQ(silent.playingCount(), 1);
  EXPECT_EQ(silent.clipOf(first.voice()), &step);
}

TEST_F(SoundFixture, NothingPlaysWithoutAMatchChannelsOrAManager) {
  SoundManager::Play("hit");
  SoundManager::Play(&hit, 0, true, 1, 0.2f, 1);
  EXPECT_EQ(silent.requestCount(), 0u) << "no manager alive, as during a reload";

  SceneObject& bare = spawn(managerJson(0, kClips));
  SoundManager::Play("hit");
  SoundManager::Play(&hit, 0, false, 1, 0.2f, 1);
  // An empty list has no nearest end to fall back to, so a negative number has to be dropped as
  // well.
  SoundManager::Play(&hit, -3, false, 1, 0.2f, 1);
  EXPECT_EQ(silent.requestCount(), 0u) << "no channels";
  // Needed before the next manager is made: while this one lives, the newcomer would switch itself
  // off and the name checks below would pass merely for want of channels.
  destroyNow(bare);

  manager(2);
  SoundManager::Play("Hit");
  SoundManager::Play("missing", 1);
  EXPECT_EQ(silent.requestCount(), 0u) << "names match exactly, case included";
}

TEST_F(SoundFixture, OnlyTheFirstManagerServesUntilItIsGone) {
  SceneObject& firstRoot = spawn(managerJson(1, kClips));
  SoundManager& first = *firstRoot.getComponent<SoundManager>();
  SceneObject& secondRoot = spawn(managerJson(1, kClips));
  SoundManager& second = *secondRoot.getComponent<SoundManager>();

  EXPECT_EQ(SoundManager::Instance(), &first);
  EXPECT_FALSE(second.isActiveAndEnabled()) << "the newcomer takes itself out";
  EXPECT_TRUE(secondRoot.activeSelf()) << "its object stays";
  SoundManager::Play("hit");
  EXPECT_EQ(silent.clipOf(channel(firstRoot, 0).voice()), &hit);
  EXPECT_EQ(channel(secondRoot, 0).voice(), 0u) << "nothing plays through the second";

  destroyNow(firstRoot);
  // The second manager still exists but is not promoted when the first one goes.
  EXPECT_EQ(SoundManager::Instance(), nullptr);
  SoundManager& third = manager(1);
  EXPECT_EQ(SoundManager::Instance(), &third) << "the next one created after the first is gone registers";
}

// A prepared request read from its asset file plays through the by-clip form, also when called
// by name as a wired event would.
TEST_F(SoundFixture, PreparedRequestsPlayWithTheirFields) {
  manager(2);
  TempContent files;
  files.write("assets/PunchSound.json", R"({"type": "SoundPlayChannelSO", "Sound": "hit", "SoundChannel": 4, "Volume": 0.75})");
  files.write("assets/Plain.json", R"({"type": "SoundPlayChannelSO"})");

  // This asset gives nothing but its type, so the checks read the default of each field.
  auto& plain = Assets::global().get<game::SoundPlayChannelSO>("Plain");
  EXPECT_EQ(plain.Sound, nullptr);
  EXPECT_EQ(plain.SoundChannel, 0);
  EXPECT_FALSE(plain.Randomize);
  EXPECT_EQ(plain.PitchMid, 1.0f);
  EXPECT_EQ(plain.RandomRange, 0.2f);
  EXPECT_EQ(plain.Volume, 1.0f);

  auto& punch = Assets::global().get<game::SoundPlayChannelSO>("PunchSound");
  const Operation* play = TypeRegistry::global().find("SoundPlayChannelSO")->op("Play");
  ASSERT_NE(play, nullptr);
  // The target is the asset in the third place; there is no scene object or component to fill the
  // first two.
  play->call(CallTarget{nullptr, nullptr, &punch}, nullptr);
  const auto requests = silent.takeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].clip, &hit);
  // SoundChannel 4 with two channels ends at the last one, 1.
  EXPECT_EQ(requests[0].channel, 1);
  EXPECT_EQ(requests[0].volume, 0.75f);
}
