#pragma once
// The desktop's GL: OpenGL 3.3 core, its functions loaded by libepoxy.
#include <epoxy/gl.h>
