/*
 * Gives desktop shaders large float arrays through buffer textures: a buffer object holds the
 * texels and a texture exposes them to texelFetch. Creation links the two once; later writes touch
 * only the buffer, and drawing binds only the texture. A GL context must be current throughout.
 */
#include "engine/render/gl_platform.h"

namespace engine::gl_platform {

const char* shaderHeader() {
  return "#version 330 core\n"
         "#define DataSampler samplerBuffer\n"
         "#define fetchData(s, i) texelFetch(s, i)\n";
}

std::string contextProblem() {
  const int version = epoxy_gl_version();
  // epoxy packs the version as major times ten plus minor, so 21 is reported as 2.1 and 33 passes.
  if (version >= 33) return {};
  return "OpenGL 3.3 is needed, the context has " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

namespace {
void store(DataStore& s, size_t texels, const void* data, bool streamed) {
  glBindBuffer(GL_TEXTURE_BUFFER, s.buffer);
  // A texel is four floats, 16 bytes, so 100 texels take 1600 bytes.
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels * 4 * sizeof(float)), data, streamed ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  s.capacity = texels;
}
}  // namespace

void create(DataStore& s, size_t texels, const void* data, bool streamed) {
  glGenBuffers(1, &s.buffer);
  glGenTextures(1, &s.texture);
  store(s, texels, data, streamed);
  glBindTexture(GL_TEXTURE_BUFFER, s.texture);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, s.buffer);
}

// Orphaning the buffer gives it new storage; the texture keeps pointing at the buffer.
void reallocate(DataStore& s, size_t texels, const void* data, bool streamed) { store(s, texels, data, streamed); }

void update(DataStore& s, size_t first, size_t count, const void* data) {
  glBindBuffer(GL_TEXTURE_BUFFER, s.buffer);
  glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(first * 4 * sizeof(float)), static_cast<GLsizeiptr>(count * 4 * sizeof(float)),
                  data);
}

void bind(const DataStore& s) { glBindTexture(GL_TEXTURE_BUFFER, s.texture); }

void destroy(DataStore& s) {
  if (s.buffer) glDeleteBuffers(1, &s.buffer);
  if (s.texture) glDeleteTextures(1, &s.texture);
  // Zeroed names make a second destroy do nothing.
  s = {};
}

}  // namespace engine::gl_platform
