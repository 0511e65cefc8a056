/*
 * Runs the built program as a child process with a given command line and judges it from outside,
 * by exit status, captured output and the files it leaves. Tests that need files make a Scratch
 * directory and put the inputs there; runProgram then gets either full paths into it or the
 * directory itself as second argument, which lets relative names and the content folder resolve
 * there. Trace, dump and preference files are read back afterwards and compared. Most checks carry
 * the failing case or the program's output as their message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/program.h"

using namespace engine::testing;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(Program, HeadlessRunWritesTraceAndFlushesPreferences) {
  Scratch s;
  const auto r = runProgram("--headless --frames 120 --prefs '" + (s.dir / "x.json").string() + "' --trace '" +
                            (s.dir / "t.jsonl").string() + "' --dump '30:" + (s.dir / "d.json").string() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto trace = readTrace(s.dir / "t.jsonl");
  // front() and back() below are undefined on an empty vector, so an empty trace has to end the
  // test here.
  ASSERT_FALSE(trace.empty());
  // Keys keep the documented order, so the raw line is compared.
  EXPECT_EQ(readLines(s.dir / "t.jsonl").front(), R"({"frame":0,"kind":"scene","op":"loaded","index":0})");
  // The flush has to be the very last trace line: a preference write after it would not be covered
  // by the check.
  EXPECT_EQ(trace.back()["kind"], "prefs");
  EXPECT_EQ(trace.back()["op"], "flush");
  const auto dump = nlohmann::json::parse(readFile(s.dir / "d.json"));
  // The number before the colon in --dump picks the frame, so 30 must come back in the dump
  // itself.
  EXPECT_EQ(dump["frame"], 30);
  EXPECT_EQ(dump["scenes"][0]["index"], 0);
}

TEST(Program, BadCommandLinesGetUsageAndNonZeroStatus) {
  // Each entry is a whole argument string with one kind of mistake: an unknown option, a missing
  // or malformed value, a value out of range such as a range running backwards (5-2), or two
  // options that exclude each other.
  const char* cases[] = {"--bogus",
                         "--frames",
                         "--frames ten",
                         "--fps 0",
                         "--dump 5",
                         "--size 10by10",
                         "--loop sideways",
                         "--seconds -1",
                         "--scene ../../etc",
                         "--levels 0",
                         "--autoplay --input in.jsonl",
                         "--check-levels 7",
                         "--check-levels 5-2",
                         "--check-levels 3-",
                         "--check-levels 1-3 --autoplay",
                         "--check-levels 1-3 --frames 9"};
  for (const char* args : cases) {
    const auto r = runProgram(std::string("--headless ") + args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_THAT(r.output, HasSubstr("usage: brawn-dash")) << args;
  }
  const auto help = runProgram("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* opt : {"--loop", "--scene", "--headless", "--frames", "--seconds", "--levels", "--seed", "--prefs", "--input",
                          "--autoplay", "--trace", "--dump", "--screenshot", "--check-levels"})
    EXPECT_THAT(help.output, HasSubstr(opt));
  EXPECT_THAT(help.output, HasSubstr("NextLevel")) << "--levels says what a finished level is";
}

TEST(Program, BadContentNamesFileAndPathAndStops) {
  struct Case {
    const char* what;
    std::string boot;
    // Shape is file, then the path inside the JSON, then the message. A file that cannot be parsed
    // or found has no inner path and reports "/"; a missing template is reported under its own
    // file, not the scene that asked for it.
    const char* expected;
  };
  const Case cases[] = {
      {"syntax error", R"({"objects": [{"name": "A"})", "content/scenes/boot.json: /: JSON syntax error"},
      {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Teleporter"}]}]})",
       "content/scenes/boot.json: /objects/0/components/0/type: unknown component type \"Teleporter\""},
      {"unknown key", R"({"objects": [{"name": "A", "colour": 3}]})", "content/scenes/boot.json: /objects/0/colour: unknown key"},
      {"wrong type", R"({"objects": [{"name": "A", "layer": "high"}]})",
       "content/scenes/boot.json: /objects/0/layer: expected a whole number, got a string"},
      {"missing template", R"({"objects": [{"template": "ghost"}]})", "content/templates/ghost.json: /: no such file"},
      {"unknown scene key", R"({"objects": [{"name": "A", "children": []}], "extra": 1})", "content/scenes/boot.json: /extra: unknown key"},
  };
  for (const Case& c : cases) {
    // A new directory for every case, otherwise a trace left by the previous one could satisfy the
    // log check.
    Scratch s;
    s.write("content/scenes/build.json", R"({"scenes": ["boot"]})");
    s.write("content/scenes/boot.json", c.boot);
    const auto r = runProgram("--headless --frames 5 --prefs p.json --trace t.jsonl", s.dir);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_THAT(r.output, HasSubstr(c.expected)) << c.what;
    bool logged = false;
    for (auto& line : readTrace(s.dir / "t.jsonl"))
      if (line["kind"] == "log" && line["level"] == "error") logged = true;
    EXPECT_TRUE(logged) << c.what << ": the error is in the trace too";
    EXPECT_FALSE(fs::exists(s.dir / "p.json")) << c.what << ": nothing was played, so nothing was saved";
  }
}

TEST(Program, DamagedPreferencesAreKeptAsideAndPlayStartsEmpty) {
  // Three kinds of damage: JSON cut off inside a string, text that is no JSON, and valid JSON
  // whose top level is an array instead of an object.
  for (const char* damaged : {"{\"SaveData\": \"{\\\"Lev", "not json at all", "[1, 2, 3]"}) {
    Scratch s;
    s.write("p.json", damaged);
    const auto r = runProgram("--headless --frames 3 --prefs '" + (s.dir / "p.json").string() + "'");
    EXPECT_EQ(r.status, 0) << damaged << ": " << r.output;
    int aside = 0;
    // rfind with position 0 is a prefix test, so whatever follows "corrupt" in the name is free,
    // and a new p.json beside it is not counted.
    for (auto& e : fs::directory_iterator(s.dir))
      if (e.path().filename().string().rfind("p.json.corrupt", 0) == 0) {
        ++aside;
        EXPECT_EQ(readFile(e.path()), damaged);
      }
    EXPECT_EQ(aside, 1) << damaged;
  }
}

TEST(Program, ScriptedInputIsCheckedBeforeAnythingPlays) {
  Scratch s;
  s.write("in.jsonl", "{\"t\":0.1,\"phase\":\"began\",\"x\":10,\"y\":10}\n{\"t\":0.2,\"phase\":\"press\"}\n");
  const auto bad = runProgram("--headless --frames 5 --prefs p.json --input in.jsonl", s.dir);
  EXPECT_NE(bad.status, 0);
  EXPECT_THAT(bad.output, HasSubstr("in.jsonl:2"));
  s.write("in.jsonl", "{\"t\":0.1,\"phase\":\"began\",\"x\":10,\"y\":10}\n{\"t\":0.2,\"phase\":\"ended\",\"x\":10,\"y\":10}\n");
  const auto good =
      runProgram("--headless --frames 30 --prefs '" + (s.dir / "p.json").string() + "' --input '" + (s.dir / "in.jsonl").string() + "'");
  EXPECT_EQ(good.status, 0) << good.output;
}

TEST(Program, HeadlessScreenshotOfTheShowcaseIsAPicture) {
  Scratch s;
  // The software GL driver's own blocks read as leaks under the sanitizers (see tests/CMakeLists.txt).
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  const auto r = runProgram("--headless --scene showcase --frames 12 --screenshot '10:" + (s.dir / "shot.png").string() + "' --prefs '" +
                            (s.dir / "p.json").string() + "'");
  // Only a failure that mentions the missing GL context skips; any other non-zero status goes on
  // to fail the assertion below.
  if (r.status != 0 && r.output.find("offscreen OpenGL context") != std::string::npos) GTEST_SKIP() << r.output;
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string png = readFile(s.dir / "shot.png");
  // Also guards the substr below, which throws when the string is empty. A PNG starts with one
  // non-text byte, so the letters sit at offsets 1 to 3.
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// --levels counts next-level raises; content without that channel cannot be counted.
TEST(Program, LevelsNeedTheNextLevelChannel) {
  Scratch s;
  s.write("content/scenes/build.json", R"({"scenes": ["boot"]})");
  // A sound scene by itself, so the non-zero status has to come from --levels.
  s.write("content/scenes/boot.json", R"({"objects": [{"name": "A"}]})");
  const auto r = runProgram("--headless --levels 1 --prefs p.json", s.dir);
  EXPECT_NE(r.status, 0);
  EXPECT_THAT(r.output, HasSubstr("--levels counts raises of the NextLevel channel, which this content lacks"));
}
