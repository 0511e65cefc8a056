/*
 * Simulates particles in a fixed pool and turns the living ones into camera-facing hexagons.
 * created() sizes the pool and must run before anything can be emitted. simulate() ages and moves
 * particles and then emits new ones; buildMesh() and bounds() read the result. Living particles
 * fill the first alive_ slots of pool_ without gaps, and emit(), simulate() and clear() keep it
 * so.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_system.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {
// The largest axis stands for the whole scale, so particles stay round under an uneven one.
float scaleOf(const Transform& t) {
  const Vec3 s = t.lossyScale();
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
constexpr int kHexVertices = 7;
constexpr int kHexIndices = 18;
}  // namespace

void ParticleEmitter::created() {
  // Seeded per emitter from a process-wide count: runs stay repeatable, emitters differ.
  static uint64_t seeds = 0x9E3779B97F4A7C15ull;
  seeds += 0x9E3779B97F4A7C15ull;
  rng_ = seeds;
  if (maxParticles < 1) maxParticles = 1;
  // The pool keeps this size: changing maxParticles afterwards has no effect on it.
  pool_.resize(static_cast<size_t>(maxParticles));
  mesh_.positions.reserve(pool_.size() * kHexVertices);
  mesh_.colors.reserve(pool_.size() * kHexVertices);
  mesh_.indices.reserve(pool_.size() * kHexIndices);
  mesh_.name = "particles";
}

void ParticleEmitter::activated() {
  RenderSystem::of(world()).add(*this);
  if (playOnAwake) play();
}

void ParticleEmitter::deactivated() {
  RenderSystem::of(world()).remove(*this);
  playing_ = false;
}

float ParticleEmitter::random01() {
  // xorshift64*: small, fast and good enough for sparks.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The shift leaves the top 24 bits, which a float holds exactly, so the result can be 0 but
  // stays below 1.
  return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEmitter::play() {
  playing_ = true;
  // A fraction left from an earlier run must not bring the first particle forward.
  emitDebt_ = 0;
  if (burstCount > 0) emit(burstCount);
}

void ParticleEmitter::stop() { playing_ = false; }
void ParticleEmitter::clear() { alive_ = 0; }

void ParticleEmitter::emit(int count) {
  if (pool_.empty() || count <= 0) return;
  const Transform& t = transform();
  const float scale = scaleOf(t);
  const Vec3 origin = t.position();
  const Quat rotation = t.rotation();
  const float cone = std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad;
  const float cosMax = std::cos(cone);
  // A full pool ends the loop early and the rest of the count is dropped.
  for (int i = 0; i < count && alive_ < pool_.size(); ++i) {
    // Uniform over the spherical cap around +y.
    const float cosT = 1.0f - random01() * (1.0f - cosMax);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = random01() * 2.0f * kPi;
    const Vec3 dir = rotation * Vec3(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    Particle& p = pool_[alive_++];
    p.position = origin;
    // Speed varies by a quarter either way: 3 at scale 1 gives 2.25 up to 3.75.
    p.velocity = dir * (startSpeed * scale * (0.75f + 0.5f * random01()));
    p.age = 0;
    p.size = startSize * scale;
  }
}

void ParticleEmitter::simulate(float dt) {
  if (dt <= 0) return;
  const Vec3 g(0, -9.81f * gravity * scaleOf(transform()), 0);
  for (size_t i = 0; i < alive_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= lifetime) {
      // The last living particle fills the gap. i stays put, because that particle hasn't had its
      // step yet.
      p = pool_[--alive_];
      continue;
    }
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  if (playing_ && emissionRate > 0) {
    // Carries the fraction over. At 10 a second and dt 0.25 the debt is 2.5: two are emitted and
    // 0.5 waits, so the next step emits three.
    emitDebt_ += emissionRate * dt;
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    emit(n);
  }
}

Bounds ParticleEmitter::bounds() const {
  if (alive_ == 0) return {};
  Bounds b{pool_[0].position, pool_[0].position};
  float half = 0;
  for (size_t i = 0; i < alive_; ++i) {
    b.encapsulate(pool_[i].position);
    half = std::max(half, pool_[i].size);
  }
  // The size a particle grows to by the end of its life bounds every billboard's half width.
  const float endS = endSize < 0 ? 1.0f : (startSize > 0 ? endSize / startSize : 0.0f);
  // half still holds a full size here, hence the 0.5. At scale 1, a start size of 0.2 growing to
  // 0.6 gives a ratio of 3 and a pad of 0.3.
  const Vec3 pad(0.5f * half * std::max(1.0f, endS));
  return {b.min - pad, b.max + pad};
}

void ParticleEmitter::buildMesh(Mesh& out, const Vec3& right, const Vec3& up) const {
  static const Vec2 corners[6] = {{1, 0}, {0.5f, 0.8660254f}, {-0.5f, 0.8660254f}, {-1, 0}, {-0.5f, -0.8660254f}, {0.5f, -0.8660254f}};
  out.positions.resize(alive_ * kHexVertices);
  out.colors.resize(alive_ * kHexVertices);
  out.indices.resize(alive_ * kHexIndices);
  out.normals.clear();
  out.uvs.clear();
  // A ratio rather than a size, since p.size already includes the scale at emission.
  const float endS = endSize < 0 ? 1.0f : (startSize > 0 ? endSize / startSize : 0.0f);
  for (size_t i = 0; i < alive_; ++i) {
    const Particle& p = pool_[i];
    const float t = lifetime > 0 ? p.age / lifetime : 1.0f;
    const float half = 0.5f * p.size * lerp(1.0f, endS, t);
    const Color c = colorOverLife.empty() ? Color::white().withAlpha(1.0f - t) : colorOverLife.at(t);
    const size_t v = i * kHexVertices;
    out.positions[v] = p.position;
    out.colors[v] = c;
    for (int k = 0; k < 6; ++k) {
      out.positions[v + 1 + static_cast<size_t>(k)] = p.position + (right * corners[k].x + up * corners[k].y) * half;
      // A softer rim reads as a glow without a texture.
      out.colors[v + 1 + static_cast<size_t>(k)] = c.withAlpha(c.a * 0.35f);
    }
    const auto base = static_cast<uint32_t>(v);
    for (uint32_t k = 0; k < 6; ++k) {
      const size_t o = i * kHexIndices + static_cast<size_t>(k) * 3;
      out.indices[o] = base;
      out.indices[o + 1] = base + 1 + k;
      // The remainder joins the last rim corner to the first and closes the fan.
      out.indices[o + 2] = base + 1 + (k + 1) % 6;
    }
  }
  out.changed();
}

}  // namespace engine
