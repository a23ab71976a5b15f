#pragma once
// OpenGL 3.3 core entry points. Linux's libGL exports them directly, so no loader
// is needed; only files of this folder include it.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace kestrel::gl {
// Bumped each time a GL context is made; GPU names made under an older one are void.
uint64_t contextGeneration();
void contextCreated();
// True while a context is current (mirrors Texture::glAvailable()).
bool available();
// Compiles and links a program; errors are logged (the program is then unusable,
// and 0 when it did not link).
GLuint linkProgram(const char* vertexSource, const char* fragmentSource);
}  // namespace kestrel::gl
