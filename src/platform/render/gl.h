#pragma once
// The GL entry points: OpenGL 3.3 core on the desktop (Linux's libGL exports them
// directly, so no loader is needed), OpenGL ES 3.0 in the browser (WebGL 2). Only
// files of this folder include it. The shaders are written once, for GLSL 3.30, and
// compiled as GLSL ES 3.00 where that is what the context takes (linkProgram).

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
// WebGL 2 has no texture swizzle; the constant keeps the desktop's branch compiling.
#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <cstdint>

namespace kestrel::gl {
#if defined(__EMSCRIPTEN__)
inline constexpr bool kEs = true;
#else
inline constexpr bool kEs = false;
#endif
// GL_TEXTURE_SWIZZLE_RGBA and glDrawElementsBaseVertex: the desktop's GL has both,
// GL ES 3.0 as WebGL 2 gives it neither.
inline constexpr bool kTextureSwizzle = !kEs;
inline constexpr bool kBaseVertex = !kEs;

// glDrawElementsBaseVertex where there is one; elsewhere (kBaseVertex false) the
// caller points its attributes at the base vertex first and this draws from there.
inline void drawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base) {
#if defined(__EMSCRIPTEN__)
    (void)base;
    glDrawElements(mode, count, type, indices);
#else
    glDrawElementsBaseVertex(mode, count, type, const_cast<void*>(indices), base);
#endif
}

// glMultiDrawArrays where there is one (GL ES 3.0 has none: one draw per range there).
inline void multiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei ranges) {
#if defined(__EMSCRIPTEN__)
    for (GLsizei i = 0; i < ranges; ++i) glDrawArrays(mode, firsts[i], counts[i]);
#else
    glMultiDrawArrays(mode, firsts, counts, ranges);
#endif
}

// Bumped each time a GL context is made; GPU names made under an older one are void.
uint64_t contextGeneration();
void contextCreated();
// True while a context is current (mirrors Texture::glAvailable()).
bool available();
// Compiles and links a program; errors are logged (the program is then unusable,
// and 0 when it did not link). The sources begin "#version 330 core".
GLuint linkProgram(const char* vertexSource, const char* fragmentSource);
}  // namespace kestrel::gl
