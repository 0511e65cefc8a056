// The shared character as the game gets it: the committed model, clip files and controllers,
// read through the engine's own loaders and played by its own Animator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "game/core/register.h"
#include "game/player/register.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

// The path is relative to the content root, so models::get can resolve it only after SetUp has
// pointed the root at the source tree's content folder.
constexpr const char* kModel = "models/humanoid.glb";

// Records the clip events the character's clips call, with the state time they arrived at.
struct HumanoidEventProbe : Component {
  struct Call {
    std::string what;
    std::string state;
    float time;
  };
  std::vector<Call> calls;
  // Must be set before the first frame that can fire an event, because record and stateLength
  // dereference it unchecked; actor() does this.
  Animator* animator = nullptr;
  // normalizedTime is a fraction of the state, so multiplying by the state's length gives seconds
  // that compare directly with the times in the clip files. In the 0.6 second punch, a normalized
  // 0.4167 is recorded as 0.25.
  void record(const char* what) { calls.push_back({what, animator->currentStateName(), animator->normalizedTime() * stateLength()}); }
  // Looks the current state up by name in the animator's own controller to get its length. The
  // index is cast without a check, which relies on the current state belonging to that same
  // controller.
  float stateLength() const {
    const AnimatorController& c = *animator->controller;
    return c.states()[static_cast<size_t>(c.stateIndex(animator->currentStateName()))].length();
  }
  void TriggerSound() { record("TriggerSound"); }
  void EnemyHit() { record("EnemyHit"); }
  void InvokeFirst() { record("InvokeFirst"); }
};

class Humanoid : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is rebuilt for each test but the type registry is global to the process, so a
    // static initialiser keeps the registration to the first SetUp.
    static const bool once = [] {
      registerAnimTypes(TypeRegistry::global());
      TypeRegistry::global()
          .component<HumanoidEventProbe>("HumanoidEventProbe")
          .op("TriggerSound", &HumanoidEventProbe::TriggerSound)
          .op("EnemyHit", &HumanoidEventProbe::EnemyHit)
          .op("InvokeFirst", &HumanoidEventProbe::InvokeFirst);
      return true;
    }();
    (void)once;
    // The content root is shared by the whole process. It is saved here so that TearDown can put
    // it back for whichever test runs next.
    previous_ = content::root();
    content::setRoot(std::filesystem::path(BD_SOURCE_DIR) / "content");
    // The assets and both caches are emptied after the root changes and before the model is
    // fetched, so nothing loaded under another root can be handed back here.
    Assets::global().reset();
    models::clearCache();
    clips::clearCache();
    model = models::get(kModel);
  }
  void TearDown() override {
    Assets::global().reset();
    models::clearCache();
    clips::clearCache();
    content::setRoot(previous_);
  }

  const Skeleton& skeleton() const { return *model->skins.at(0).skeleton; }
  const SkinnedMesh& body() const { return *model->meshes.at(0); }
  AnimatorController& controller(const char* name) { return Assets::global().get<AnimatorController>(name); }

  // The model in the test scene, posed by hand: a clip sampled at a time, or the bind pose.
  struct Posed {
    const Model* model = nullptr;
    SceneObject* root = nullptr;
    SkinnedMeshRenderer* skin = nullptr;
    Vec3 bone(const char* name) const { return findBone(root->transform(), name)->position(); }
    // Writes the clip's pose at one time straight into the bones, with no animator involved. Only
    // bones with a track are touched, so the gloves just follow their hands. It changes the shared
    // instance and returns it, which allows p.at(clip, t).bone(name); a later at() replaces that
    // pose.
    Posed& at(const AnimationClip& clip, float time) {
      for (const BoneTrack& track : clip.tracks) {
        Transform* b = findBone(root->transform(), track.bone);
        // The sample starts from the model's own pose for the node, so anything the track does not
        // write falls back to rest and not to what an earlier at() left. The node index is used
        // unchecked: every track must name a node of the model.
        BonePose bp = model->nodes[static_cast<size_t>(model->findNode(track.bone))].pose;
        track.sample(time, bp);
        b->setLocalPosition(bp.position);
        b->setLocalRotation(bp.rotation);
        b->setLocalScale(bp.scale);
      }
      return *this;
    }
  };
  // Makes a fresh instance in the test scene and adds no Animator, so the bones stay where at()
  // puts them. The skinned renderer is found on the child named Body, which the model must have.
  Posed posed() {
    Posed p;
    p.model = model.get();
    p.root = &model->instantiate(w.scene());
    p.skin = p.root->transform().find("Body")->object().getComponent<SkinnedMeshRenderer>();
    return p;
  }

  // A character run by a controller, with the probe on the animated object.
  struct Actor {
    Animator* animator = nullptr;
    HumanoidEventProbe* probe = nullptr;
  };
  Actor actor(const char* controllerName) {
    SceneObject& root = model->instantiate(w.scene());
    Actor a;
    a.probe = &root.addComponent<HumanoidEventProbe>();
    a.animator = &root.addComponent<Animator>();
    a.animator->controller = &controller(controllerName);
    // The link back has to be in place before any frame runs, since the first clip event makes the
    // probe read the animator's state and time.
    a.probe->animator = a.animator;
    return a;
  }
  // Steps frames until the animator is in `state` and no longer fading, at most `seconds`.
  bool runUntil(Animator& a, const std::string& state, float seconds) {
    // The state is tested before each frame, so an animator already settled there costs no frame.
    // The limit counts 60 frames to the second plus one spare: 0.5 seconds gives 31 frames. The
    // test after the loop covers the last of them.
    for (int i = 0; i < static_cast<int>(seconds * 60) + 1; ++i) {
      if (a.currentStateName() == state && !a.isInTransition()) return true;
      w.frame();
    }
    return a.currentStateName() == state && !a.isInTransition();
  }

  std::shared_ptr<const Model> model;
  // Declared after the model, so it is destroyed first and the fixture still holds the model while
  // the scene's instances go away.
  TestWorld w;

 private:
  std::filesystem::path previous_;
};

// --- the model ----------------------------------------------------------------------------------

TEST_F(Humanoid, SkeletonHasTheNamedBonesUnderTheHips) {
  // bone, parent
  const std::map<std::string, std::string> expected = {{"Hips", ""},
                                                       {"Spine", "Hips"},
                                                       {"Chest", "Spine"},
                                                       {"Neck", "Chest"},
                                                       {"Head", "Neck"},
                                                       {"ShoulderL", "Chest"},
                                                       {"ShoulderR", "Chest"},
                                                       {"UpperArmL", "ShoulderL"},
                                                       {"UpperArmR", "ShoulderR"},
                                                       {"ForeArmL", "UpperArmL"},
                                                       {"ForeArmR", "UpperArmR"},
                                                       {"HandL", "ForeArmL"},
                                                       {"HandR", "ForeArmR"},
                                                       {"GloveL", "HandL"},
                                                       {"GloveR", "HandR"},
                                                       {"UpperLegL", "Hips"},
                                                       {"UpperLegR", "Hips"},
                                                       {"LowerLegL", "UpperLegL"},
                                                       {"LowerLegR", "UpperLegR"},
                                                       {"FootL", "LowerLegL"},
                                                       {"FootR", "LowerLegR"}};
  const Skeleton& s = skeleton();
  // The count is compared before the names: together with the lookup below, a missing bone and an
  // extra one both fail. The table holds 21 bones, and a bone with a negative parent index is
  // matched against the empty parent name.
  ASSERT_EQ(s.boneCount(), static_cast<int>(expected.size()));
  for (const Bone& b : s.bones) {
    ASSERT_TRUE(expected.count(b.name)) << "unexpected bone " << b.name;
    EXPECT_EQ(b.parent < 0 ? std::string() : s.bones[static_cast<size_t>(b.parent)].name, expected.at(b.name)) << b.name;
  }

  // Standing on the ground, about 1.8 tall, facing +z with its right hand on +x.
  const SkinnedMesh& m = body();
  // The limits start far outside any real height so the first vertex replaces both. A mesh without
  // vertices would leave them there and fail the two height checks.
  float lo = 1e9f, hi = -1e9f;
  for (const Vec3& p : m.positions) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  EXPECT_NEAR(lo, 0.0f, 0.01f);
  EXPECT_NEAR(hi, 1.8f, 0.05f);
  Posed bind = posed();
  // The signs matter as much as the distances: a model exported mirrored, or with left and right
  // swapped, would put HandR on negative x.
  EXPECT_GT(bind.bone("HandR").x, 0.2f);
  EXPECT_LT(bind.bone("HandL").x, -0.2f);
  EXPECT_GT(bind.bone("FootR").x, 0.0f);
}

TEST_F(Humanoid, BodyMeshIsLowPolyColouredAndSmoothlySkinned) {
  const SkinnedMesh& m = body();
  const size_t triangles = m.indices.size() / 3;
  EXPECT_GE(triangles, 1000u);
  EXPECT_LE(triangles, 3000u);
  ASSERT_EQ(m.colors.size(), m.positions.size());
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.joints.size(), m.positions.size());

  // Enough distinct colours for skin, shirt, shorts, shoes and gloves.
  std::vector<uint32_t> colours;
  // Each colour is rounded to 8 bits a channel and packed into one integer, red lowest, so that
  // equal colours compare exactly. For example (1, 0.5, 0) becomes 255 + 128 * 256 = 33023. Alpha
  // is left out.
  for (const Vec4& c : m.colors)
    colours.push_back(uint32_t(std::lround(c.r * 255)) | uint32_t(std::lround(c.g * 255)) << 8 | uint32_t(std::lround(c.b * 255)) << 16);
  // std::unique only drops equal neighbours, so the values must be sorted first. The distance to
  // the iterator it returns is the number of distinct colours.
  std::sort(colours.begin(), colours.end());
  EXPECT_GE(std::unique(colours.begin(), colours.end()) - colours.begin(), 5);

  // Weights sum to one, and every bendable joint has vertices shared with its parent, so it bends
  // rather than creases.
  const Skeleton& s = skeleton();
  std::map<std::string, int> blended;
  for (size_t v = 0; v < m.positions.size(); ++v) {
    const Vec4& wt = m.weights[v];
    ASSERT_NEAR(wt.x + wt.y + wt.z + wt.w, 1.0f, 0.01f) << "vertex " << v;
    // Tries every ordered pair of the vertex's four influences and counts it for the child when
    // the second bone is the first one's parent. A vertex with Chest 0.6 and Spine 0.4 adds one to
    // Chest; the reversed pair adds nothing, as Spine's parent is Hips. Weights under 0.1 are too
    // faint to count as blending.
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        if (wt[a] < 0.1f || wt[b] < 0.1f) continue;
        const Bone& child = s.bones[m.joints[v][static_cast<size_t>(a)]];
        if (child.parent == static_cast<int>(m.joints[v][static_cast<size_t>(b)])) ++blended[child.name];
      }
  }
  // A joint that was never counted reads as zero from the map, so it fails here with its name in
  // the message.
  for (const char* joint : {"Spine", "Chest", "Neck", "Head", "UpperArmL", "ForeArmL", "HandR", "UpperLegR", "LowerLegL", "FootR"})
    EXPECT_GT(blended[joint], 8) << joint << " has no vertices blended with its parent";
}

// Widths measured on the skinned result, the way the renderer's CPU path deforms it.
struct Girth {
  float chest = 0;        // full width of the torso at shoulder height, arms excluded
  float upperArm = 0;     // mean distance of the right upper arm's vertices from its own axis
  float thigh = 0;        // the same for the right thigh
  float headForward = 0;  // the front of the face
};

TEST_F(Humanoid, StrongAndWeakShapesAreObviouslyBulkierAndThinner) {
  const SkinnedMesh& m = body();
  // The order is part of the contract, not just the names: measure() below sets the weights by
  // index, 0 for Strong and 1 for Weak.
  ASSERT_EQ(m.blendShapes.size(), 2u);
  EXPECT_EQ(m.blendShapes[0].name, "Strong");
  EXPECT_EQ(m.blendShapes[1].name, "Weak");
  for (const BlendShape& b : m.blendShapes) {
    float most = 0;
    for (const Vec3& d : b.positionDeltas) most = std::max(most, glm::length(d));
    EXPECT_GT(most, 0.05f) << b.name << " should move vertices by a visible amount";
  }

  const Skeleton& s = skeleton();
  const int chest = s.find("Chest"), upperArm = s.find("UpperArmR"), thigh = s.find("UpperLegR"), head = s.find("Head");
  // Gives the bone with the largest weight on a vertex; on a tie the earlier slot wins. Weights
  // 0.2, 0.5, 0.3, 0 pick slot 1. This assigns each vertex to one body part, which is how arms are
  // kept out of the chest width.
  auto dominant = [&](size_t v) {
    int best = 0;
    for (int k = 1; k < 4; ++k)
      if (m.weights[v][k] > m.weights[v][best]) best = k;
    return static_cast<int>(m.joints[v][static_cast<size_t>(best)]);
  };
  Posed p = posed();
  // Thickness about the limb's own axis: a shape may also move a limb a little (Strong sets the
  // arms out past its chest), which is no change of girth.
  auto girth = [](const std::vector<Vec3>& pts, Vec3 axis) {
    Vec3 c(0.0f);
    for (const Vec3& q : pts) c += q;
    // The size is raised to at least one so an empty selection gives a girth of zero and not a
    // division by zero.
    c /= static_cast<float>(std::max<size_t>(pts.size(), 1));
    float sum = 0;
    // The length of a cross product with a unit vector is the distance from the line along it, so
    // the axis must be normalised. With axis (0, 1, 0) an offset of (3, 4, 0) counts as 3: its
    // position along the limb drops out.
    for (const Vec3& q : pts) sum += glm::length(glm::cross(q - c, axis));
    return sum / static_cast<float>(std::max<size_t>(pts.size(), 1));
  };
  // Taken once from the unshaped instance, from shoulder to elbow, and used for all three
  // measurements. Its direction could be reversed without changing the result, as only the length
  // of the cross product is used.
  const Vec3 armAxis = glm::normalize(p.bone("ForeArmR") - p.bone("UpperArmR"));
  auto measure = [&](float strong, float weak) {
    // Both weights are written on every call, since the same renderer is measured three times and
    // the previous shape would otherwise still be mixed in. A full shape is 100, not 1.
    p.skin->setBlendShapeWeight(0, strong);
    p.skin->setBlendShapeWeight(1, weak);
    std::vector<Vec3> pos, nrm, arm, leg;
    p.skin->skin(pos, nrm);
    Girth g;
    float lo = 1e9f, hi = -1e9f, front = -1e9f;
    for (size_t v = 0; v < pos.size(); ++v) {
      // The weights come from the mesh and the position from the skinned output, so this relies on
      // skinning keeping the vertex order.
      const int bone = dominant(v);
      if (bone == chest && pos[v].y > 1.28f && pos[v].y < 1.42f) {
        lo = std::min(lo, pos[v].x);
        hi = std::max(hi, pos[v].x);
      }
      if (bone == upperArm) arm.push_back(pos[v]);
      if (bone == thigh && pos[v].y < 0.85f) leg.push_back(pos[v]);
      if (bone == head) front = std::max(front, pos[v].z);
    }
    g.chest = hi - lo;
    g.upperArm = girth(arm, armAxis);
    g.thigh = girth(leg, Vec3(0, 1, 0));
    g.headForward = front;
    return g;
  };
  // The limits are ratios to the unshaped body, so they survive small changes to the model. A base
  // chest of 0.40 would need more than 0.52 when strong and less than 0.32 when weak.
  const Girth base = measure(0, 0), strong = measure(100, 0), weak = measure(0, 100);
  EXPECT_GT(strong.chest, base.chest * 1.3f);
  EXPECT_GT(strong.upperArm, base.upperArm * 1.35f);
  EXPECT_GT(strong.thigh, base.thigh * 1.15f);
  EXPECT_LT(weak.chest, base.chest * 0.8f);
  EXPECT_LT(weak.upperArm, base.upperArm * 0.65f);
  EXPECT_LT(weak.thigh, base.thigh * 0.85f);
  EXPECT_GT(weak.headForward, base.headForward + 0.04f) << "the weak shape hangs its head forward";
}

// --- clips --------------------------------------------------------------------------------------

struct ClipCase {
  const char* name;
  float length;
  bool loop;
};
// The clips expected inside the model file itself, by their names there. The loop flag here says
// whether the first and last poses must meet; the flag the game's clip files carry is checked
// separately in ClipFilesCarryTheirLoopsAndEvents.
const ClipCase kClips[] = {
    {"Idle", 2.0f, true},    {"Run", 0.6f, true},          {"Punch1", 0.5f, false},  {"Punch2", 0.6f, false},
    {"Punch3", 0.7f, false}, {"PlayerPunch", 0.6f, false}, {"Stumble", 1.0f, false}, {"FinishPunch", 1.2f, false},
    {"Victory", 1.0f, true}, {"Defeat", 1.6f, false},      {"Running", 0.6f, true},  {"Boxing", 0.6f, true},
    {"Walk", 1.0f, true},    {"IdleBoxing", 0.8f, true},   {"Left", 0.45f, false},   {"Right", 0.45f, false},
    {"Hit", 0.5f, false},
};

TEST_F(Humanoid, EveryClipIsThereWithItsLengthAndTheSameBones) {
  std::vector<std::string> bonesOfFirst;
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    auto clip = model->findClip(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length, c.length, 0.001f);
    std::vector<std::string> bones;
    for (const BoneTrack& t : clip->tracks) bones.push_back(t.bone);
    // Track order does not matter, only the set of bones, so the names are sorted before they are
    // compared with the first clip's.
    std::sort(bones.begin(), bones.end());
    // A bone one clip animates and the next leaves alone would keep the old clip's pose.
    if (bonesOfFirst.empty()) bonesOfFirst = bones;
    EXPECT_EQ(bones, bonesOfFirst);
    // The glove runner scales the gloves; a clip that keyed them would undo it every frame.
    EXPECT_LT(clip->trackIndex("GloveL"), 0);
    EXPECT_LT(clip->trackIndex("GloveR"), 0);

    if (!c.loop) continue;
    // A loop ends on the pose it starts with, or it hitches every cycle.
    for (const BoneTrack& t : clip->tracks) {
      BonePose a, b;
      t.sample(0, a);
      t.sample(clip->length, b);
      // A quaternion and its negative are the same rotation, hence the absolute value. For unit
      // quaternions the dot product is the cosine of half the angle between them, so 0.9999 allows
      // about 1.6 degrees.
      EXPECT_GT(std::fabs(glm::dot(a.rotation, b.rotation)), 0.9999f) << t.bone;
      EXPECT_LT(glm::length(a.position - b.position), 0.001f) << t.bone;
    }
  }
  EXPECT_EQ(bonesOfFirst.size(), 19u) << "every bone but the two gloves";
}

// Ties a clip file to the model clip it must match in length, and lists its events as seconds and
// operation name in the order they must appear.
struct EventCase {
  const char* file;
  const char* from;
  bool loop;
  std::vector<std::pair<float, std::string>> events;
};

TEST_F(Humanoid, ClipFilesCarryTheirLoopsAndEvents) {
  const std::vector<EventCase> cases = {
      {"anims/run.json", "Run", true, {{0.15f, "TriggerSound"}, {0.45f, "TriggerSound"}}},
      {"anims/player_punch.json", "PlayerPunch", false, {{0.25f, "EnemyHit"}}},
      {"anims/finish_punch.json",
       "FinishPunch",
       false,
       {{0.1f, "InvokeSecond"}, {0.62f, "InvokeThird"}, {0.72f, "InvokeFirst"}, {0.72f, "InvokeFourth"}, {1.0f, "InvokeFifth"}}},
      {"anims/punch1.json", "Punch1", false, {}},
      {"anims/punch2.json", "Punch2", false, {}},
      {"anims/punch3.json", "Punch3", false, {}},
      {"anims/idle.json", "Idle", true, {}},
      {"anims/stumble.json", "Stumble", false, {}},
      {"anims/victory.json", "Victory", true, {}},
      {"anims/defeat.json", "Defeat", false, {}},
      {"anims/running.json", "Running", true, {}},
      {"anims/boxing.json", "Boxing", true, {}},
      {"anims/walk.json", "Walk", true, {}},
      {"anims/idle_boxing.json", "IdleBoxing", true, {}},
      {"anims/left.json", "Left", false, {}},
      {"anims/right.json", "Right", false, {}},
      {"anims/hit.json", "Hit", false, {}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto clip = clips::get(c.file);
    EXPECT_EQ(clip->loop, c.loop);
    EXPECT_NEAR(clip->length, model->findClip(c.from)->length, 1e-6f);
    ASSERT_EQ(clip->events().size(), c.events.size());
    // Events are compared position by position, so their order counts even at equal times: in the
    // finisher InvokeFirst must precede InvokeFourth, though both are at 0.72.
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_NEAR(clip->events()[i].time, c.events[i].first, 1e-6f);
      EXPECT_EQ(clip->events()[i].operation, c.events[i].second);
    }
  }

  // The operations the events call are the game's own.
  game::registerCoreTypes(TypeRegistry::global());
  game::registerPlayerTypes(TypeRegistry::global());
  for (auto [type, op] : {std::pair{"StepManager", "TriggerSound"},
                          {"PlayerAnimController", "EnemyHit"},
                          {"ExtendedAnimationEvent", "InvokeFirst"},
                          {"ExtendedAnimationEvent", "InvokeSecond"},
                          {"ExtendedAnimationEvent", "InvokeThird"},
                          {"ExtendedAnimationEvent", "InvokeFourth"},
                          {"ExtendedAnimationEvent", "InvokeFifth"}}) {
    const TypeInfo* info = TypeRegistry::global().find(type);
    ASSERT_NE(info, nullptr) << type;
    EXPECT_NE(info->op(op), nullptr) << type << " offers no " << op;
  }
}

TEST_F(Humanoid, EventsComeWhereThePoseShowsThem) {
  // Footfalls: the landing foot is on the ground, the other one up in the air.
  auto run = clips::get("anims/run.json");
  const SkinnedMesh& m = body();
  const int footL = skeleton().find("FootL"), footR = skeleton().find("FootR");
  Posed p = posed();
  for (const ClipEvent& e : run->events()) {
    // The two run events differ only in time: the one at 0.15 belongs to the left foot, the one at
    // 0.45 to the right.
    const bool left = std::fabs(e.time - 0.15f) < 0.01f;
    p.at(*run, e.time);
    std::vector<Vec3> pos, nrm;
    p.skin->skin(pos, nrm);
    float lowL = 1e9f, lowR = 1e9f;
    for (size_t v = 0; v < pos.size(); ++v) {
      // Only the first influence is read, and a weight of at least half there means no other bone
      // outweighs it. Vertices shared more evenly with the shin are left out of the foot's lowest
      // point.
      if (m.weights[v].x < 0.5f) continue;
      if (m.joints[v][0] == footL) lowL = std::min(lowL, pos[v].y);
      if (m.joints[v][0] == footR) lowR = std::min(lowR, pos[v].y);
    }
    EXPECT_NEAR(left ? lowL : lowR, 0.0f, 0.03f) << "footfall at " << e.time;
    EXPECT_GT(left ? lowR : lowL, 0.08f) << "footfall at " << e.time;
  }

  // Impacts: the punching glove is at its furthest at the event, to within a few centimetres.
  struct Impact {
    const char* file;
    const char* event;
    const char* glove;
    Vec3 along;  // the direction the punch travels
  };
  for (const Impact& c : {Impact{"anims/player_punch.json", "EnemyHit", "GloveR", {0, 0, 1}},
                          Impact{"anims/finish_punch.json", "InvokeFirst", "GloveR", {0, 1, 0}}}) {
    SCOPED_TRACE(c.file);
    auto clip = clips::get(c.file);
    const auto& events = clip->events();
    // Takes the time from the clip file's own event, so moving the event away from the fist's
    // furthest point fails the test without any number here changing.
    auto impact = std::find_if(events.begin(), events.end(), [&](const ClipEvent& e) { return e.operation == c.event; });
    ASSERT_NE(impact, events.end());
    const float hit = impact->time;
    float furthest = -1e9f;
    // Walks the clip in steps of a sixtieth of a second and projects the glove onto the punch
    // direction. The dot product with a unit axis is the distance travelled that way: forward for
    // the punch, upward for the finisher.
    for (float t = 0; t <= clip->length; t += 1.0f / 60) furthest = std::max(furthest, glm::dot(p.at(*clip, t).bone(c.glove), c.along));
    EXPECT_GT(glm::dot(p.at(*clip, hit).bone(c.glove), c.along), furthest - 0.04f);
    // And it travels there: a wind-up a clear distance behind the impact.
    EXPECT_LT(glm::dot(p.at(*clip, hit * 0.5f).bone(c.glove), c.along), furthest - 0.3f);
  }
  // The enemies' punches land around the middle of their clips.
  for (const char* name : {"Punch1", "Punch2", "Punch3"}) {
    auto clip = model->findClip(name);
    float best = 0, furthest = -1e9f;
    for (float t = 0; t <= clip->length; t += 1.0f / 60) {
      p.at(*clip, t);
      const float reach = std::max(p.bone("GloveL").z, p.bone("GloveR").z);
      // The strict comparison keeps the first moment of greatest reach if the fist is held out.
      // For the 0.5 second Punch1 that moment must lie between 0.175 and 0.30 seconds.
      if (reach > furthest) furthest = reach, best = t;
    }
    EXPECT_GE(best / clip->length, 0.35f) << name;
    EXPECT_LE(best / clip->length, 0.6f) << name;
    EXPECT_GT(furthest, 0.45f) << name << " should reach out in front";
  }
}

// --- controllers --------------------------------------------------------------------------------

TEST_F(Humanoid, ControllersLoadWithTheirStatesAndParameters) {
  struct Case {
    const char* name;
    std::vector<std::string> states;
    std::vector<std::string> triggers;
    const char* defaultState;
    // Defaults to empty so that the three controllers driven by triggers alone can leave it out.
    std::vector<std::string> bools = {};
  };
  const Case cases[] = {
      {"PlayerAnimator",
       {"Idle", "Run", "Punch", "Stumble", "FinishPunch", "Victory", "Defeat"},
       {"Start", "Punch", "Stumble", "FinishPunch", "Victory", "Defeat"},
       "Idle"},
      {"EnemyAnimator", {"Idle", "Punch1", "Punch2", "Punch3", "Victory", "Defeat"}, {"Victory", "Defeat"}, "Idle"},
      {"ChampAnimator", {"Idle", "FinishPunch", "Victory", "Defeat"}, {"FinishPunch", "Victory", "Defeat"}, "Idle"},
      {"GloveRunnerAnimator",
       {"Running", "Boxing", "Victory", "Walk", "IdleBoxing", "Left", "Right", "Hit"},
       {"Left", "Right", "Hit"},
       "IdleBoxing",
       {"Running", "Boxing", "Victory", "Walk", "IdleBoxing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatorController& ctl = controller(c.name);
    // Equal counts plus finding every listed name means the controller has no state beyond the
    // list.
    ASSERT_EQ(ctl.states().size(), c.states.size());
    for (const std::string& s : c.states) {
      const int i = ctl.stateIndex(s);
      ASSERT_GE(i, 0) << s;
      EXPECT_NE(ctl.states()[static_cast<size_t>(i)].clip, nullptr) << s;
    }
    for (const auto& [names, type] : {std::pair{&c.triggers, ParameterType::Trigger}, {&c.bools, ParameterType::Bool}})
      for (const std::string& p : *names) {
        const int i = ctl.parameterIndex(p);
        ASSERT_GE(i, 0) << p;
        EXPECT_EQ(ctl.parameters()[static_cast<size_t>(i)].type, type) << p;
      }
    // Every expected parameter was found above, so an equal total rules out any further one, of
    // whatever type.
    EXPECT_EQ(ctl.parameters().size(), c.triggers.size() + c.bools.size());
    EXPECT_EQ(ctl.states()[static_cast<size_t>(ctl.defaultState())].name, c.defaultState);
  }
}

TEST_F(Humanoid, PlayerRunsPunchesAndFinishesWithItsEventsOnTime) {
  Actor a = actor("PlayerAnimator");
  Animator& an = *a.animator;
  EXPECT_EQ(an.currentStateName(), "Idle");
  an.setTrigger("Start");
  ASSERT_TRUE(runUntil(an, "Run", 0.5f));
  // Footfalls passed during the fade are dropped, or the count of two below would depend on how
  // long the fade took.
  a.probe->calls.clear();
  // 36 frames are 0.6 seconds, the length of the run clip. A full cycle passes each of its two
  // events once, wherever in the cycle it starts.
  w.frames(36);  // one run cycle after the fade: both feet land once
  ASSERT_EQ(a.probe->calls.size(), 2u);
  for (const auto& call : a.probe->calls) EXPECT_EQ(call.what, "TriggerSound");

  // A punch lands once, at its impact, and the run picks up again.
  a.probe->calls.clear();
  an.setTrigger("Punch");
  w.frame();
  EXPECT_EQ(an.currentStateName(), "Punch");
  ASSERT_TRUE(runUntil(an, "Run", 1.0f));
  // The frame that leaves the run may still pass a footfall; only the punch's own events count.
  auto only = [&](const char* what) {
    // Filters the probe's list as it stands at the moment of the call, so the same helper serves
    // again after the list is cleared for the finisher.
    std::vector<HumanoidEventProbe::Call> out;
    for (const auto& call : a.probe->calls)
      if (call.what == what) out.push_back(call);
    return out;
  };
  const auto hits = only("EnemyHit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].state, "Punch");
  // An event is noticed on a frame, not at its exact time, so up to one frame of difference is
  // allowed, plus a little for rounding.
  EXPECT_NEAR(hits[0].time, 0.25f, 1.0f / 60 + 0.001f);

  // The game stumbles and finishes by playing the states by name.
  an.play("Stumble");
  ASSERT_TRUE(runUntil(an, "Run", 1.5f));

  a.probe->calls.clear();
  an.play("FinishPunch");
  w.frame();
  EXPECT_EQ(an.currentStateName(), "FinishPunch");
  // The finisher leaves for Victory by itself, with no trigger set. The limit gives the 1.2 second
  // clip another 0.4 seconds to fade out.
  ASSERT_TRUE(runUntil(an, "Victory", 1.6f)) << "after the finisher the fist pump follows";
  const auto launches = only("InvokeFirst");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].state, "FinishPunch");
  EXPECT_NEAR(launches[0].time, 0.72f, 1.0f / 60 + 0.001f);

  an.setTrigger("Defeat");
  EXPECT_TRUE(runUntil(an, "Defeat", 0.5f));
}

TEST_F(Humanoid, EnemiesAndTheChampReachEveryState) {
  Actor enemy = actor("EnemyAnimator");
  for (const char* punch : {"Punch1", "Punch2", "Punch3"}) {
    SCOPED_TRACE(punch);
    // The enemy controller has triggers only for Victory and Defeat, so its punches are started by
    // state name.
    enemy.animator->play(punch);
    w.frame();
    EXPECT_EQ(enemy.animator->currentStateName(), punch);
    EXPECT_TRUE(runUntil(*enemy.animator, "Idle", 1.0f)) << "a punch goes back to the guard";
  }
  EXPECT_TRUE(enemy.probe->calls.empty()) << "the game plays the hit feel itself";

  struct Step {
    const char* controller;
    const char* trigger;
  };
  // Each trigger has the name of the state it leads to. Steps on one controller run on from each
  // other, so Defeat is entered from Victory for the enemy and from FinishPunch for the champion,
  // not from a fresh Idle.
  const Step steps[] = {{"EnemyAnimator", "Victory"},
                        {"EnemyAnimator", "Defeat"},
                        {"ChampAnimator", "FinishPunch"},
                        {"ChampAnimator", "Defeat"},
                        {"ChampAnimator", "Victory"}};
  std::map<std::string, Actor> actors;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.controller) + " " + s.trigger);
    // An actor is made at its controller's first step and then reused, which carries its state
    // into the next step.
    if (!actors.count(s.controller)) actors[s.controller] = actor(s.controller);
    Animator& an = *actors[s.controller].animator;
    an.setTrigger(s.trigger);
    EXPECT_TRUE(runUntil(an, s.trigger, 0.5f)) << "in " << an.currentStateName();
  }
}

TEST_F(Humanoid, GloveRunnerFollowsItsGameThroughTheLevelAndTheBossFight) {
  // The parameters the glove runner's code sets, in the order it sets them.
  Actor a = actor("GloveRunnerAnimator");
  Animator& an = *a.animator;
  EXPECT_EQ(an.currentStateName(), "IdleBoxing");
  an.setBool("Running", true);  // the first touch
  ASSERT_TRUE(runUntil(an, "Running", 0.5f));
  an.setBool("Boxing", true);  // something in reach
  ASSERT_TRUE(runUntil(an, "Boxing", 0.5f));
  w.frames(30);
  EXPECT_EQ(an.currentStateName(), "Boxing") << "running and boxing both held: it keeps boxing";
  // Running is still held, so clearing Boxing alone must bring the run back.
  an.setBool("Boxing", false);
  ASSERT_TRUE(runUntil(an, "Running", 0.5f));
  // Bools stay set until cleared, unlike the triggers used for the taps. Each change of phase
  // therefore clears the old one and sets the new one with no frame between, so the animator sees
  // both together.
  an.setBool("Running", false);  // the end of the track
  an.setBool("Victory", true);
  ASSERT_TRUE(runUntil(an, "Victory", 0.5f));
  an.setBool("Victory", false);
  an.setBool("Walk", true);
  ASSERT_TRUE(runUntil(an, "Walk", 0.5f));
  an.setBool("Walk", false);
  an.setBool("IdleBoxing", true);
  ASSERT_TRUE(runUntil(an, "IdleBoxing", 0.5f));
  // Taps alternate the fists; each punch goes back to the guard.
  for (const char* side : {"Right", "Left", "Right"}) {
    SCOPED_TRACE(side);
    an.setTrigger(side);
    // The 0.3 second limit is shorter than the 0.45 second jab, so the fade in has to finish while
    // the punch is still playing.
    ASSERT_TRUE(runUntil(an, side, 0.3f));
    ASSERT_TRUE(runUntil(an, "IdleBoxing", 0.8f));
  }

  // The boss, on the same controller, answers every hit, again and again.
  Actor boss = actor("GloveRunnerAnimator");
  boss.animator->setTrigger("Hit");
  ASSERT_TRUE(runUntil(*boss.animator, "Hit", 0.3f));
  // 12 frames are 0.2 seconds, 0.4 of the 0.5 second clip. Without a restart the normalized time
  // would be past that two frames later, so a value under 0.3 shows that the second trigger began
  // the clip anew even though Hit was already playing.
  w.frames(12);
  boss.animator->setTrigger("Hit");
  w.frames(2);
  EXPECT_EQ(boss.animator->currentStateName(), "Hit");
  EXPECT_LT(boss.animator->normalizedTime(), 0.3f) << "a second hit starts the clip again";
  EXPECT_TRUE(runUntil(*boss.animator, "IdleBoxing", 1.0f));
}

}  // namespace
