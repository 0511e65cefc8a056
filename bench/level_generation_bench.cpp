// Level generation at 100, 1 000 and 10 000 units of track, through the real LevelCreator in a
// headless world, from level data of our own: four set pieces the way the game's are made (static
// slabs and props that get batched, gate volumes, enemies with their bodies, fight volumes and
// ragdoll switches) and an end piece. Only the build is timed (the set-level raise: pieces laid,
// enemies planned, statics batched); tearing the track down again is given as a counter, since a
// restart pays it too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench_support.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/template.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/combat/enemy_holder.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Level data and templates in a throwaway content folder, swapped in for the real content while a
// benchmark runs and swapped back after.
class FixtureContent {
 public:
  // The old root is noted before setRoot replaces it, and the files are written before the caches
  // are cleared, so the next lookup of any asset or template reads this folder. The process id in
  // the name keeps bench runs going on side by side out of each other's files.
  FixtureContent() {
    dir_ = fs::temp_directory_path() / ("bd-bench-level-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    previous_ = engine::content::root();
    writeAll();
    engine::content::setRoot(dir_);
    engine::Assets::global().reset();
    engine::Template::clearCache();
  }
  // Mirrors the constructor: what was cached from the fixture is dropped before the old root
  // returns, so no later benchmark gets a fixture asset under a name the real content also uses.
  // The error code keeps a failed removal from throwing out of a destructor.
  ~FixtureContent() {
    engine::Assets::global().reset();
    engine::Template::clearCache();
    engine::content::setRoot(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  FixtureContent(const FixtureContent&) = delete;
  FixtureContent& operator=(const FixtureContent&) = delete;

 private:
  void write(const std::string& relative, const std::string& text) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // The value is pasted in as raw JSON, so it may be a number or an array: PlayerLayer with "[9]"
  // gives {"type": "LayerMaskSO", "_value": [9]}. The file name is the name that {"asset": ...}
  // references use.
  void variable(const std::string& name, const std::string& type, const std::string& value) {
    write("assets/" + name + ".json", R"({"type": ")" + type + R"(", "_value": )" + value + "}");
  }

  // The files refer to one another by name, but nothing is loaded until all of them are written,
  // so their order here is free. A renamed asset or template must be renamed in every string that
  // mentions it.
  void writeAll() {
    for (const char* c : {"SetLevel", "LevelGenerated", "Fail"})
      write(std::string("assets/") + c + ".json", R"({"type": "TriggerChannelSO"})");
    for (const char* c : {"PlayerPunch", "EnemyHit"}) write(std::string("assets/") + c + ".json", R"({"type": "EnemyChannelSO"})");
    write("assets/Enemies.json", R"({"type": "EnemyHolderSO"})");
    variable("Level", "IntSO", "1");
    variable("MinEnemyCount", "IntSO", "2");
    variable("BaseMaxLevel", "IntSO", "10");
    variable("MaxLevelStep", "IntSO", "5");
    variable("BeatablePercent", "FloatSO", "0.5");
    // Starting values only: the benchmark overwrites both bounds with its own length before it
    // makes a creator. Equal bounds and a zero step leave a single length to build.
    variable("MinLength", "FloatSO", "100");
    variable("MaxLength", "FloatSO", "100");
    variable("LengthStep", "FloatSO", "0");
    variable("LevelLength", "FloatSO", "0");
    variable("PlayerStrength", "FloatSO", "10");
    variable("MissingPoints", "FloatSO", "0");
    variable("Coins", "IntSO", "0");
    variable("ThrowImpulse", "Vector3SO", "[0, 6, 12]");
    // No template here names layer 9 and the benchmark never steps the world, so the volumes that
    // observe this mask are there for their building cost, not to fire.
    variable("PlayerLayer", "LayerMaskSO", "[9]");
    write("assets/Pastel.json", R"({"type": "Material", "color": "#ffb3c8"})");
    write("assets/Mint.json", R"({"type": "Material", "color": "#9be8c4"})");
    write("assets/Cream.json", R"({"type": "Material", "color": "#fff1c1"})");

    // A slab of track with its two edges, all static, as every piece starts.
    auto floor = [](float length, const char* material) {
      const std::string l = std::to_string(length);
      // The centre sits at half the length, so a slab of 10 runs from z 0 to 10 of its piece, and
      // its top lies at y 0 (-0.3 plus half of 0.6). The edges end flush with the slab's sides
      // (3.69 + 0.06 = 3.75, half of 7.5) and stand 0.025 above it. Only the slab has a collider.
      return std::string(R"({"name": "Floor", "static": true, "layer": 8, "position": [0, -0.3, )") + std::to_string(length / 2) +
             R"(], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [7.5, 0.6, )" + l +
             R"(]}, "material": {"asset": ")" + material + R"("}}, {"type": "BoxCollider", "size": [7.5, 0.6, )" + l +
             R"(]}], "children": [
               {"name": "EdgeL", "static": true, "position": [-3.69, 0.015, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [0.12, 0.62, )" +
             l + R"(]}, "material": {"asset": "Cream"}}]},
               {"name": "EdgeR", "static": true, "position": [3.69, 0.015, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [0.12, 0.62, )" +
             l + R"(]}, "material": {"asset": "Cream"}}]}]})";
    };
    // A trigger volume that adds `amount` to PlayerStrength, with one static child and one that is
    // not, so a gate gives the batching both kinds. At x -1.9 and 1.9 a pair covers -3.7 to -0.1
    // and 0.1 to 3.7, nearly the whole width of the slab.
    auto gate = [](const char* name, float x, int amount) {
      return std::string(R"({"name": ")") + name + R"(", "layer": 10, "position": [)" + std::to_string(x) +
             R"(, 0, 8], "components": [
               {"type": "BoxCollider", "isTrigger": true, "size": [3.6, 3, 0.5], "center": [0, 1.5, 0]},
               {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"},
                "OnEnter": [{"target": {"asset": "PlayerStrength"}, "call": "Add", "arg": )" +
             std::to_string(amount) + R"(}]}],
               "children": [{"name": "Post", "static": true, "position": [1.8, 1.5, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "cylinder"}, "material": {"asset": "Cream"}}]},
                            {"name": "Pane", "position": [0, 1.5, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [3.4, 2.6, 0.1]}, "material": {"asset": "Mint"}}]}]})";
    };
    // Places an instance of the enemy template by reference, giving only a name and a position, so
    // each enemy brings the template's full set of components and children.
    auto enemy = [](const char* name, float x, float z) {
      return std::string(R"({"template": "enemy", "name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
             std::to_string(z) + "]}";
    };
    // References such as Enemy/Model:RagdollEnabler are paths from the root's name, so renaming an
    // object in here means changing its paths too. The fight volume is 2.1 units towards the start
    // of the track. The strength volume is 15 units that way and 30 wide, far wider than the 7.5
    // of track, and calls SetStrength on its own enemy.
    write("templates/enemy.json", R"({"name": "Enemy", "layer": 11, "components": [
      {"type": "Enemy", "_enemyHolder": {"asset": "Enemies"}, "_trigger": {"component": "Enemy/FightVolume:EventTriggerCollider"},
       "_playerStrength": {"asset": "PlayerStrength"}, "_missingPoints": {"asset": "MissingPoints"}, "_coin": {"asset": "Coins"},
       "_anim": {"component": "Enemy/Model:CharacterAnimationControls"}, "_ragdoll": {"component": "Enemy/Model:RagdollEnabler"},
       "_rb": {"component": "Enemy:RigidBody"}, "_throw": {"asset": "ThrowImpulse"}, "_playerPunch": {"asset": "PlayerPunch"},
       "_enemyHit": {"asset": "EnemyHit"}, "_playerFail": {"asset": "Fail"}},
      {"type": "RigidBody", "mass": 60, "isKinematic": true},
      {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}],
     "children": [
      {"name": "FightVolume", "layer": 10, "position": [0, 1.1, -2.1], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [1.3, 2.2, 0.8]},
        {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"}}]},
      {"name": "StrengthVolume", "layer": 10, "position": [0, 1.5, -15], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [30, 4, 1]},
        {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"},
         "OnEnter": [{"target": {"component": "Enemy:Enemy"}, "call": "SetStrength"}]}]},
      {"name": "Model", "components": [{"type": "CharacterAnimationControls"}, {"type": "RagdollEnabler"}], "children": [
        {"name": "Body", "position": [0, 0.9, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "capsule"}, "material": {"asset": "Pastel"}}]},
        {"name": "Head", "position": [0, 1.95, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "sphere"}, "material": {"asset": "Pastel"}}]}]}]})");

    write("templates/straight.json", R"({"name": "Straight", "children": [)" + floor(10, "Pastel") + "]}");
    write("templates/gates.json", R"({"name": "Gates", "children": [)" + floor(15, "Mint") + ", " + gate("GateL", -1.9f, 10) + ", " +
                                      gate("GateR", 1.9f, -5) + "]}");
    // The enemies stand at z 8 and 15, so their strength volumes fall at z -7 and 0: the first
    // reaches back into whatever piece lies before this one.
    write("templates/enemies.json", R"({"name": "Enemies", "children": [)" + floor(20, "Pastel") + ", " + enemy("Enemy (1)", -1.5f, 8) +
                                        ", " + enemy("Enemy (2)", 1.5f, 15) + "]}");
    // The children array stays open here; each tree below adds itself with a leading comma, and
    // the write after the loop closes the array and the object.
    std::string props = R"({"name": "Props", "children": [)" + floor(25, "Mint");
    // Six trees at z 3, 7, 11, 15, 19 and 23, all on the slab of 25, starting on the left and
    // changing sides each time. Numbers 0 and 3 are Cream and the rest Mint, so the statics of one
    // piece use more than one material.
    for (int i = 0; i < 6; ++i) {
      const float x = i % 2 ? 3.2f : -3.2f;
      props += R"(, {"name": "Tree", "static": true, "position": [)" + std::to_string(x) + ", 0.6, " +
               std::to_string(3.0f + 4.0f * static_cast<float>(i)) +
               R"(], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "sphere"}, "material": {"asset": ")" +
               (i % 3 ? "Mint" : "Cream") + R"("}}]})";
    }
    write("templates/props.json", props + "]}");

    // The creator reaches this piece through _endPieceTemplate, so it is not in the Levels list.
    // Stand, Champion and Row have a name and no components.
    write("templates/end.json", R"({"name": "End", "children": [)" + floor(30, "Cream") + R"(,
      {"name": "Stand"}, {"name": "Arch", "static": true, "position": [0, 3, 5], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [7.5, 0.5, 0.5]}, "material": {"asset": "Pastel"}}]},
      {"name": "Champion"}, {"name": "Row"}]})");

    std::string pieces;
    // Each length must equal the one passed to floor() in the template of that name, or the length
    // told to the creator and the slab really laid would differ.
    const struct {
      const char* name;
      float length;
    } kPieces[] = {{"straight", 10}, {"gates", 15}, {"enemies", 20}, {"props", 25}};
    for (const auto& p : kPieces) {
      write(std::string("assets/Piece_") + p.name + ".json", R"({"type": "SetPieceSO", "Template": {"template": ")" + std::string(p.name) +
                                                                 R"("}, "ZScale": )" + std::to_string(p.length) +
                                                                 R"(, "MinLevel": 0, "MaxLevel": -1})");
      // The comma goes before every entry but the first, which keeps the list valid JSON:
      // {"asset": "Piece_straight"}, {"asset": "Piece_gates"} and so on.
      pieces += std::string(pieces.empty() ? "" : ", ") + R"({"asset": "Piece_)" + p.name + R"("})";
    }
    write("assets/Levels.json", R"({"type": "LevelsDataSO", "SetPieces": [)" + pieces + "]}");

    // Ties the fixture together: every asset and template named here is written above.
    // _generateLevel is SetLevel, the channel the benchmark raises to start a build.
    write("templates/creator.json", R"({"name": "Track", "components": [{"type": "LevelCreator",
      "_currentLevel": {"asset": "Level"}, "_levelsData": {"asset": "Levels"}, "_endPieceTemplate": {"template": "end"},
      "_generateLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
      "_enemyHolder": {"asset": "Enemies"}, "_minEnemyCount": {"asset": "MinEnemyCount"}, "_baseMaxLevel": {"asset": "BaseMaxLevel"},
      "_maxLevelStep": {"asset": "MaxLevelStep"}, "_beatablePercent": {"asset": "BeatablePercent"},
      "_minLength": {"asset": "MinLength"}, "_maxLength": {"asset": "MaxLength"}, "_lengthStep": {"asset": "LengthStep"},
      "_currentLength": {"asset": "LevelLength"}}]})");
  }

  fs::path dir_;
  fs::path previous_;
};

// Each iteration makes a creator, raises the channel it builds on, reads the counts and destroys
// it again. The order of the locals matters, since they go in reverse: the world is destroyed
// first, while the fixture's assets and templates still exist, and the fixture last.
void BM_LevelGeneration(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  bench::registerAllTypes();
  FixtureContent content;
  std::string logged;
  // Keeps only the first message above Info, as later ones often follow from it. The text is
  // copied because the view may not outlive the call.
  engine::log::setSink([&logged](engine::log::Level level, std::string_view text) {
    if (level != engine::log::Level::Info && logged.empty()) logged = text;
  });
  // Takes the sink away however the function is left. It is declared after `logged`, so the sink,
  // which holds a reference to that string, is gone before the string is.
  struct SinkReset {
    ~SinkReset() { engine::log::setSink({}); }
  } sinkReset;

  engine::Assets& assets = engine::Assets::global();
  // Set before any creator exists, so every build sees the length asked for.
  assets.get<Quellan::FloatSO>("MinLength").Value(length);
  assets.get<Quellan::FloatSO>("MaxLength").Value(length);
  // These references point into the fixture's caches and hold until its destructor clears them.
  auto& setLevel = assets.get<game::TriggerChannelSO>("SetLevel");
  const auto& holder = assets.get<game::EnemyHolderSO>("Enemies");
  const engine::Template& creatorTemplate = engine::Template::get("creator");

  engine::World world;
  world.scenes().setActiveScene(world.scenes().createScene("level"));
  double teardown = 0;
  // Overwritten on each pass, so the counters show the last build; the fixed seed makes it stand
  // for the others. `teardown` adds up instead and is divided at the end.
  size_t objects = 0, enemies = 0;
  for (auto _ : state) {
    engine::random::seed(1);  // the same track every time
    // Made outside the timed span: it has to exist before the raise, or nothing would answer it,
    // but its own set-up is not part of the build.
    engine::SceneObject& creator = creatorTemplate.instantiate(nullptr);
    const auto t0 = Clock::now();
    // The build runs inside this call. The world is never stepped here, so work put off to a later
    // frame would be neither timed nor counted.
    setLevel.Invoke();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    objects = world.scenes().activeScene()->objectCount();
    enemies = holder.Enemies().size();
    // Destroyed at once rather than at the end of a frame, as no frame ever runs; a creator left
    // over would answer the next raise as well, and two tracks would be timed.
    engine::destroyNow(creator);
    teardown += std::chrono::duration<double>(Clock::now() - t1).count();
  }
  // Checked after the loop, so a build that logged a warning or an error shows its message in the
  // table in place of a time.
  if (!logged.empty()) bench::skip(state, "the fixture level did not build cleanly: " + logged);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["enemies"] = static_cast<double>(enemies);
  // Seconds over the whole run to milliseconds per build: 0.5 s over 100 iterations gives 5.
  state.counters["teardown_ms"] = teardown * 1e3 / static_cast<double>(state.iterations());
  state.counters["length"] = length;
}
// The argument is the track length. Manual time makes the table use the span given to
// SetIterationTime, which leaves out making and destroying the creator.
BENCHMARK(BM_LevelGeneration)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
