#include "engine/render/gl_platform.h"

#include <algorithm>
#include <vector>

namespace engine::gl_platform {

namespace {
// Texels a row. WebGL 2 promises textures of 2048 at least each way; 1024 a row leaves room for
// two million texels while a row stays a cheap upload. fetchData below divides by the same width.
constexpr size_t kRow = 1024;

size_t rowsFor(size_t texels) { return std::max<size_t>(1, (texels + kRow - 1) / kRow); }

void store(DataStore& s, size_t texels, const void* data) {
  glBindTexture(GL_TEXTURE_2D, s.texture);
  const size_t rows = rowsFor(texels);
  const auto* floats = static_cast<const float*>(data);
  std::vector<float> padded;
  if (floats && texels < rows * kRow) {
    // The last row is only partly given: the rest reads as zero.
    padded.assign(rows * kRow * 4, 0.0f);
    std::copy(floats, floats + texels * 4, padded.begin());
    floats = padded.data();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(kRow), static_cast<GLsizei>(rows), 0, GL_RGBA, GL_FLOAT, floats);
  s.capacity = rows * kRow;
}
}  // namespace

const char* shaderHeader() {
  return "#version 300 es\n"
         "precision highp float;\n"
         "precision highp int;\n"
         "precision highp sampler2D;\n"
         "#define DataSampler sampler2D\n"
         "#define fetchData(s, i) texelFetch(s, ivec2((i) & 1023, (i) >> 10), 0)\n";
}

std::string contextProblem() { return {}; }

void create(DataStore& s, size_t texels, const void* data, bool) {
  glGenTextures(1, &s.texture);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  // Float textures cannot be filtered in ES 3.0; texelFetch does not filter, but the texture must
  // still be complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  store(s, texels, data);
}

void reallocate(DataStore& s, size_t texels, const void* data, bool) { store(s, texels, data); }

void update(DataStore& s, size_t first, size_t count, const void* data) {
  glBindTexture(GL_TEXTURE_2D, s.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const auto* floats = static_cast<const float*>(data);
  // One upload per row the range touches: the first and last may be partial.
  while (count > 0) {
    const size_t row = first / kRow, column = first % kRow;
    const size_t n = std::min(count, kRow - column);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(column), static_cast<GLint>(row), static_cast<GLsizei>(n), 1, GL_RGBA, GL_FLOAT,
                    floats);
    floats += n * 4;
    first += n;
    count -= n;
  }
}

void bind(const DataStore& s) { glBindTexture(GL_TEXTURE_2D, s.texture); }

void destroy(DataStore& s) {
  if (s.texture) glDeleteTextures(1, &s.texture);
  s = {};
}

}  // namespace engine::gl_platform
