/*
 * Checks the level's scenery: the zones clouds are drawn from, the spawner that fills them, the
 * backdrop that changes with each SetLevel, the rotator and the component that marks its object
 * static. A spawner test writes zones as JSON, calls Spawn and, where clouds are hard to place,
 * runs frames until IsWorking turns false. A zone's first cloud goes down unconditionally, while
 * later ones are redrawn until their distances to the earlier clouds fit. Random points come from
 * one shared generator, so tests that predict a draw seed it again just before the call.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/random.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/static_batching.h"
#include "game/level/register_scenery.h"
#include "game/level/scenery.h"
#include "level_fixture.h"

using namespace game;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// Two cloud templates and a spawner built from a list of zones; a backdrop with three gradients.
class SceneryWorld : public leveltest::LevelWorld {
 protected:
  // The base SetUp has to run first, since it registers the game types and writes SetLevel, which
  // the backdrop listens to. The fixed seed makes cloud positions the same on each run.
  void SetUp() override {
    LevelWorld::SetUp();
    registerSceneryTypes(engine::TypeRegistry::global());
    engine::random::seed(7);
    files.write("templates/cloud.json", R"({"name": "Cloud", "children": [{"name": "Puff"}]})");
    files.write("templates/wisp.json", R"({"name": "Wisp"})");
    for (const char* m : {"Dawn", "Noon", "Dusk"}) files.write(std::string("assets/") + m + ".json", R"({"type": "Material"})");
  }

  // Takes zones and templates as raw JSON, so a test can also pass an empty list or a null entry.
  // Each call writes its own template file, and the spawner comes back idle: nothing is placed
  // until Spawn.
  CloudSpawner& spawner(const std::string& zones, const std::string& templates = R"([{"template": "cloud"}, {"template": "wisp"}])") {
    const std::string name = "spawner" + std::to_string(count_++);
    files.write("templates/" + name + ".json", R"({"name": "Sky", "components": [{"type": "CloudSpawner", "_templates": )" + templates +
                                                   R"(, "_zones": )" + zones + "}]}");
    return *engine::Template::get(name).instantiate(nullptr).getComponent<CloudSpawner>();
  }
  // Corners are JSON arrays in either order. A negative separation means that there is no such
  // bound, so -1 for both accepts any point.
  static std::string zone(int count, const std::string& c1, const std::string& c2, float minSep, float maxSep) {
    return R"({"Count": )" + std::to_string(count) + R"(, "Corner1": )" + c1 + R"(, "Corner2": )" + c2 + R"(, "MinSeperation": )" +
           std::to_string(minSep) + R"(, "MaxSeperation": )" + std::to_string(maxSep) + "}";
  }
  // Returns world positions in child order, which is the order of placement. Tests rely on that to
  // tell which zone a cloud came from.
  static std::vector<engine::Vec3> clouds(CloudSpawner& s) {
    std::vector<engine::Vec3> out;
    for (engine::Transform* t : s.transform().children()) out.push_back(t->position());
    return out;
  }

 private:
  int count_ = 0;
};

}  // namespace

TEST(CloudZone, CornersInEitherOrderSpanTheSameOpenBox) {
  // The corners are mixed per axis: the first is larger in x and z but smaller in y. Taking one
  // corner whole as the minimum would fail, so the bounds must be found axis by axis.
  const CloudZone a(1, {10, 0, 5}, {0, 2, -5}, -1, -1);
  const CloudZone b(1, {0, 2, -5}, {10, 0, 5}, -1, -1);
  for (const CloudZone& z : {a, b}) {
    EXPECT_EQ(z.Min(), engine::Vec3(0, 0, -5));
    EXPECT_EQ(z.Max(), engine::Vec3(10, 2, 5));
  }
  struct Case {
    engine::Vec3 point;
    bool inside;
  };
  // InZone excludes the faces, while GetRandomPoint may return a point on them. A drawn point is
  // therefore not guaranteed to pass InZone.
  const Case cases[] = {
      {{5, 1, 0}, true},   {{0.001f, 1.999f, -4.999f}, true},
      {{0, 1, 0}, false},  {{10, 1, 0}, false},
      {{5, 2, 0}, false},  {{5, 1, -5}, false},  // on a face
      {{11, 1, 0}, false}, {{5, -1, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(a.InZone(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(CloudZone, RandomPointsDrawXThenYThenZWithinTheClosedBox) {
  const CloudZone z(1, {10, 0, 5}, {0, 2, -5}, -1, -1);
  engine::random::seed(42);
  const engine::Vec3 p = z.GetRandomPoint();
  // Seeding again replays the same sequence, so three draws made by hand must equal the point.
  // They are separate statements because C++ leaves the evaluation order of function arguments
  // open, and the order x, y, z is what is being checked.
  engine::random::seed(42);
  const float x = engine::random::range(0.0f, 10.0f);
  const float y = engine::random::range(0.0f, 2.0f);
  const float zz = engine::random::range(-5.0f, 5.0f);
  EXPECT_EQ(p, engine::Vec3(x, y, zz));
  // A flat zone is a point: its ends are included.
  EXPECT_EQ(CloudZone(1, {3, 4, 5}, {3, 4, 5}, -1, -1).GetRandomPoint(), engine::Vec3(3, 4, 5));
}

// Counts of 0 and -3 still give one cloud, because the first is placed before the count matters.
// With a count of 6 there are five more, each accepted on its first attempt.
TEST_F(SceneryWorld, AnUnboundedZoneIsFilledInsideSpawnAndAZoneAlwaysGetsItsFirstCloud) {
  struct Case {
    int count;
    size_t clouds;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {-3, 1}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CloudSpawner& s = spawner("[" + zone(c.count, "[0, 10, 0]", "[20, 12, 40]", -1, -1) + "]");
    s.Spawn();
    EXPECT_FALSE(s.IsWorking()) << "every attempt is accepted, so no frame was needed";
    ASSERT_THAT(clouds(s), SizeIs(c.clouds));
    for (engine::Transform* t : s.transform().children()) {
      const engine::Vec3 p = t->position();
      // The limits are inclusive here, matching the closed box that random points are drawn from.
      EXPECT_TRUE(p.x >= 0 && p.x <= 20 && p.y >= 10 && p.y <= 12 && p.z >= 0 && p.z <= 40);
      EXPECT_TRUE(t->object().isStatic()) << "placed as static";
      // A cloud has a Puff child and a wisp has none, hence the null check before the child's flag
      // is read.
      EXPECT_FALSE(t->child(0) && t->child(0)->object().isStatic()) << "only the cloud's own object";
    }
  }
}

// The ten clouds are placed in order, so indices 0 to 4 belong to the first zone and 5 to 9 to the
// second.
TEST_F(SceneryWorld, AMinimumHoldsAgainstEveryEarlierCloudInAnyZone) {
  // Two zones over the same ground: the second's clouds keep away from the first's too.
  CloudSpawner& s = spawner("[" + zone(5, "[0, 0, 0]", "[15, 0, 15]", 3, -1) + ", " + zone(5, "[0, 0, 0]", "[15, 0, 15]", 3, -1) + "]");
  s.Spawn();
  // Some clouds may need more attempts than one frame allows, so frames are run until the spawn
  // ends, with a cap that keeps a stuck one from hanging the test.
  for (int i = 0; i < 50 && s.IsWorking(); ++i) world.frame();
  const std::vector<engine::Vec3> placed = clouds(s);
  ASSERT_THAT(placed, SizeIs(10));
  for (size_t j = 1; j < placed.size(); ++j) {
    // Index 5 is skipped just as the newcomer. It still serves as an earlier cloud for 6 to 9,
    // which must keep 3 units away from it.
    if (j == 5) continue;  // the second zone's first cloud goes anywhere
    for (size_t k = 0; k < j; ++k) EXPECT_GE(glm::distance(placed[j], placed[k]), 3.0f) << j << " to " << k;
  }
}

// With a strict comparison a distance of 0 would fail a bound of 0, the second cloud could not be
// placed, and IsWorking would still be true after Spawn.
TEST_F(SceneryWorld, DistancesOnTheBoundsAreAccepted) {
  // A flat zone places every cloud on the same point: a distance of exactly 0.
  struct Case {
    float minSep, maxSep;
  };
  const Case cases[] = {{0, -1}, {-1, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minSep) + " " + std::to_string(c.maxSep));
    CloudSpawner& s = spawner("[" + zone(3, "[1, 2, 3]", "[1, 2, 3]", c.minSep, c.maxSep) + "]");
    s.Spawn();
    EXPECT_FALSE(s.IsWorking());
    EXPECT_THAT(clouds(s), SizeIs(3));
  }
}

// The second zone asks for three clouds: its first is free, the other two are hopeless. Each of
// those costs 1000000 / 10000 = 100 frames, so the spawn ends on frame 200 and not on 199. What
// remains is one cloud per zone.
TEST_F(SceneryWorld, AnImpossibleCloudGivesUpAfterAMillionAttemptsAtTenThousandPerFrame) {
  // Every cloud must lie within 4 of the first zone's cloud, 100 units away: none after the first
  // of the second zone can.
  CloudSpawner& s = spawner("[" + zone(1, "[0, 0, 0]", "[1, 1, 1]", -1, -1) + ", " + zone(3, "[100, 0, 0]", "[101, 1, 1]", -1, 4) + "]");
  // The first ten thousand attempts happen inside this call, which then returns with the rest left
  // to later frames.
  s.Spawn();
  EXPECT_TRUE(s.IsWorking());
  // Two hopeless clouds, each waiting a frame at attempts 10000, 20000, ... 1000000.
  world.frames(199);
  EXPECT_TRUE(s.IsWorking());
  world.frame();
  EXPECT_FALSE(s.IsWorking());
  EXPECT_THAT(clouds(s), SizeIs(2)) << "the spawn goes on with fewer clouds than asked for";
}

TEST_F(SceneryWorld, ClearingIsWorkingStopsTheSpawnAndKeepsItsClouds) {
  // Three zones in a row: one cloud that fits, then one that fits and one that cannot, then one
  // that fits. The spawn hangs in the middle zone, and the third zone's cloud shows whether it
  // ever got past it.
  const std::string hard = "[" + zone(1, "[0, 0, 0]", "[1, 1, 1]", -1, -1) + ", " + zone(2, "[100, 0, 0]", "[101, 1, 1]", -1, 4) + ", " +
                           zone(1, "[0, 50, 0]", "[1, 51, 1]", -1, -1) + "]";
  CloudSpawner& s = spawner(hard);
  s.Spawn();
  world.frames(5);
  s.IsWorking(false);
  // Longer than the hundred frames the hopeless cloud would take, so a spawn that had kept running
  // would have reached the third zone by now.
  world.frames(150);
  EXPECT_THAT(clouds(s), SizeIs(2)) << "the third zone never came";
  EXPECT_FALSE(s.IsWorking());

  // Cleared and spawned again within one frame: the old spawn must not wake up beside the new one.
  s.Spawn();
  world.frames(5);
  // Clearing the flag is not enough to end the old spawn if it only looks at the flag when it
  // wakes, as the Spawn on the next line sets it again. A spawn has to recognise that it has been
  // superseded.
  s.IsWorking(false);
  s.Spawn();
  // The new spawn needs its full hundred frames; a stale one, five frames ahead, would finish
  // first and end both.
  world.frames(99);
  EXPECT_TRUE(s.IsWorking());
  world.frame();
  EXPECT_FALSE(s.IsWorking());
  EXPECT_THAT(clouds(s), SizeIs(3)) << "one cloud per zone that can have one, once";

  // A spawn cut short by switching the spawner off leaves it ready for the next.
  s.Spawn();
  world.frames(5);
  // Switching the object off ends the spawn and clears the flag at once. Switching it on again
  // does not resume it; a new Spawn is needed.
  s.object().setActive(false);
  EXPECT_FALSE(s.IsWorking());
  s.object().setActive(true);
  s.IsWorking(false);
  s.Spawn();
  EXPECT_TRUE(s.IsWorking());
}

// An unbounded zone finishes inside Spawn, so the results can be compared without running frames.
// The generator is not seeded again between the two spawns, which is why the second set of points
// differs.
TEST_F(SceneryWorld, SpawnReplacesTheOldCloudsAndIsIgnoredWhileRunning) {
  CloudSpawner& s = spawner("[" + zone(10, "[0, 0, 0]", "[50, 5, 50]", -1, -1) + "]");
  s.Spawn();
  ASSERT_THAT(clouds(s), SizeIs(10));
  const std::vector<engine::Vec3> first = clouds(s);
  s.Spawn();
  EXPECT_THAT(clouds(s), SizeIs(10)) << "the old ten went first";
  EXPECT_NE(clouds(s), first);
  s.DeleteAll();
  // Checked without a frame in between: the clouds must be gone when DeleteAll returns, or a
  // respawn would count old ones.
  EXPECT_EQ(s.transform().childCount(), 0);

  CloudSpawner& busy = spawner("[" + zone(1, "[0, 0, 0]", "[1, 1, 1]", -1, -1) + ", " + zone(2, "[100, 0, 0]", "[101, 1, 1]", -1, 4) + "]");
  busy.Spawn();
  // Two clouds are down and the third is being tried. A restart would draw new points, so equal
  // positions prove that the second call did nothing.
  const std::vector<engine::Vec3> before = clouds(busy);
  busy.Spawn();
  EXPECT_EQ(clouds(busy), before) << "a second Spawn neither clears nor restarts";
}

TEST_F(SceneryWorld, AFinishedOrStoppedSpawnIsBatchedAndARespawnLeavesNoStaleBatch) {
  files.write("templates/puffs.json", R"({"name": "Cloud", "children": [
    {"name": "Puff", "components": [{"type": "MeshRenderer", "mesh": "box"}]},
    {"name": "Puff", "position": [2, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})");
  const std::string puffs = R"([{"template": "puffs"}])";
  engine::RenderSystem& rs = engine::RenderSystem::of(world.world);
  // Picks out the batches whose root is this spawner. The pointers are borrowed from the render
  // system and end with the batch, so the list is fetched anew after each Spawn or DeleteAll.
  auto batchesOf = [&](CloudSpawner& s) {
    std::vector<const engine::StaticBatch*> out;
    for (const auto& b : rs.batches())
      if (b->root.get() == &s.object()) out.push_back(b.get());
    return out;
  };
  auto puffRenderers = [](CloudSpawner& s) {
    std::vector<engine::MeshRenderer*> out;
    for (engine::Transform* cloud : s.transform().children())
      for (engine::Transform* puff : cloud->children()) out.push_back(puff->object().getComponent<engine::MeshRenderer>());
    return out;
  };

  CloudSpawner& s = spawner("[" + zone(6, "[0, 0, 0]", "[50, 5, 50]", -1, -1) + "]", puffs);
  s.Spawn();
  ASSERT_FALSE(s.IsWorking());
  ASSERT_THAT(batchesOf(s), SizeIs(1));
  // Six clouds with two puffs each make 12 members in a single batch.
  EXPECT_THAT(batchesOf(s)[0]->members, SizeIs(12));
  for (engine::MeshRenderer* r : puffRenderers(s)) EXPECT_TRUE(r->isBatched());
  // Laid out along the track, nearest first, so the part in view draws as few runs.
  const auto& members = batchesOf(s)[0]->members;
  for (size_t i = 1; i < members.size(); ++i) EXPECT_LE(members[i - 1].bounds.center().z, members[i].bounds.center().z + 1e-4f);

  // Respawned: the old batch and its mesh are gone at once, the new clouds have theirs.
  std::weak_ptr<engine::Mesh> old = batchesOf(s)[0]->mesh;
  // The weak pointer to the old mesh does not keep it alive, so it expires only if the batch and
  // whatever else held the mesh let go during this call.
  s.Spawn();
  EXPECT_TRUE(old.expired());
  ASSERT_THAT(batchesOf(s), SizeIs(1));
  // A member whose renderer was destroyed would read as null here, which would mean that the new
  // batch had picked up clouds of the old spawn.
  for (const auto& m : batchesOf(s)[0]->members) EXPECT_NE(m.renderer.get(), nullptr);
  world.frames(3);
  EXPECT_THAT(batchesOf(s), SizeIs(1));
  s.DeleteAll();
  EXPECT_THAT(batchesOf(s), IsEmpty());

  // Stopped part way: the clouds it keeps are batched too.
  CloudSpawner& hard =
      spawner("[" + zone(1, "[0, 0, 0]", "[1, 1, 1]", -1, -1) + ", " + zone(2, "[100, 0, 0]", "[101, 1, 1]", -1, 4) + "]", puffs);
  hard.Spawn();
  world.frames(5);
  EXPECT_THAT(batchesOf(hard), IsEmpty()) << "nothing is batched while the spawn runs";
  hard.IsWorking(false);
  // The stopped spawn is batched without another call, within these two frames. It keeps two
  // clouds of two puffs, hence the 4 members.
  world.frames(2);
  ASSERT_THAT(batchesOf(hard), SizeIs(1));
  EXPECT_THAT(batchesOf(hard)[0]->members, SizeIs(4));
}

// The checks come before the old clouds are cleared, so a Spawn that cannot run costs nothing: the
// existing child stays and the reason is logged. One empty entry is enough to refuse the whole
// list, and the message gives its index.
TEST_F(SceneryWorld, NothingToSpawnFromOrNoWhereToRunDoesNothing) {
  struct Case {
    const char* what;
    std::string templates;
    bool active;
    const char* message;
  };
  const Case cases[] = {
      {"no templates", "[]", true, "no _templates"},
      {"an empty template", R"([{"template": "cloud"}, null])", true, "_templates[1] is empty"},
      {"switched off", R"([{"template": "cloud"}])", false, "inactive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.lines.clear();
    CloudSpawner& s = spawner("[" + zone(3, "[0, 0, 0]", "[9, 9, 9]", -1, -1) + "]", c.templates);
    // Put there by hand as a cloud from an earlier spawn. If Spawn cleared first and checked
    // afterwards, this object would be lost.
    engine::SceneObject& old = world.make("Old Cloud", &s.transform());
    s.object().setActive(c.active);
    s.Spawn();
    EXPECT_FALSE(s.IsWorking());
    ASSERT_EQ(s.transform().childCount(), 1);
    EXPECT_EQ(s.transform().child(0), &old.transform()) << "the clouds there stay";
    EXPECT_THAT(log.lines, Contains(HasSubstr(c.message)));
  }
}

TEST_F(SceneryWorld, EachSetLevelPicksABackdropFromTheList) {
  files.write("templates/backdrop.json", R"({"name": "Backdrop", "components": [{"type": "MeshRenderer", "mesh": "quad"},
    {"type": "RandomGradient", "_setLevel": {"asset": "SetLevel"}, "_mesh": {"component": "Backdrop:MeshRenderer"},
     "_gradients": [{"asset": "Dawn"}, {"asset": "Noon"}, {"asset": "Dusk"}]}]})");
  engine::SceneObject& backdrop = engine::Template::get("backdrop").instantiate(nullptr);
  auto* mesh = backdrop.getComponent<engine::MeshRenderer>();
  const std::vector<engine::Material*> choices = {&engine::Assets::global().get<engine::Material>("Dawn"),
                                                  &engine::Assets::global().get<engine::Material>("Noon"),
                                                  &engine::Assets::global().get<engine::Material>("Dusk")};
  // The index is drawn first, then the same seed is set again so that the backdrop's own draw
  // repeats it. This holds only while the backdrop makes that one integer draw, from 0 up to but
  // not including 3, per SetLevel.
  for (int i = 0; i < 20; ++i) {
    engine::random::seed(100 + i);
    const int k = engine::random::range(0, 3);
    engine::random::seed(100 + i);
    channel("SetLevel").Invoke();
    EXPECT_EQ(mesh->material(), choices[k]) << i;
  }

  backdrop.setActive(false);
  // Null serves as a marker: if the inactive backdrop still listened, the raise would put one of
  // the three materials back.
  mesh->setMaterial(nullptr);
  channel("SetLevel").Invoke();
  EXPECT_EQ(mesh->material(), nullptr) << "not listening while switched off";
  engine::destroyNow(backdrop);
  EXPECT_EQ(channel("SetLevel").OnTrigger.listenerCount(), 0u);
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SceneryWorld, ABackdropWithoutGradientsIsReportedAndLeftAlone) {
  files.write("templates/bare.json", R"({"name": "Bare", "components": [{"type": "MeshRenderer", "mesh": "quad"},
    {"type": "RandomGradient", "_setLevel": {"asset": "SetLevel"}, "_mesh": {"component": "Bare:MeshRenderer"}, "_gradients": []}]})");
  engine::SceneObject& bare = engine::Template::get("bare").instantiate(nullptr);
  // The report comes when the object is created, before SetLevel is raised. The raise must then
  // leave the material unset instead of indexing an empty list.
  EXPECT_THAT(log.lines, Contains(HasSubstr("_gradients")));
  channel("SetLevel").Invoke();
  EXPECT_EQ(bare.getComponent<engine::MeshRenderer>()->material(), nullptr);
}

// The turn per step is speed times axis times step time, with the axis not normalised: a length of
// 2 doubles the turn. At speed 90, 50 steps give 90 degrees, so a step is 0.02 seconds, and the
// default 0.1 degrees per step amounts to 5 per second.
TEST_F(SceneryWorld, AutoRotatorTurnsAboutItsOwnAxisEveryPhysicsStep) {
  struct Case {
    const char* fields;
    int steps;
    engine::Vec3 turn;  // Euler degrees, in the object's own space
  };
  const Case cases[] = {
      {"", 1, {0, 0.1f, 0}},
      {"", 10, {0, 1, 0}},
      {R"(, "_axis": [0, 2, 0])", 10, {0, 2, 0}},
      {R"(, "_rotateSpeed": 90, "_axis": [1, 0, 0])", 50, {90, 0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " x" + std::to_string(c.steps));
    const std::string name = "spinner" + std::to_string(n++);
    // Tilted, so a turn about the world's axes would land somewhere else.
    files.write("templates/" + name + ".json",
                R"({"name": "Spinner", "rotation": [90, 0, 0], "components": [{"type": "AutoRotator")" + std::string(c.fields) + "}]}");
    engine::SceneObject& o = engine::Template::get(name).instantiate(nullptr);
    world.frame(0);  // its first frame; physics steps come after it
    const engine::Quat start = o.transform().rotation();
    for (int i = 0; i < c.steps; ++i) world.physicsStep();
    // Multiplying the turn on the right applies it in the object's own space; on the left it would
    // be about the world's axes.
    const engine::Quat expected = start * engine::eulerDegrees(c.turn);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(o.transform().rotation(), expected)), 1.0f, 1e-6f);
    engine::destroyNow(o);
  }
}

// Replaces the fixture's b.json before the first build, so the B pieces of this track carry the
// tree.
TEST_F(SceneryWorld, StaticOnCreateMarksItsObjectBeforeTheTrackIsBatched) {
  // A set piece whose scenery asks for batching itself; its child keeps its own flag.
  files.write("templates/b.json", R"({"name": "B", "children": [{"name": "Tree", "components": [{"type": "StaticOnCreate"},
    {"type": "MeshRenderer", "mesh": "box"}], "children": [{"name": "Leaves"}]}]})");
  engine::SceneObject& creator = build(1);
  int batched = 0;
  for (engine::SceneObject* piece : track(creator)) {
    // A batched object is found under its name with BATCHED appended. Pieces without such a tree
    // are skipped, so the count below is needed to keep the loop from passing on nothing.
    engine::Transform* tree = piece->transform().find("Tree BATCHED");
    if (!tree) continue;
    ++batched;
    EXPECT_TRUE(tree->object().isStatic());
    EXPECT_FALSE(tree->child(0)->object().isStatic()) << "children are not marked";
  }
  EXPECT_GT(batched, 0) << "every B piece's tree was found static and batched";

  // Inactive in its template, it is only created, and marked, once switched on.
  files.write("templates/sleeper.json", R"({"name": "Sleeper", "active": false, "components": [{"type": "StaticOnCreate"}]})");
  engine::SceneObject& sleeper = engine::Template::get("sleeper").instantiate(nullptr);
  EXPECT_FALSE(sleeper.isStatic());
  sleeper.setActive(true);
  EXPECT_TRUE(sleeper.isStatic());
}
