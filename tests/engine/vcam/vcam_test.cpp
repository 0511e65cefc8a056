/*
 * Moves targets about in a test world, runs frames and checks where virtual cameras put the real
 * one. In each frame a virtual camera works out its state from what it follows and looks at, and
 * its extensions may change that state after each stage. The live one, chosen by priority, then
 * drives the position, rotation and lens of the main camera, with any impulse shake added on top.
 * Changes to targets and settings show only once a frame has run. The last two tests cover the
 * camera's own projection and the loading of these components from a scene.
 */
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "engine/vcam/vcam.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The tolerance holds for each axis by itself, not for the distance between the points.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A camera, a target and a virtual camera following it, with nothing damped.
struct Rig {
  // Members are initialised in the order they are declared, so the world has to come first and
  // vcamObject before vcam. The references point at objects that belong to this world.
  TestWorld t;
  Camera& camera;
  SceneObject& target;
  SceneObject& vcamObject;
  VirtualCamera& vcam;

  Rig()
      : camera(t.make("Main Camera").addComponent<Camera>()),
        target(t.make("Player")),
        vcamObject(t.make("Follow Cam")),
        vcam(vcamObject.addComponent<VirtualCamera>()) {
    camera.object().setTag("MainCamera");
    vcam.follow = &target.transform();
    // With the target at the origin and nothing damped, the camera stands at exactly this offset
    // after one frame.
    vcam.followOffset = Vec3(0, 3, -8);
    vcam.damping = Vec3(0.0f);
  }
  // The position of the real camera, shake included. The state of vcam holds the position without
  // it.
  Vec3 cameraPosition() const { return camera.transform().position(); }
};

// Pins x after the Body stage and notes every stage it is called after.
struct PinX : VirtualCameraExtension {
  float x = 0;
  std::vector<int> stages;
  void postPipelineStage(VirtualCamera&, CameraStage stage, CameraState& state, float) override {
    stages.push_back(static_cast<int>(stage));
    if (stage == CameraStage::Body) state.position.x = x;
  }
};

}  // namespace

TEST(VirtualCamera, AnExtensionPinningXAfterTheBodyLeavesYAndZAlone) {
  Rig rig;
  rig.vcam.damping = Vec3(0.4f);
  auto& pin = rig.vcamObject.addComponent<PinX>();
  pin.x = 2;
  // A twin without the extension shows what y and z would have been.
  auto& twin = rig.t.make("Twin").addComponent<VirtualCamera>();
  twin.follow = rig.vcam.follow;
  twin.followOffset = rig.vcam.followOffset;
  twin.damping = rig.vcam.damping;
  // Keeps the twin below the rig's camera, so it does not drive the main camera. Its state is
  // still worked out every frame, and that is what the loop compares with.
  twin.priority = 0;

  for (int i = 0; i < 40; ++i) {
    rig.target.transform().setPosition(
        Vec3(std::sin(float(i) * 0.3f) * 4, float(i) * 0.05f, float(i) * 0.5f));  // steering, climbing, running
    rig.t.frame();
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(rig.cameraPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(rig.cameraPosition().y, twin.state().position.y);
    EXPECT_FLOAT_EQ(rig.cameraPosition().z, twin.state().position.z);
  }
  // 40 frames of four stages note 160 entries; the first two frames are enough to show the order
  // and that it repeats.
  pin.stages.resize(8);
  EXPECT_THAT(pin.stages, ElementsAre(0, 1, 2, 3, 0, 1, 2, 3)) << "called after each stage, in order";
}

TEST(VirtualCamera, FollowDampingConvergesAtAnyFrameRateAndZeroSnaps) {
  struct Case {
    const char* name;
    Vec3 damping;
    double dt;
  };
  const Case cases[] = {
      {"no damping", Vec3(0.0f), 1.0 / 60},        {"damped at 60 Hz", Vec3(0.5f), 1.0 / 60},     {"damped at 30 Hz", Vec3(0.5f), 1.0 / 30},
      {"damped at 120 Hz", Vec3(0.5f), 1.0 / 120}, {"only y damped", Vec3(0, 0.5f, 0), 1.0 / 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.vcam.damping = c.damping;
    rig.target.transform().setPosition(Vec3(1, 2, 3));
    rig.t.frame(c.dt);
    // The target at (1, 2, 3) plus the offset (0, 3, -8).
    expectNear(rig.cameraPosition(), Vec3(1, 5, -5));  // the first update after activation snaps

    const Vec3 gap(10, 10, 10);
    rig.target.transform().translate(gap);
    const Vec3 goal = Vec3(1, 5, -5) + gap;
    rig.t.frame(c.dt);
    for (int axis = 0; axis < 3; ++axis) {
      const float left = goal[axis] - rig.cameraPosition()[axis];
      // One frame leaves 10 × 0.01^(dt / 0.5) of a damped gap: about 7.4 at 30 Hz, 8.6 at 60 Hz
      // and 9.3 at 120 Hz, all between the two bounds.
      if (c.damping[axis] == 0) EXPECT_NEAR(left, 0.0f, 1e-4f) << "axis " << axis << " snaps";
      else EXPECT_THAT(left, ::testing::AllOf(::testing::Gt(5.0f), ::testing::Lt(10.0f))) << "axis " << axis << " lags";
    }
    // Damping is the time to close 99% of the gap, however the time is sliced.
    rig.t.frames(static_cast<int>(std::lround(0.5 / c.dt)) - 1, c.dt);
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(goal[axis] - rig.cameraPosition()[axis], c.damping[axis] > 0 ? 0.1f : 0.0f, 2e-3f) << "axis " << axis;
    // Two more seconds are four more damping times, each taking 99% of what is left, so the
    // remainder is far below the tolerance.
    rig.t.frames(static_cast<int>(std::lround(2.0 / c.dt)), c.dt);
    expectNear(rig.cameraPosition(), goal, 1e-3f);
  }
}

TEST(VirtualCamera, LookAtAimsTheForwardAtTheTarget) {
  const Vec3 eye(0, 10, -10);
  // The last target lies along the world's up axis, where up gives no sideways direction to build
  // a rotation from.
  const Vec3 targets[] = {{3, 0, 5}, {0, 10, 30}, {-4, 12, -30}, {0, 40, -10} /* straight up */};
  for (const Vec3& at : targets) {
    SCOPED_TRACE(::testing::Message() << "target " << at.x << "," << at.y << "," << at.z);
    Rig rig;
    // With nothing to follow, the virtual camera stays where its own object is placed.
    rig.vcam.follow = nullptr;
    rig.vcamObject.transform().setPosition(eye);
    rig.target.transform().setPosition(at);
    rig.vcam.lookAt = &rig.target.transform();
    rig.t.frame();
    expectNear(rig.camera.transform().forward(), glm::normalize(at - eye));
    expectNear(rig.cameraPosition(), eye);
  }

  Rig rig;
  rig.vcam.follow = nullptr;
  rig.vcam.lookAt = &rig.target.transform();
  rig.vcam.aimDamping = 0.3f;
  rig.vcamObject.transform().setPosition(eye);
  rig.target.transform().setPosition(Vec3(0, 10, 10));
  // The first update snaps even with damping, so the aim starts out exactly along +z.
  rig.t.frame();
  rig.target.transform().setPosition(Vec3(20, 10, -10));  // swings a right angle to the side
  rig.t.frame();
  // The dot product starts at 0 and would be 1 had the aim snapped round, so anything under 0.9
  // shows a turn still under way.
  EXPECT_LT(glm::dot(rig.camera.transform().forward(), Vec3(1, 0, 0)), 0.9f) << "damped aim turns over time";
  rig.t.frames(120);
  expectNear(rig.camera.transform().forward(), Vec3(1, 0, 0), 1e-3f);

  // Keep holds the last rotation. The target moves to the origin, well off the +x axis, and the
  // forward must not go after it.
  rig.vcam.aim = AimMode::Keep;
  rig.target.transform().setPosition(Vec3(0, 0, 0));
  rig.t.frames(10);
  expectNear(rig.camera.transform().forward(), Vec3(1, 0, 0), 1e-3f);
}

TEST(VirtualCamera, TheHighestPriorityDrivesTheMainCamera) {
  Rig rig;
  auto& other = rig.t.make("Close Cam").addComponent<VirtualCamera>();
  other.follow = rig.vcam.follow;
  other.followOffset = Vec3(0, 1, -2);
  other.damping = Vec3(0.0f);
  other.priority = 20;
  // An untagged camera in the same world, there to show that only the tagged one is moved.
  auto& spare = rig.t.make("Spare Camera").addComponent<Camera>();
  rig.t.frame();
  EXPECT_TRUE(other.isLive());
  EXPECT_EQ(Camera::main(), &rig.camera) << "the one tagged MainCamera";
  expectNear(rig.cameraPosition(), Vec3(0, 1, -2));
  expectNear(spare.transform().position(), Vec3(0.0f));  // other cameras are left alone

  // The next highest takes over within one frame and the camera jumps to its offset with no blend
  // in between.
  other.object().setActive(false);
  rig.t.frame();
  EXPECT_TRUE(rig.vcam.isLive());
  expectNear(rig.cameraPosition(), Vec3(0, 3, -8));
  rig.vcam.fieldOfView = 40;
  rig.t.frame();
  EXPECT_EQ(rig.camera.fieldOfView, 40.0f) << "the lens follows the live virtual camera";
}

TEST(ImpulseListener, AnImpulseShakesThenDiesOutWithoutDraggingTheCamera) {
  Rig rig;
  rig.vcamObject.addComponent<ImpulseListener>();
  auto& source = rig.target.addComponent<ImpulseSource>();
  source.amplitude = 0.5f;
  source.duration = 0.4f;
  source.frequency = 10;
  // Lets the camera snap to its place first, so that rest is the undisturbed position.
  rig.t.frame();
  const Vec3 rest = rig.cameraPosition();

  source.generateImpulse(Vec3(0, 0, 1));
  float biggest = 0;
  for (int i = 0; i < 24; ++i) {  // 0.4 s
    rig.t.frame();
    const Vec3 shake = rig.cameraPosition() - rest;
    biggest = std::max(biggest, std::fabs(shake.z));
    EXPECT_NEAR(shake.x, 0.0f, 1e-6f);
    EXPECT_LE(std::fabs(shake.z), 0.5f + 1e-5f);
    expectNear(rig.vcam.state().position, rest, 1e-6f);  // the raw position never moves
  }
  // The upper bound in the loop would hold without any shake at all, so this asks for a swing that
  // can be seen.
  EXPECT_GT(biggest, 0.2f);
  // The 25th frame lies past the 0.4 s. The position must then equal rest exactly, which also
  // shows that the shake did not build up in it.
  rig.t.frame();
  EXPECT_EQ(rig.cameraPosition(), rest) << "nothing left after the duration";
  EXPECT_EQ(CameraSystem::of(rig.t.world).impulseCount(), 0u);

  // Paused, a shake holds still rather than jumping ahead.
  source.generateImpulse();
  rig.t.frames(3);
  const Vec3 held = rig.cameraPosition();
  rig.t.world.clock().setTimeScale(0);
  // 30 frames are 0.5 s, longer than the whole impulse: counted in real time it would have ended
  // and let the camera go.
  rig.t.frames(30);
  EXPECT_EQ(rig.cameraPosition(), held);
}

TEST(Camera, ProjectsFromTheBottomLeftAlongItsForward) {
  struct Case {
    const char* name;
    Vec3 euler;
    Vec3 local;   // the point in the camera's own space: right, up, forward
    Vec2 screen;  // where it lands, pixels
    bool orthographic = false;
  };
  // 60 degrees vertical on 540x960: at depth d the screen's top edge is d * tan(30) up.
  const float h = 10 * std::tan(30 * kDeg2Rad);
  // h is 10 × tan(30°) = 5.77 and w is 5.77 × 540/960 = 3.25, half the height and width of the
  // view at depth 10. The orthographic half width is 5 × 540/960 = 2.81 at any depth.
  const float w = h * 540.0f / 960.0f;
  const float ow = 5 * 540.0f / 960.0f;  // half the width of an orthographic view 5 high
  const Case cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 10}, {270, 480}},
      {"straight ahead of a turned camera", {20, 135, 0}, {0, 0, 10}, {270, 480}},
      {"on the right edge", {0, 0, 0}, {w, 0, 10}, {540, 480}},
      {"at the top edge of a turned camera", {0, -90, 0}, {0, h, 10}, {270, 960}},
      {"bottom-left corner", {10, 30, 0}, {-w, -h, 10}, {0, 0}},
      {"orthographic top-right corner", {0, 45, 0}, {ow, 5, 10}, {540, 960}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld t;
    auto& cam = t.make("Cam").addComponent<Camera>();
    cam.orthographic = c.orthographic;
    cam.transform().setPosition(Vec3(1, 2, 3));
    cam.transform().setEulerAngles(c.euler);
    // Turns the local point into a world point with the camera's own rotation, so one expected
    // pixel holds for any way the camera faces.
    const Vec3 world = cam.transform().position() + cam.transform().rotation() * c.local;
    const Vec3 s = cam.worldToScreenPoint(world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f) << "depth along the forward";
    // The z of a screen point carries the depth, and without it the way back to the world point
    // would be ambiguous.
    expectNear(cam.screenToWorldPoint(s), world, 1e-3f);
    const CameraRay ray = cam.screenPointToRay(Vec2(s));
    const Vec3 toWorld = world - ray.origin;
    expectNear(glm::normalize(toWorld), ray.direction, 1e-4f);  // the ray passes through the point
    // The ray starts on the near plane and not at the camera, so its origin is nearClip ahead when
    // measured along the forward.
    EXPECT_NEAR(glm::dot(ray.origin - cam.transform().position(), cam.transform().forward()), cam.nearClip, 1e-4f);
  }

  // The view matrix agrees: straight ahead is view-space -z, right is +x.
  TestWorld t;
  auto& cam = t.make("Cam").addComponent<Camera>();
  cam.transform().setEulerAngles(Vec3(0, 90, 0));  // looking along world +x
  const Vec4 v = cam.viewMatrix() * Vec4(5, 0, 0, 1);
  expectNear(Vec3(v), Vec3(0, 0, -5));
  // The point is still straight ahead, so it moves to the middle of the new width, 1080 / 2, in
  // place of 270.
  CameraSystem::of(t.world).setScreenSize(1080, 1920);
  EXPECT_NEAR(cam.worldToScreenPoint(Vec3(5, 0, 0)).x, 540.0f, 1e-2f);
}

TEST(VcamRegistration, ConfiguredFieldsLoadFromAScene) {
  TempContent files;
  auto& r = TypeRegistry::global();
  // Types have to be in the registry before a scene that names them is loaded. The registry is
  // global, so they stay there after this test.
  content::registerEngineTypes(r);
  registerVcamTypes(r);
  // The build list gives scenes their index, so "cams" is the scene loaded as number 0 below.
  files.write("scenes/build.json", R"({"scenes": ["cams"]})");
  files.write("scenes/cams.json", R"({"objects": [
    {"name": "Player", "position": [0, 0, 7]},
    {"name": "Main Camera", "tag": "MainCamera",
     "components": [{"type": "Camera", "fieldOfView": 50, "nearClip": 0.1, "farClip": 300, "clearColor": [1, 0, 0, 1]}]},
    {"name": "Vcam", "components": [
      {"type": "VirtualCamera", "follow": {"object": "Player"}, "lookAt": {"object": "Player"}, "followOffset": [0, 4, -6],
       "followSpace": "Target", "damping": [0, 0, 0], "aim": "Keep", "aimDamping": 0.2, "lookAtOffset": [0, 1, 0],
       "priority": 3, "fieldOfView": 45},
      {"type": "ImpulseListener", "gain": 2}]},
    {"name": "Hitter", "components": [{"type": "ImpulseSource", "amplitude": 0.3, "frequency": 8, "duration": 0.25,
                                        "defaultVelocity": [0, 0, 1]}]}
  ]})");
  TestWorld t;
  t.world.scenes().setSource(content::SceneList::load());
  Scene& scene = t.world.scenes().loadNow(0);
  auto* vcam = scene.find("Vcam")->getComponent<VirtualCamera>();
  // Stops here if the component is missing, as the lines below go through the pointer.
  ASSERT_NE(vcam, nullptr);
  EXPECT_EQ(vcam->follow.get(), &scene.find("Player")->transform());
  EXPECT_EQ(vcam->lookAt.get(), &scene.find("Player")->transform());
  EXPECT_EQ(vcam->followSpace, FollowSpace::Target);
  EXPECT_EQ(vcam->aim, AimMode::Keep);
  EXPECT_EQ(vcam->priority, 3);
  EXPECT_EQ(vcam->lookAtOffset, Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(scene.find("Vcam")->getComponent<ImpulseListener>()->gain, 2.0f);
  auto* cam = scene.find("Main Camera")->getComponent<Camera>();
  EXPECT_EQ(cam->clearColor, Vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(cam->farClip, 300.0f);
  auto* hitter = scene.find("Hitter")->getComponent<ImpulseSource>();
  EXPECT_EQ(hitter->defaultVelocity, Vec3(0, 0, 1));
  // Calls the method by its registered name and returns how many components answered, here the one
  // ImpulseSource.
  EXPECT_EQ(r.callOnComponents(*scene.find("Hitter"), "GenerateImpulse"), 1);
  EXPECT_EQ(CameraSystem::of(t.world).impulseCount(), 1u);
  t.frame();
  // Player at (0, 0, 7) plus the offset (0, 4, -6). The player is not turned, so the offset in
  // Target space is the same as in world space.
  expectNear(vcam->state().position, Vec3(0, 4, 1));  // the camera itself shakes on top
  // The virtual camera's 45 replaces the 50 that the scene gives the camera itself.
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);

  // Overwrites the scene under the same name, so loading index 0 again meets an aim that is no
  // AimMode.
  files.write("scenes/cams.json", R"({"objects": [{"name": "Vcam", "components": [{"type": "VirtualCamera", "aim": "Stare"}]}]})");
  try {
    t.world.scenes().loadNow(0);
    FAIL() << "no error";
  } catch (const ContentError& e) {
    // The error has to lead to the exact field: first object, first component, its aim.
    EXPECT_EQ(e.jsonPath(), "/objects/0/components/0/aim");
    EXPECT_THAT(e.problem(), HasSubstr("\"Stare\""));
  }
}
