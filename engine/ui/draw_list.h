#pragma once
// The UI of one frame as triangles: one vertex buffer, one index buffer, and runs that share a
// texture. Everything on screen-space canvases and every label goes through here, so the whole UI
// is a handful of draw calls whatever its size.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/color.h"
#include "engine/ui/rect.h"
#include "engine/ui/texture.h"

namespace engine {
class Font;
}

namespace engine::ui {

// How the fragment shader reads a vertex: params.x picks the mode, the rest are the mode's own.
enum class UiMode : int {
  Solid = 0,        // flat colour
  Textured = 1,     // texture × colour
  Text = 2,         // distance field: params.y edge, params.z softness
  RoundedRect = 3,  // uv is the offset from the centre in pixels; params.y/z half size, w radius
};

struct UiVertex {
  Vec2 position;  // pixels, origin bottom-left
  Vec2 uv;
  uint32_t color;  // RGBA8
  Vec4 params;
};

struct UiBatch {
  const Texture* texture = nullptr;  // nullptr: no texture bound
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  // A world-space canvas is drawn at its place in the 3D frame: tested against the depth the
  // world left (and writing none), at this normalised device depth. Screen space is not tested.
  bool depthTested = false;
  float depth = 0;
  bool unseen = false;  // drawn without writing a pixel (see Unseen)
};

struct TextStyle {
  float fontSize = 32;
  Color color = Color::white();
  Alignment alignment = Alignment::Center;
  Color outline = Color::clear();  // alpha 0: none
  float outlineWidth = 0;          // pixels
  Color shadow = Color::clear();   // alpha 0: none
  Vec2 shadowOffset{2, -2};
};

class UiDrawList {
 public:
  void clear();
  bool empty() const { return indices_.empty(); }

  void rect(const Rect& r, const Color& c);
  void roundedRect(const Rect& r, float radius, const Color& c);
  // Sub-rectangle of a texture, uv in 0..1.
  void image(const Rect& r, const Texture& t, const Color& c, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1});
  // Lays out `text` in `r` by the style's alignment; `scale` multiplies sizes (canvas scaling).
  void text(const Rect& r, std::string_view text, const TextStyle& style, Font& font, float alpha = 1, float scale = 1);

  // What follows is depth tested at `ndcDepth` (a world-space canvas), or not at all.
  void setDepth(float ndcDepth);
  void clearDepth();
  // What follows is drawn without showing, or shows again.
  void setUnseen(bool unseen) { unseen_ = unseen; }
  bool unseen() const { return unseen_; }

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<UiBatch>& batches() const { return batches_; }

 private:
  void quad(const Vec2& p0, const Vec2& p1, const Vec2& uv0, const Vec2& uv1, uint32_t color, const Vec4& params, const Texture* texture);
  void glyphRun(const Rect& r, std::string_view text, const TextStyle& style, Font& font, const Color& color, float edge, Vec2 offset,
                float scale);
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiBatch> batches_;
  bool depthTested_ = false;
  float depth_ = 0;
  bool unseen_ = false;
};

}  // namespace engine::ui
