#include "app/check_levels.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/data/content.h"
#include "engine/platform/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/level/enemy_plan.h"
#include "game/level/level_creator.h"
#include "game/level/levels_data.h"

namespace app {

namespace {

// The simulated frame run between two levels.
constexpr double kFrame = 1.0 / 60;

// The level scene: the game master loads build index 1 for every attempt.
constexpr int kLevelScene = 1;
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string enemies(int n) { return std::to_string(n) + (n == 1 ? " enemy" : " enemies"); }

// "checking level N of the range" on the terminal, rewritten in place a few times a second; only
// when stderr is a terminal, so logs and pipes never see it.
class Progress {
 public:
  Progress(int first, int last) : first_(first), count_(static_cast<long long>(last) - first + 1), shown_(::isatty(STDERR_FILENO) == 1) {}
  void at(int n) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const long long done = static_cast<long long>(n) - first_;
    std::fprintf(stderr, "\rchecking level %d (%lld of %lld, %lld%%)", n, done + 1, count_, done * 100 / count_);
    std::fflush(stderr);
    dirty_ = true;
  }
  void done() {
    if (!dirty_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }

 private:
  int first_;
  long long count_;
  bool shown_;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_{};
};

class Checker {
 public:
  Checker(engine::World& world, std::ostream& out) : world_(world), out_(out) {}

  int run(int first, int last) {
    auto list = engine::content::SceneList::load();
    world_.scenes().setSource(list);
    const std::string sceneName = list->sceneName(kLevelScene);
    if (sceneName.empty()) return fatal("the scene list has no level scene at build index " + std::to_string(kLevelScene));
    const std::string file = "content/scenes/" + sceneName + ".json";

    // Everything logged while a level is built is kept here rather than printed: the creator's own
    // complaints are about the faults this check names in its own words.
    std::vector<std::string> logged;
    engine::log::setSink([&logged](engine::log::Level level, std::string_view text) {
      if (level == engine::log::Level::Error) logged.emplace_back(text);
    });
    struct SinkReset {
      ~SinkReset() { engine::log::setSink({}); }
    } sinkReset;

    // What the creator builds from, asked of the first level scene's own creator: the check must
    // see exactly what the creator sees.
    std::optional<game::LevelCreator::Settings> setup;
    Progress progress(first, last);
    for (int n = first; n <= last; ++n) {
      progress.at(n);
      logged.clear();
      if (setup) setup->currentLevel->Value(n);
      engine::Scene& scene = world_.scenes().loadNow(kLevelScene);
      game::LevelCreator* creator = creatorIn(scene);
      if (!setup) {
        if (!creator) {
          world_.scenes().unloadNow(scene);
          progress.done();
          return fatal(file + " has no LevelCreator, so no level is ever built");
        }
        const std::vector<std::string> missing = creator->MissingSettings();
        if (!missing.empty()) {
          for (const std::string& field : missing)
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): one line for each missing field, once
            problem("the LevelCreator of " + file + " has no " + field + "; it cannot build a level without it");
          world_.scenes().unloadNow(scene);
          progress.done();
          return summary(first, last);
        }
        setup = creator->GetSettings();
        setup->currentLevel->Value(n);
      }
      generatedRaises_ = 0;
      setup->levelGenerated->AddListener(engine::bind<&Checker::heardGenerated>(this));
      setup->generateLevel->Invoke();
      setup->levelGenerated->RemoveListener(engine::bind<&Checker::heardGenerated>(this));
      inspect(n, *setup, creator, logged);
      world_.scenes().unloadNow(scene);
      // One frame of the emptied world, as a play session has between two levels: the engine
      // lets go of what the level left (its static batches, the bodies queued for the physics
      // world) at the next frame, and without it every level checked stayed in memory.
      world_.step(kFrame);
      if (n == INT_MAX) break;
    }
    progress.done();
    return summary(first, last);
  }

 private:
  void heardGenerated() { ++generatedRaises_; }

  static game::LevelCreator* creatorIn(engine::Scene& scene) {
    for (engine::SceneObject* root : scene.roots())
      if (auto* c = root->getComponentInChildren<game::LevelCreator>()) return c;
    return nullptr;
  }

  void inspect(int n, const game::LevelCreator::Settings& setup, const game::LevelCreator* creator,
               const std::vector<std::string>& logged) {
    const int before = problems_;
    const std::string at = "level " + std::to_string(n) + ": ";

    const game::LevelsDataSO& data = *setup.levelsData;
    const game::PremadeLevel* premade = data.PremadeFor(n);
    std::vector<size_t> entries;
    for (size_t i = 0; i < data.PremadeLevels.size(); ++i)
      if (data.PremadeLevels[i].Level == n) entries.push_back(i);
    if (entries.size() > 1) {
      std::string list;
      for (size_t i : entries) list += (list.empty() ? "" : ", ") + std::to_string(i);
      problem(at + std::to_string(entries.size()) + " premade levels are made for it in " + quoted(data.assetName()) +
              " (PremadeLevels entries " + list + "); only the first is ever built");
    }
    bool nothingMade = false;
    if (!premade) {
      std::vector<const game::SetPieceSO*> allowed;
      for (const game::SetPieceSO* piece : data.SetPieces)
        if (piece && game::LevelsDataSO::Allows(*piece, n)) allowed.push_back(piece);
      nothingMade = allowed.empty();
      if (nothingMade && generatedRaises_ == 0)
        problem(at + "builds nothing: neither a premade level nor a set piece allowed at this level");
      bool usable = false;
      for (const game::SetPieceSO* piece : allowed) {
        const bool room = piece->ZScale > 0;
        usable = usable || game::LevelsDataSO::CanLay(piece);
        if (!room && once("length " + piece->assetName()))
          problem(at + "set piece " + quoted(piece->assetName()) + " has a length (ZScale) of " + shown(piece->ZScale) +
                  "; a set piece needs a length above 0");
        if (!piece->Template && once("template " + piece->assetName()))
          problem(at + "set piece " + quoted(piece->assetName()) + " has no template");
      }
      if (!allowed.empty() && !usable) problem(at + "no set piece allowed at this level can be laid (each has no template or no length)");
    }

    // The creator builds the lowest level it can in place of one it cannot, which still gives the
    // player a track: from level 1 on that is a gap in the data a player meets, below it (a save
    // record without a level) it is only told.
    const int built = data.CanBuild(n) ? n : data.LowestBuildableLevel().value_or(n);
    if (nothingMade && generatedRaises_ > 0) {
      const std::string line = at + "neither a premade level nor a set piece allowed at this level; level " + std::to_string(built) +
                               " is built instead";
      if (n >= 1) problem(line);
      else out_ << line << "\n";
    }
    if (generatedRaises_ > 0) {
      checkEndPiece(at, setup, creator);
      checkEnemies(built, at, setup);
    }

    // Anything the creator reported that the checks above did not name is still a fault.
    if (problems_ == before) {
      bool told = false;
      for (const std::string& text : logged)
        if (once("log " + text)) {
          problem(at + text);
          told = true;
        }
      if (generatedRaises_ == 0 && !told) problem(at + "the level creator did not finish the level (no level-generated raise)");
    } else {
      for (const std::string& text : logged) once("log " + text);
    }
  }

  void checkEndPiece(const std::string& at, const game::LevelCreator::Settings& setup, const game::LevelCreator* creator) {
    // The end piece is the last thing the creator puts under itself.
    if (!creator || creator->transform().childCount() == 0) return;
    const engine::Transform& end = *creator->transform().children().back();
    const int children = end.childCount();
    if (children <= game::LevelCreator::kMultiplierSlot && once("end piece"))
      problem(at + "the end piece " + quoted(setup.endPiece) + " has " + std::to_string(children) +
              (children == 1 ? " child" : " children") + "; the multiplier row stands on a fifth");
  }

  void checkEnemies(int n, const std::string& at, const game::LevelCreator::Settings& setup) {
    const std::vector<game::Enemy*> all = setup.enemyHolder->Enemies();
    const int count = static_cast<int>(all.size());
    if (count < 2) {
      problem(at + enemies(count) + " on the track; planning enemy strengths needs at least 2");
      return;
    }
    int give = 0, random = 0;
    for (const game::Enemy* e : all) {
      if (e->EnemyPresetType == game::EnemyType::GiveStrength) ++give;
      else if (e->EnemyPresetType == game::EnemyType::Random) ++random;
    }
    const int beatable = game::enemy_plan::beatableCount(count, give, setup.beatablePercent->Value());
    if (give + random < beatable)
      problem(at + "the plan needs " + std::to_string(beatable) + " beatable, but the track has only " + std::to_string(give) +
              " GiveStrength and " + std::to_string(random) + " Random " + (give + random == 1 ? "enemy" : "enemies"));
    // The creator's own 32-bit arithmetic, wrapping as it does.
    const int budget = Quellan::IntSO::WrapAdd(setup.baseMaxLevel->Value(), Quellan::IntSO::WrapMul(setup.maxLevelStep->Value(), n));
    // The budget is the level's own, whichever level asked for it: a level built in place of
    // another brings its fault along, told where it first shows.
    if (budget < 1 && once("budget " + std::to_string(n)))
      problem(at + "the strength budget is " + std::to_string(budget) + " (" + std::to_string(setup.baseMaxLevel->Value()) + " + " +
              std::to_string(setup.maxLevelStep->Value()) + " per level); the beatable enemies need at least 1 to share");
  }

  static std::string shown(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  bool once(const std::string& key) { return told_.insert(key).second; }

  void problem(const std::string& line) {
    out_ << line << "\n";
    ++problems_;
  }

  int fatal(const std::string& line) {
    problem(line);
    out_ << "level check stopped: nothing was built\n";
    return 1;
  }

  int summary(int first, int last) {
    out_ << "checked levels " << first << " to " << last << ": ";
    if (problems_ == 0) out_ << "no problems\n";
    else out_ << problems_ << (problems_ == 1 ? " problem\n" : " problems\n");
    out_.flush();
    return problems_ == 0 ? 0 : 1;
  }

  engine::World& world_;
  std::ostream& out_;
  int generatedRaises_ = 0;
  int problems_ = 0;
  std::set<std::string> told_;
};

}  // namespace

int checkLevels(engine::World& world, std::pair<int, int> range, std::ostream& out) {
  return Checker(world, out).run(range.first, range.second);
}

}  // namespace app
