#include "engine/platform/haptics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using testing::TraceCapture;

struct HapticsTest : ::testing::Test {
  void SetUp() override { haptics::takeRecorded(); }
  void TearDown() override {
    haptics::setRumble({});
    haptics::setSuppressed(false);
  }
};

TEST_F(HapticsTest, PulsesAreTracedRecordedAndForwarded) {
  TraceCapture trace;
  std::vector<HapticPulse> felt;
  haptics::setRumble([&](HapticPulse p) { felt.push_back(p); });
  trace::setFrame(7);
  haptics::pulse(HapticPulse::Light);
  haptics::pulse(HapticPulse::Medium);
  haptics::pulse(HapticPulse::Success);

  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":7,"kind":"haptic","pulse":"light"})", R"({"frame":7,"kind":"haptic","pulse":"medium"})",
                                        R"({"frame":7,"kind":"haptic","pulse":"success"})"));
  const auto all = {HapticPulse::Light, HapticPulse::Medium, HapticPulse::Success};
  EXPECT_THAT(felt, ::testing::ElementsAreArray(all));
  EXPECT_THAT(haptics::takeRecorded(), ::testing::ElementsAreArray(all));
  EXPECT_TRUE(haptics::takeRecorded().empty()) << "taking forgets";

  // Without a rumble a pulse is still traced and recorded.
  haptics::setRumble({});
  haptics::pulse(HapticPulse::Medium);
  EXPECT_EQ(felt.size(), 3u);
  EXPECT_EQ(trace.take().size(), 1u);
  EXPECT_THAT(haptics::takeRecorded(), ElementsAre(HapticPulse::Medium));
}

// The vibration setting off: the game still asks (the trace says so), nothing is felt or recorded,
// and switching it back on is felt from the next pulse.
TEST_F(HapticsTest, SuppressedPulsesAreTracedButNeitherFeltNorRecorded) {
  TraceCapture trace;
  int felt = 0;
  haptics::setRumble([&](HapticPulse) { ++felt; });
  trace::setFrame(3);
  haptics::setSuppressed(true);
  EXPECT_TRUE(haptics::suppressed());
  haptics::pulse(HapticPulse::Medium);
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":3,"kind":"haptic","pulse":"medium","suppressed":true})"));
  EXPECT_EQ(felt, 0);
  EXPECT_TRUE(haptics::takeRecorded().empty());

  haptics::setSuppressed(false);
  haptics::pulse(HapticPulse::Light);
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":3,"kind":"haptic","pulse":"light"})"));
  EXPECT_EQ(felt, 1);
  EXPECT_THAT(haptics::takeRecorded(), ElementsAre(HapticPulse::Light));
}

// A rumble may send a pulse of its own (a success that ends with a tap); it must not deadlock.
TEST_F(HapticsTest, RumbleMayPulseAgain) {
  int calls = 0;
  haptics::setRumble([&](HapticPulse p) {
    ++calls;
    if (p == HapticPulse::Success) haptics::pulse(HapticPulse::Light);
  });
  haptics::pulse(HapticPulse::Success);
  EXPECT_EQ(calls, 2);
  EXPECT_THAT(haptics::takeRecorded(), ElementsAre(HapticPulse::Success, HapticPulse::Light));
}

TEST_F(HapticsTest, RecordKeepsTheLatestPulsesOnly) {
  for (size_t i = 0; i < haptics::kKept * 3; ++i) haptics::pulse(i % 2 ? HapticPulse::Medium : HapticPulse::Light);
  haptics::pulse(HapticPulse::Success);
  const auto recorded = haptics::takeRecorded();
  EXPECT_LE(recorded.size(), haptics::kKept);
  EXPECT_GE(recorded.size(), haptics::kKept / 2);
  EXPECT_EQ(recorded.back(), HapticPulse::Success);
  EXPECT_EQ(recorded[recorded.size() - 2], HapticPulse::Medium);
}

}  // namespace
}  // namespace engine
