// Content files as a slip of the hand or a bad merge leaves them. The input is written as a scene,
// a template and a data asset of a scratch content folder, each is loaded through the real loader
// with a few types registered, and whatever loaded is played for two frames with its wired events
// fired. Bad content must end in a ContentError; any other exception, a crash or a sanitizer
// report is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/data/wired_event.h"
#include "engine/platform/log.h"
#include "engine/scene/world.h"

namespace fuzzing {

using namespace engine;

enum class Mood { Calm, Angry };

struct Spot {
  int x = 0;
  float y = 0;
  std::string label;
};

struct Gauge : Asset {
  int value = 0;
  float scale = 1;
  std::vector<int> steps;
  Gauge* next = nullptr;
  WiredEvent<> OnChange;
  WiredEvent<int> OnValue;
  void Reset() { value = 0; }
  void Add(int n) { value += n % 1000; }
};

struct Probe : Component {
  int count = 0;
  unsigned hits = 0;
  float speed = 1;
  double weight = 0;
  bool armed = false;
  std::string label;
  Vec2 size{0.0f};
  Vec3 offset{0.0f};
  Vec4 colour{1.0f};
  Quat turn{1, 0, 0, 0};
  Mood mood = Mood::Calm;
  Gauge* gauge = nullptr;
  Ref<SceneObject> target;
  Ref<Transform> anchor;
  Ref<Probe> peer;
  TemplateRef spawn;
  std::vector<Spot> spots;
  std::vector<Ref<SceneObject>> group;
  WiredEvent<> onFire;
  WiredEvent<int> onScore;
  void Fire() { ++count; }
  void Score(int n) { count += n % 1000; }
  void SetLabel(std::string s) { label = std::move(s); }
};

// A type with a base, so fields and operations found through the base are covered too.
struct Loud : Probe {
  float volume = 1;
  void Shout() { volume += 1; }
};

}  // namespace fuzzing

namespace engine {
template <>
struct EnumNames<fuzzing::Mood> {
  static constexpr bool known = true;
  static constexpr std::pair<fuzzing::Mood, const char*> names[] = {{fuzzing::Mood::Calm, "Calm"}, {fuzzing::Mood::Angry, "Angry"}};
};
}  // namespace engine

namespace {

using namespace engine;
using namespace fuzzing;
namespace fs = std::filesystem;

void registerTypes() {
  TypeRegistry& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  r.record<Spot>("Spot").field("x", &Spot::x).field("y", &Spot::y).field("label", &Spot::label);
  r.asset<Gauge>("Gauge")
      .field("value", &Gauge::value)
      .field("scale", &Gauge::scale)
      .field("steps", &Gauge::steps)
      .field("next", &Gauge::next)
      .field("OnChange", &Gauge::OnChange)
      .field("OnValue", &Gauge::OnValue)
      .op("Reset", &Gauge::Reset)
      .op("Add", &Gauge::Add);
  r.component<Probe>("Probe")
      .field("count", &Probe::count)
      .field("hits", &Probe::hits)
      .field("speed", &Probe::speed)
      .field("weight", &Probe::weight)
      .field("armed", &Probe::armed)
      .field("label", &Probe::label)
      .field("size", &Probe::size)
      .field("offset", &Probe::offset)
      .field("colour", &Probe::colour)
      .field("turn", &Probe::turn)
      .field("mood", &Probe::mood)
      .field("gauge", &Probe::gauge)
      .field("target", &Probe::target)
      .field("anchor", &Probe::anchor)
      .field("peer", &Probe::peer)
      .field("spawn", &Probe::spawn)
      .field("spots", &Probe::spots)
      .field("group", &Probe::group)
      .field("onFire", &Probe::onFire)
      .field("onScore", &Probe::onScore)
      .op("Fire", &Probe::Fire)
      .op("Score", &Probe::Score)
      .op("SetLabel", &Probe::SetLabel);
  r.component<Loud>("Loud").base<Probe>().field("volume", &Loud::volume).op("Shout", &Loud::Shout);
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The content folder: fixed neighbours the input may name, and the input's own three files.
const fs::path& contentDir() {
  static const fs::path dir = [] {
    std::string name = (fs::temp_directory_path() / "bd-fuzz-content-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    fs::path d = name;
    write(d / "scenes/build.json", R"({"scenes": ["fuzz"]})");
    write(d / "templates/crate.json",
          R"({"name": "Crate", "components": [{"type": "Probe", "count": 1, "target": {"object": "Crate/Lid"}}],
              "children": [{"name": "Lid"}]})");
    write(d / "assets/Score.json", R"({"type": "Gauge", "value": 3})");
    // Names the input's asset, so the two can form a ring.
    write(d / "assets/more/Chain.json", R"({"type": "Gauge", "next": {"asset": "Fuzz"}})");
    return d;
  }();
  return dir;
}

void fireEverything(Scene& scene) {
  std::vector<Ref<Probe>> probes;
  std::vector<SceneObject*> walk(scene.roots().begin(), scene.roots().end());
  while (!walk.empty()) {
    SceneObject* o = walk.back();
    walk.pop_back();
    if (Probe* p = o->getComponent<Probe>()) probes.emplace_back(p);
    for (Transform* c : o->transform().children()) walk.push_back(&c->object());
  }
  for (const Ref<Probe>& ref : probes) {
    if (Probe* p = ref.get()) p->onFire.Invoke();
    if (Probe* p = ref.get()) p->onScore.Invoke(5);
    if (Probe* p = ref.get(); p && p->gauge) {
      p->gauge->OnChange.Invoke();
      p->gauge->OnValue.Invoke(2);
      // Assets that name each other are read through each other, as game code does.
      int sum = 0;
      for (const Gauge* g = p->gauge; g && sum < 1000000; g = g->next) sum += g->value % 1000 + 1;
      p->count += sum % 7;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    registerTypes();
    content::setRoot(contentDir());
    log::setSink([](log::Level, std::string_view) {});
    std::atexit([] { fs::remove_all(contentDir()); });
    return true;
  }();
  (void)once;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fs::path& dir = contentDir();
  write(dir / "scenes/fuzz.json", text);
  write(dir / "templates/fuzz.json", text);
  write(dir / "assets/Fuzz.json", text);
  Assets::global().reset();
  Template::clearCache();

  World world;
  world.scenes().setSource(content::SceneList::load());
  try {
    Assets::global().get("Fuzz");
  } catch (const ContentError&) {
  }
  try {
    world.scenes().loadNow(0);
  } catch (const ContentError&) {
  }
  Scene& spawned = world.scenes().createScene("spawned");
  world.scenes().setActiveScene(spawned);
  try {
    Template::get("fuzz").instantiate(nullptr);
  } catch (const ContentError&) {
  }
  world.step(1.0 / 60.0);
  for (const auto& scene : world.scenes().loaded()) fireEverything(*scene);
  world.step(1.0 / 60.0);
  return 0;
}
