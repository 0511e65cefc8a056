/*
 * Compares the JSON text of trace lines with exact strings, through a memory capture and through a
 * real file. A line is built by chained add calls and written when the Line object is destroyed,
 * or earlier by emit. The sink and the frame number are shared by the whole process, so each test
 * has to leave tracing off and the frame at 0 for the next. A replaced operator new counts
 * allocations for the test that traces while off.
 */
#include "engine/platform/trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "capture.h"

// Counts heap allocations, so a test can show that a Line built while tracing is off makes none.
namespace {
// Atomic because any thread may allocate. Its constant initialiser makes it usable before other
// globals' constructors allocate.
std::atomic<long> gAllocations{0};
}
// Replaces the global operator for the whole test binary, so allocations inside libraries linked
// into it can count too. Relaxed order is enough, as only the total matters.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure, so a request for zero bytes asks
  // for one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined next to a new-expression, GCC would take the free() for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// Both forms of delete must use free, since the memory came from malloc.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace engine {
namespace {

using testing::TraceCapture;

struct FormatCase {
  const char* name;
  void (*write)();
  const char* expected;
};

// Each lambda makes a temporary Line that dies at the semicolon, and that is what writes it. The
// expected texts all carry frame 12, which the test sets before the loop.
const FormatCase kFormatCases[] = {
    {"var", [] { trace::Line("var").add("name", "PlayerStrength").add("value", 15.0f).add("change", 5.0f); },
     R"({"frame":12,"kind":"var","name":"PlayerStrength","value":15,"change":5})"},
    {"sound", [] { trace::Line("sound").add("name", "hit").add("channel", 0).add("pitch", 1.07f).add("volume", 1.0f); },
     R"({"frame":12,"kind":"sound","name":"hit","channel":0,"pitch":1.07,"volume":1})"},
    {"escaped text", [] { trace::Line("prefs").add("op", "set").add("key", "SaveData").add("value", R"({"Level":2,"Coin":3})"); },
     R"({"frame":12,"kind":"prefs","op":"set","key":"SaveData","value":"{\"Level\":2,\"Coin\":3}"})"},
    {"control characters and UTF-8", [] { trace::Line("text").add("text", std::string_view("a\nb\t\x01 \xC3\xA9")); },
     "{\"frame\":12,\"kind\":\"text\",\"text\":\"a\\nb\\t\\u0001 \xC3\xA9\"}"},
    {"invalid UTF-8 becomes U+FFFD", [] { trace::Line("text").add("text", std::string_view("x\xFFy")); },
     "{\"frame\":12,\"kind\":\"text\",\"text\":\"x\xEF\xBF\xBDy\"}"},
    {"vector", [] { trace::Line("move").add("position", glm::vec3(0.5f, -2.0f, 1e-7f)); },
     R"({"frame":12,"kind":"move","position":[0.5,-2,1e-07]})"},
    {"integers and bools",
     [] {
       trace::Line("n")
           .add("int", -3)
           .add("size", std::size_t{4000000000u})
           .add("min", std::numeric_limits<int64_t>::min())
           .add("on", true)
           .add("off", false);
     },
     R"({"frame":12,"kind":"n","int":-3,"size":4000000000,"min":-9223372036854775808,"on":true,"off":false})"},
    {"doubles print their own shortest form", [] { trace::Line("d").add("a", 15.0).add("b", 0.1).add("c", 1.07); },
     R"({"frame":12,"kind":"d","a":15,"b":0.1,"c":1.07})"},
    {"floats that JSON cannot hold are null",
     [] {
       // A bad component turns null in its own place, so the vector keeps three elements:
       // [0,null,0].
       trace::Line("bad")
           .add("nan", std::nanf(""))
           .add("inf", std::numeric_limits<float>::infinity())
           .add("v", glm::vec3(0, -std::numeric_limits<float>::infinity(), 0));
     },
     R"({"frame":12,"kind":"bad","nan":null,"inf":null,"v":[0,null,0]})"},
    {"a kind alone", [] { trace::Line("tick"); }, R"({"frame":12,"kind":"tick"})"},
};

TEST(Trace, LinesHaveTheDocumentedFormat) {
  TraceCapture capture;
  trace::setFrame(12);
  for (const FormatCase& c : kFormatCases) {
    c.write();
    // Taken after each case, so the count of one also shows that no line is left over from the
    // case before.
    const std::vector<std::string> lines = capture.take();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], c.expected) << c.name;
    EXPECT_TRUE(nlohmann::json::accept(lines[0])) << c.name;
  }
}

TEST(Trace, EmitWritesOnceAndEarly) {
  TraceCapture capture;
  {
    // A named Line outlives emit until the brace closes. Neither the later add nor the destructor
    // may write a second line.
    trace::Line line("scene");
    line.add("op", "load").emit();
    EXPECT_EQ(capture.take(), std::vector<std::string>{R"({"frame":0,"kind":"scene","op":"load"})"});
    line.add("late", 1);
  }
  EXPECT_TRUE(capture.take().empty());
}

TEST(Trace, OffWritesNothingAndAllocatesNothing) {
  // The allocation count means something only while no sink is open.
  ASSERT_FALSE(trace::enabled());
  // Built before the count is read, since 200 characters need heap memory of their own. The
  // string_view below then passes them without a copy.
  const std::string longText(200, 'x');
  const long before = gAllocations.load();
  trace::Line("var").add("name", std::string_view(longText)).add("value", 15.0f).add("n", 3).add("p", glm::vec3(1, 2, 3));
  EXPECT_EQ(gAllocations.load(), before);

  trace::captureToMemory();
  trace::close();
  trace::Line("var").add("name", "after close");
  EXPECT_TRUE(trace::takeCaptured().empty());
}

TEST(Trace, FileGetsOneLinePerEvent) {
  // The process id keeps test runs going on side by side from sharing one file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("bd-trace-" + std::to_string(::getpid()) + ".jsonl");
  trace::openFile(path.string());
  EXPECT_TRUE(trace::enabled());
  trace::setFrame(3);
  trace::Line("haptic").add("pulse", "light");
  trace::setFrame(4);
  trace::Line("scene").add("op", "loaded").add("index", 1);
  // Each line is on disk as soon as it is written, before close.
  {
    // A second handle sees only what has left the writer's buffer, so this fails if lines wait for
    // close.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "{\"frame\":3,\"kind\":\"haptic\",\"pulse\":\"light\"}\n"
              "{\"frame\":4,\"kind\":\"scene\",\"op\":\"loaded\",\"index\":1}\n");
  }
  trace::close();
  // The frame number outlasts the close, and the emit test expects frame 0.
  trace::setFrame(0);
  EXPECT_FALSE(trace::enabled());
  std::filesystem::remove(path);
}

TEST(Trace, OpenFileFailureNamesThePath) {
  const std::string path = "/nonexistent-dir-for-bd-tests/trace.jsonl";
  try {
    trace::openFile(path);
    // FAIL returns from the test at once, so the check after the catch runs only when openFile
    // threw.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // A failed open must not leave tracing switched on.
  EXPECT_FALSE(trace::enabled());
}

}  // namespace
}  // namespace engine
