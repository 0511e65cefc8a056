// Content that once crashed the loader, escaped it without a ContentError, or got one that blamed
// another file. Each must now stop with a ContentError that names the file where the fault is and
// says what is wrong; content of the same shape that is fine must still load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::HasSubstr;

namespace {

struct RegressionGauge : Asset {
  std::vector<int> steps;
  RegressionGauge* next = nullptr;
};

struct RegressionSpawner : Component {
  TemplateRef spawn;
  float speed = 0;
};

void registerFixtures() {
  static const bool done = [] {
    auto& r = TypeRegistry::global();
    content::registerEngineTypes(r);
    r.asset<RegressionGauge>("RegressionGauge").field("steps", &RegressionGauge::steps).field("next", &RegressionGauge::next);
    r.component<RegressionSpawner>("RegressionSpawner").field("spawn", &RegressionSpawner::spawn).field("speed", &RegressionSpawner::speed);
    return true;
  }();
  (void)done;
}

enum class Load { Scene, Template, Asset };

struct Found {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // below content/
  Load load;
  const char* expected;  // a part of the message; empty when the content is fine
};

const Found kFound[] = {
    // A number beyond a double is good syntax that the parser refuses with an error of another kind
    // than a syntax error.
    {"a number beyond a double in an asset, as the fuzzer found it",
     {{"assets/Fuzz.json", R"({"type": "RegressionGauge", "steps": [1, 2, 1e4003], "ne--": "Chain"},)"}},
     Load::Asset,
     "content/assets/Fuzz.json: /: JSON number out of range: number overflow parsing '1e4003'"},
    {"a number beyond a double in a scene",
     {{"scenes/level.json", R"({"objects": [{"name": "A", "position": [0, -1e400, 0]}]})"}},
     Load::Scene,
     "content/scenes/level.json: /: JSON number out of range"},
    {"a number beyond a double in a template",
     {{"templates/fuzz.json", R"({"name": "T", "components": [{"type": "RegressionSpawner", "speed": 9e999}]})"}},
     Load::Template,
     "content/templates/fuzz.json: /: JSON number out of range"},

    // A template placed inside itself built until the stack ran out.
    {"a template that places itself",
     {{"templates/fuzz.json", R"({"name": "X", "children": [{"template": "fuzz"}]})"}},
     Load::Template,
     "content/templates/fuzz.json: /children/0/template: the template \"fuzz\" is placed inside itself: fuzz > fuzz"},
    {"a template that places itself as its root",
     {{"templates/fuzz.json", R"({"template": "fuzz"})"}},
     Load::Template,
     "is placed inside itself"},
    {"two templates that place each other, reached from a scene",
     {{"scenes/level.json", R"({"objects": [{"template": "a"}]})"},
      {"templates/a.json", R"({"name": "A", "children": [{"name": "Mid", "children": [{"template": "b"}]}]})"},
      {"templates/b.json", R"({"name": "B", "children": [{"template": "a"}]})"}},
     Load::Scene,
     "the template \"a\" is placed inside itself: a > b > a"},

    // A missing asset or template named inside another one was blamed on the field that named
    // the outer one, in the outer file.
    {"an asset naming a missing asset, reached through another asset",
     {{"assets/Fuzz.json", R"({"type": "RegressionGauge", "next": {"asset": "Chain"}})"},
      {"assets/more/Chain.json", R"({"type": "RegressionGauge", "next": {"asset": "Nowhere"}})"}},
     Load::Asset,
     "content/assets/more/Chain.json: /next: no asset named \"Nowhere\""},
    {"a template to spawn that places a missing template, named from a scene",
     {{"scenes/level.json",
       R"({"objects": [{"name": "A", "components": [{"type": "RegressionSpawner", "spawn": {"template": "fuzz"}}]}]})"},
      {"templates/fuzz.json", R"({"name": "T", "children": [{"template": "ghost"}]})"}},
     Load::Scene,
     "content/templates/ghost.json: /: no such file"},
    {"a missing asset named by the field itself",
     {{"assets/Fuzz.json", R"({"type": "RegressionGauge", "next": {"asset": "Nowhere"}})"}},
     Load::Asset,
     "content/assets/Fuzz.json: /next: no asset named \"Nowhere\""},
    {"a missing template named by the field itself",
     {{"templates/fuzz.json", R"({"name": "T", "components": [{"type": "RegressionSpawner", "spawn": {"template": "ghost"}}]})"}},
     Load::Template,
     "content/templates/fuzz.json: /components/0/spawn: no template named \"ghost\""},

    // Shapes close to those that must keep loading.
    {"a template placed twice side by side, and inside another",
     {{"scenes/level.json", R"({"objects": [{"template": "a"}, {"template": "a"}, {"template": "b"}]})"},
      {"templates/a.json", R"({"name": "A", "children": [{"name": "Leaf"}]})"},
      {"templates/b.json", R"({"name": "B", "children": [{"template": "a"}, {"template": "a"}]})"}},
     Load::Scene,
     ""},
    {"a template that names itself for spawning later, not as a part",
     {{"templates/fuzz.json", R"({"name": "T", "components": [{"type": "RegressionSpawner", "spawn": {"template": "fuzz"}}]})"}},
     Load::Template,
     ""},
    {"a template spawning one that places it",
     {{"scenes/level.json", R"({"objects": [{"template": "a"}]})"},
      {"templates/a.json", R"({"name": "A", "components": [{"type": "RegressionSpawner", "spawn": {"template": "b"}}]})"},
      {"templates/b.json", R"({"name": "B", "children": [{"template": "a"}]})"}},
     Load::Scene,
     ""},
};

// "" when it loaded, else the ContentError's message.
std::string load(const Found& f, TestWorld& world) {
  try {
    switch (f.load) {
      case Load::Scene:
        world.world.scenes().setSource(content::SceneList::load());
        world.world.scenes().loadNow(1, LoadMode::Additive);
        break;
      case Load::Template: Template::get("fuzz").instantiate(nullptr); break;
      case Load::Asset: Assets::global().get("Fuzz"); break;
    }
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ContentRegression, ContentThatOnceCrashedIsAContentErrorAndItsNeighboursLoad) {
  registerFixtures();
  for (const Found& f : kFound) {
    SCOPED_TRACE(f.name);
    TempContent files;
    files.write("scenes/build.json", R"({"scenes": ["boot", "level"]})");
    files.write("scenes/boot.json", R"({"objects": []})");
    for (const auto& [path, text] : f.files) files.write(path, text);
    TestWorld world;
    const std::string error = load(f, world);
    if (*f.expected) {
      EXPECT_THAT(error, HasSubstr(f.expected));
    } else {
      EXPECT_EQ(error, "");
    }
  }
}
