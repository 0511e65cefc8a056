/*
 * Checks where a log call ends up: in the sink that LogCapture installs, with its level beside the
 * text; on stderr when there is no sink; and, for warnings and errors, in the trace as well,
 * stamped with the current frame.
 */
#include "engine/platform/log.h"

#include <gtest/gtest.h>

#include "capture.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::TraceCapture;

TEST(Log, SinkReceivesEveryLevel) {
  LogCapture log;
  log::info("starting");
  log::warning("low memory");
  log::error("no such scene");
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[0].level, log::Level::Info);
  EXPECT_EQ(log.entries[0].text, "starting");
  EXPECT_EQ(log.entries[1].level, log::Level::Warning);
  EXPECT_EQ(log.entries[2].level, log::Level::Error);
  EXPECT_EQ(log.entries[2].text, "no such scene");
}

// Relies on no LogCapture being alive here: the destructor of each sets an empty sink again.
TEST(Log, WithoutSinkWritesPrefixedLinesToStderr) {
  ::testing::internal::CaptureStderr();
  log::info("plain");
  log::warning("careful");
  log::error("broken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain\nwarning: careful\nerror: broken\n");
}

TEST(Log, WarningsAndErrorsAreTracedInfoIsNot) {
  LogCapture log;
  TraceCapture trace;
  trace::setFrame(7);
  log::info("not traced");
  // The quotes must reach the trace escaped, or the line would not be valid JSON.
  log::warning("odd \"thing\"");
  log::error("bad");
  EXPECT_EQ(trace.take(), (std::vector<std::string>{
                              R"({"frame":7,"kind":"log","level":"warning","text":"odd \"thing\""})",
                              R"({"frame":7,"kind":"log","level":"error","text":"bad"})",
                          }));
  // Tracing takes nothing from the sink: it still gets all three.
  EXPECT_EQ(log.entries.size(), 3u);
}

}  // namespace
}  // namespace engine
