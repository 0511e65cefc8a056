#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <string>

#include <stb/stb_image.h>

#include "engine/anim/anim.h"
#include "engine/data/content.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

constexpr int kWidth = 270, kHeight = 480;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first, as PNG has it
  bool load(const std::string& path) {
    int n = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* p = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (!p) return false;
    rgba.assign(p, p + static_cast<size_t>(width) * height * 4);
    stbi_image_free(p);
    return true;
  }
  const uint8_t* at(int x, int yFromBottom) const { return &rgba[(static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 4]; }
};

std::string shotPath(const char* name) { return (std::filesystem::path(BD_BINARY_DIR) / name).string(); }

class Offscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    context = OffscreenContext::tryCreate(kWidth, kHeight, &why);
    // Only a machine without any way to make a GL context skips: no EGL, or no surfaceless Mesa.
    if (!context) GTEST_SKIP() << "no offscreen OpenGL context: " << why;
    auto gl = std::make_unique<GlRenderer>();
    gl->setTarget(context->framebuffer());
    RenderSystem& rs = RenderSystem::of(w.world);
    rs.setRenderer(std::move(gl));
    rs.setViewport(kWidth, kHeight);
    Screen::setSize(kWidth, kHeight);
  }
  void TearDown() override { Screen::setSize(540, 960); }

  std::string capture(const char* name) {
    const std::string path = shotPath(name);
    std::string error = "not called";
    RenderSystem::of(w.world).requestScreenshot(path, [&](const std::string& e) { error = e; });
    w.frame();
    EXPECT_EQ(error, "");
    return path;
  }

  // The world (and its renderer) goes first, while the context still exists.
  std::unique_ptr<OffscreenContext> context;
  TestWorld w;
};

TEST_F(Offscreen, ShowcaseIsDrawnAndTheCharacterMoves) {
  auto& registry = TypeRegistry::global();
  content::registerEngineTypes(registry);
  registerRenderTypes(registry);
  registerUiTypes(registry);
  registerAnimTypes(registry);
  if (!registry.find("Camera")) registerVcamTypes(registry);
  content::setRoot(std::filesystem::path(BD_SOURCE_DIR) / "content");
  auto list = content::SceneList::load();
  const int index = list->indexOf("showcase");
  w.world.scenes().setSource(list);
  Scene& scene = w.world.scenes().loadNow(index);

  w.frames(40);  // sparks in the air
  Image first;
  ASSERT_TRUE(first.load(capture("showcase_a.png")));
  ASSERT_EQ(first.width, kWidth);
  ASSERT_EQ(first.height, kHeight);
  // Not blank: a frame of sky, ground, track, figure and UI has many colours.
  std::vector<uint32_t> seen;
  for (size_t i = 0; i < first.rgba.size(); i += 4 * size_t{97})
    seen.push_back(first.rgba[i] | first.rgba[i + 1] << 8 | first.rgba[i + 2] << 16);
  std::sort(seen.begin(), seen.end());
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 40);
  EXPECT_LT(RenderSystem::of(w.world).lastFrameStats().drawCalls, 30) << "the track should be batched";

  // The sparks would change pixels by themselves; without them, only the figure moves.
  scene.find("Sparks")->setActive(false);
  Image before, after;
  ASSERT_TRUE(before.load(capture("showcase_b.png")));
  w.frames(24);  // 0.4 s: a quarter of the loop, arms swung through
  ASSERT_TRUE(after.load(capture("showcase_c.png")));

  // Where the figure stands on screen.
  render::Camera* cam = RenderSystem::of(w.world).camera();
  ASSERT_NE(cam, nullptr);
  const Mat4 vp = render::cameraProjection(*cam, float(kWidth) / kHeight) * render::cameraView(*cam);
  auto toScreen = [&](Vec3 p) {
    const Vec4 c = vp * Vec4(p, 1);
    return Vec2((c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight);
  };
  const Vec2 lo = toScreen({-0.8f, 0.0f, 1.2f}), hi = toScreen({0.8f, 2.3f, 1.2f});
  int changed = 0, figurePixels = 0;
  for (int y = int(lo.y); y < int(hi.y); ++y)
    for (int x = int(lo.x); x < int(hi.x); ++x) {
      ++figurePixels;
      const uint8_t *a = before.at(x, y), *b = after.at(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++changed;
    }
  EXPECT_GT(figurePixels, 500);
  EXPECT_GT(changed, figurePixels / 50) << "the figure's pixels should change as it animates";

  // Outside the figure, nothing moves.
  int elsewhere = 0;
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < int(lo.x) - 8; x += 3) {
      const uint8_t *a = before.at(x, y), *b = after.at(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++elsewhere;
    }
  EXPECT_EQ(elsewhere, 0);
}

// From the default camera at (0, 1, -5) looking down +z: a red world label far off with a box in
// front of its left half, a nearer blue label over its right half (made first, so it would be
// drawn first without the depth order), and a green screen panel across the red label's lower
// right. What is in front wins everywhere.
TEST_F(Offscreen, WorldLabelsKeepTheirDepthAndTheScreenLiesOverThem) {
  auto label = [&](const char* name, Vec3 at, float size, Color colour) {
    SceneObject& o = w.make(name);
    o.transform().setPosition(at);
    auto& canvas = o.addComponent<ui::Canvas>();
    canvas.mode = ui::CanvasMode::WorldSpace;
    canvas.size = Vec2(size * 100);
    canvas.worldScale = 0.01f;
    o.addComponent<ui::Image>().color = colour;
  };
  label("Near", Vec3(0.55f, 1.45f, 4), 0.5f, Color(0, 0, 1, 1));
  label("Far", Vec3(0, 1, 5), 2, Color(1, 0, 0, 1));
  SceneObject& wall = w.make("Wall");
  wall.transform().setPosition(Vec3(-0.75f, 1, 2));
  wall.addComponent<MeshRenderer>().mesh = primitives::box(Vec3(1.5f, 3, 0.2f));
  SceneObject& hud = w.make("HUD");
  hud.addComponent<ui::Canvas>();
  SceneObject& panel = w.make("Panel", &hud.transform());
  auto& r = panel.addComponent<ui::UiRect>();
  r.anchorMin = r.anchorMax = r.pivot = Vec2(0, 0);
  r.position = Vec2(kWidth / 2 + 5, kHeight / 2 - 30);
  r.size = Vec2(30, 20);
  panel.addComponent<ui::Image>().color = Color(0, 1, 0, 1);

  Image shot;
  ASSERT_TRUE(shot.load(capture("world_label_depth.png")));
  const Mat4 vp = glm::perspective(60.0f * kDeg2Rad, float(kWidth) / kHeight, 0.3f, 500.0f) * glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) *
                  glm::translate(Mat4(1.0f), Vec3(0, -1, 5));
  auto pixel = [&](Vec3 p) {
    const Vec4 c = vp * Vec4(p, 1);
    return shot.at(int((c.x / c.w * 0.5f + 0.5f) * kWidth), int((c.y / c.w * 0.5f + 0.5f) * kHeight));
  };
  auto isColour = [](const uint8_t* p, int red, int green, int blue) {
    return std::abs(p[0] - red) + std::abs(p[1] - green) + std::abs(p[2] - blue) < 30;
  };
  EXPECT_TRUE(isColour(pixel(Vec3(0.1f, 1, 5)), 255, 0, 0)) << "the far label where nothing covers it";
  EXPECT_FALSE(isColour(pixel(Vec3(-0.5f, 1, 5)), 255, 0, 0)) << "the box in front hides the far label";
  EXPECT_TRUE(isColour(pixel(Vec3(0.55f, 1.45f, 4)), 0, 0, 255)) << "the nearer label covers the farther one";
  const uint8_t* onPanel = shot.at(kWidth / 2 + 20, kHeight / 2 - 20);
  EXPECT_TRUE(isColour(onPanel, 0, 255, 0)) << "the screen panel lies over the world label";
}

// What is marked unseen goes through the frame but leaves no pixel, neither colour nor depth: a
// box in front of a label and a panel over the screen, both unseen, leave the label as it was.
TEST_F(Offscreen, UnseenObjectsLeaveNoPixel) {
  SceneObject& label = w.make("Label");
  label.transform().setPosition(Vec3(0, 1, 5));
  auto& canvas = label.addComponent<ui::Canvas>();
  canvas.mode = ui::CanvasMode::WorldSpace;
  canvas.size = Vec2(200);
  label.addComponent<ui::Image>().color = Color(1, 0, 0, 1);
  SceneObject& wall = w.make("Wall");
  wall.transform().setPosition(Vec3(0, 1, 2));
  wall.addComponent<MeshRenderer>().mesh = primitives::box(Vec3(3, 3, 0.2f));
  SceneObject& hud = w.make("HUD");
  hud.addComponent<ui::Canvas>();
  SceneObject& panel = w.make("Panel", &hud.transform());
  panel.addComponent<ui::UiRect>().size = Vec2(kWidth, kHeight);
  panel.addComponent<ui::Image>().color = Color(0, 1, 0, 1);
  wall.addComponent<ui::Unseen>();
  auto& panelUnseen = panel.addComponent<ui::Unseen>();

  Image shot;
  ASSERT_TRUE(shot.load(capture("unseen.png")));
  const uint8_t* middle = shot.at(kWidth / 2, kHeight / 2);
  EXPECT_EQ(middle[0], 255);
  EXPECT_EQ(middle[1], 0);
  EXPECT_EQ(middle[2], 0);
  EXPECT_GT(RenderSystem::of(w.world).lastFrameStats().drawCalls, 1) << "the unseen are still drawn";

  panelUnseen.setEnabled(false);
  ASSERT_TRUE(shot.load(capture("unseen_shown.png")));
  EXPECT_EQ(shot.at(kWidth / 2, kHeight / 2)[1], 255) << "seen again once the mark is off";
}

// EGL gives every context the same surfaceless display; the benchmarks keep two contexts until
// exit, and ending the first once took the display from under the second.
TEST(OffscreenContexts, TwoAliveAtOnceEndInEitherOrder) {
  std::string why;
  auto first = OffscreenContext::tryCreate(8, 8, &why);
  if (!first) GTEST_SKIP() << "no offscreen OpenGL context: " << why;
  auto second = OffscreenContext::tryCreate(8, 8, &why);
  ASSERT_TRUE(second) << why;
  first.reset();
  ASSERT_NO_THROW(second->makeCurrent());
  glBindFramebuffer(GL_FRAMEBUFFER, second->framebuffer());
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4] = {};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  second.reset();
  EXPECT_TRUE(OffscreenContext::tryCreate(8, 8, &why)) << "a context after both: " << why;
}

}  // namespace
