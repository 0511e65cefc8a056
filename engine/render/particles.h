#pragma once
// Particle emitters, simulated on the CPU in the world's animation stage from a fixed pool: no
// allocation once the pool exists, and deterministic in headless runs (each emitter draws from its
// own generator, so particles never disturb the game's random sequence). Particles live in world
// space; speed and size follow the transform's lossy scale, so a scaled-up punch throws bigger
// sparks further.
#include <cstdint>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace engine {

class ParticleEmitter : public Component {
 public:
  // Configured.
  float emissionRate = 10;  // particles a second while playing
  int burstCount = 0;       // emitted at once by play()
  float lifetime = 1;       // seconds
  float startSpeed = 3;     // world units a second, along the emitter's up within the cone
  float spread = 30;        // half angle of the cone, degrees
  float startSize = 0.2f;
  float endSize = -1;      // below 0: the start size
  Gradient colorOverLife;  // start to end of life; alpha fades it
  float gravity = 1;       // times 9.81 down
  int maxParticles = 128;
  bool playOnAwake = true;
  Material* material = nullptr;  // transparent, unlit, vertex colours when null

  void play();
  void stop();   // emission stops; living particles finish their lives
  void clear();  // every particle gone at once
  bool isPlaying() const { return playing_; }
  int aliveCount() const { return static_cast<int>(alive_); }
  void setEmissionRate(float rate) { emissionRate = rate < 0 ? 0 : rate; }

  // The world's animation stage calls this.
  void simulate(float dt);
  // Camera-facing hexagons for the alive particles, into `out` (reused frame after frame).
  void buildMesh(Mesh& out, const Vec3& cameraRight, const Vec3& cameraUp) const;
  // World box around the alive particles, billboards included, whichever way they face.
  Bounds bounds() const;

  void created() override;
  void activated() override;
  void deactivated() override;

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float size;
  };
  int slot_ = -1;
  Mesh mesh_;  // this emitter's billboards, rebuilt each drawn frame

 private:
  void emit(int count);
  float random01();
  std::vector<Particle> pool_;
  size_t alive_ = 0;
  float emitDebt_ = 0;
  bool playing_ = false;
  uint64_t rng_ = 0;
};

}  // namespace engine
