// Scripts that once escaped the reader with an exception other than InputScriptError, so the
// program stopped without naming the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/scripted_input.h"

using namespace engine;

namespace {

struct Found {
  const char* name;
  std::string text;
  int line;
};

// A number beyond a double is good JSON syntax that the parser refuses with an error of another
// kind than a syntax error.
const Found kFound[] = {
    {"as the fuzzer found it", R"({"t":0.1,"phase":"$e-gan","x":10,"y":10,"y":101e400ure":1})", 1},
    {"a time beyond a double",
     "{\"t\": 0.1, \"phase\": \"began\", \"x\": 1, \"y\": 1}\n{\"t\": 1e400, \"phase\": \"ended\", \"x\": 1, \"y\": 1}\n", 2},
    {"a coordinate beyond a double", "# x\n\n{\"t\": 0, \"phase\": \"began\", \"x\": -1e999, \"y\": 1}\n", 3},
};

}  // namespace

TEST(ScriptedInputRegression, NumbersBeyondADoubleAreAnErrorOfTheFileAndLine) {
  for (const Found& f : kFound) {
    SCOPED_TRACE(f.name);
    try {
      ScriptedInput::parse(f.text, "found.jsonl");
      ADD_FAILURE() << "the script was accepted";
    } catch (const InputScriptError& e) {
      EXPECT_EQ(e.file(), "found.jsonl");
      EXPECT_EQ(e.line(), f.line);
      EXPECT_NE(e.problem().find("number overflow"), std::string::npos) << e.what();
    }
  }
}
