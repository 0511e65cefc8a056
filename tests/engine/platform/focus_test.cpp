#include "engine/platform/focus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Listeners hear changes only, each once, and may leave while they are told.
TEST(FocusTest, ChangesAreToldOnceAndTraced) {
  testing::TraceCapture trace;
  ASSERT_TRUE(focus::hasFocus()) << "a program starts looked at";
  std::vector<bool> first, second;
  focus::ListenerId secondId = 0;
  const focus::ListenerId firstId = focus::listen([&](bool f) {
    first.push_back(f);
    focus::unlisten(secondId);  // the second still hears this change, not the next
  });
  secondId = focus::listen([&](bool f) { second.push_back(f); });

  trace::setFrame(4);
  focus::report(false);
  focus::report(false);
  EXPECT_FALSE(focus::hasFocus());
  focus::report(true);
  focus::unlisten(firstId);
  focus::report(false);
  focus::report(true);

  EXPECT_THAT(first, ElementsAre(false, true));
  EXPECT_THAT(second, ElementsAre(false));
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":4,"kind":"focus","focused":false})", R"({"frame":4,"kind":"focus","focused":true})",
                                        R"({"frame":4,"kind":"focus","focused":false})", R"({"frame":4,"kind":"focus","focused":true})"));
}

}  // namespace
}  // namespace engine
