#pragma once
// The browser's GL: WebGL 2, which is OpenGL ES 3.0.
#include <GLES3/gl3.h>
