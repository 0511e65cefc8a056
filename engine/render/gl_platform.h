#pragma once
// What the renderer's GL code leaves to the platform: the GL headers themselves (gl_api.h, found in
// the platform's folder), the line that starts every shader, the context check, and the store of
// float data the vertex shader reads by index (joint matrices, morph-target deltas). The desktop
// keeps that data in texture buffers; OpenGL ES 3.0 has none, so the web keeps it in a float
// texture read by row and column. Either way a shader declares `uniform DataSampler name;` and reads
// texel i with `fetchData(name, i)`.
#include <cstddef>
#include <string>

#include "gl_api.h"

namespace engine::gl_platform {

// The #version line, default precisions where the language wants them, DataSampler and fetchData.
const char* shaderHeader();

// Empty when the current context can run the renderer, else what it lacks.
std::string contextProblem();

struct DataStore {
  GLuint buffer = 0;  // the texture buffer's storage, where the platform has one
  GLuint texture = 0;
  size_t capacity = 0;  // texels
};
// Makes the store's GL names. `texels` (RGBA32F) are allocated, filled from `data` when it is not
// null; `streamed` says the data is rewritten every frame.
void create(DataStore& store, size_t texels, const void* data, bool streamed);
// A new allocation of `texels`, leaving draws already issued with the old contents.
void reallocate(DataStore& store, size_t texels, const void* data, bool streamed);
// Writes `count` texels from `first` on.
void update(DataStore& store, size_t first, size_t count, const void* data);
// Binds the store to the active texture unit.
void bind(const DataStore& store);
void destroy(DataStore& store);

}  // namespace engine::gl_platform
