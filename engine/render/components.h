#pragma once
// What puts things on screen: mesh renderers with replaceable materials, the directional light,
// the material of skinned meshes, and soft blob shadows under characters.
#include <functional>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshPtr mesh;

  Material* material() const { return material_; }
  // The default material when null. A renderer merged into a static batch leaves the batch and is
  // drawn on its own from then on.
  void setMaterial(Material* material);

  // True while a static batch draws this renderer.
  bool isBatched() const { return batch_ != 0; }

  void activated() override;
  void deactivated() override;

  Material* material_ = nullptr;
  uint32_t batch_ = 0;  // id of the static batch that draws it, 0 for none
  int slot_ = -1;
};

// The sun: one for the scene, pointing along its transform's forward.
class DirectionalLight : public Component {
 public:
  Color color = Color::white();
  float intensity = 1;
  Color ambient{0.45f, 0.47f, 0.55f, 1};

  void activated() override;
  void deactivated() override;
};

// Which material a skinned mesh on the same object draws with; without one, the default (vertex
// colours, lit).
class SkinMaterial : public Component {
 public:
  Material* material = nullptr;
};

// A soft dark disc on the ground below the object. All of them go out as one transparent draw.
class BlobShadow : public Component {
 public:
  float radius = 0.5f;
  float opacity = 0.35f;
  float groundHeight = 0;  // used when no ground probe is installed, or it finds nothing
  // Above the ground by this much, the shadow has faded out and shrunk to half.
  float fadeHeight = 4;

  // Finds the ground below a point (the game installs a ray cast); false when there is none.
  using GroundProbe = std::function<bool(const Vec3& from, float& groundY)>;
  static void setGroundProbe(GroundProbe probe);
  static const GroundProbe& groundProbe();

  void activated() override;
  void deactivated() override;
  int slot_ = -1;
};

}  // namespace engine
