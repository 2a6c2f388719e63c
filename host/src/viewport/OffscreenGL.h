#pragma once
// Host stand-in, internal: the renderer's OpenGL. One off-screen Mesa (OSMesa) context for the
// process, made current on the caller's pixels for one frame, and the entry points the
// renderer calls, taken from OSMesa itself: whatever other OpenGL library the process has
// loaded (the system's libGL dispatcher, which has no context here) cannot take these calls.
#include <GL/gl.h>

#include <string>

namespace host {
namespace gl {

#define HOST_GL_FUNCTIONS(X)                                                                 \
    X(glViewport, void, (GLint, GLint, GLsizei, GLsizei))                                    \
    X(glClearColor, void, (GLclampf, GLclampf, GLclampf, GLclampf))                          \
    X(glClear, void, (GLbitfield))                                                           \
    X(glEnable, void, (GLenum))                                                              \
    X(glDisable, void, (GLenum))                                                             \
    X(glDepthFunc, void, (GLenum))                                                           \
    X(glDepthMask, void, (GLboolean))                                                        \
    X(glMatrixMode, void, (GLenum))                                                          \
    X(glLoadIdentity, void, ())                                                              \
    X(glLoadMatrixd, void, (const GLdouble*))                                                \
    X(glMultMatrixd, void, (const GLdouble*))                                                \
    X(glPushMatrix, void, ())                                                                \
    X(glPopMatrix, void, ())                                                                 \
    X(glFrustum, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))        \
    X(glOrtho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))          \
    X(glLightfv, void, (GLenum, GLenum, const GLfloat*))                                     \
    X(glLightModelfv, void, (GLenum, const GLfloat*))                                        \
    X(glLightModeli, void, (GLenum, GLint))                                                  \
    X(glMaterialfv, void, (GLenum, GLenum, const GLfloat*))                                  \
    X(glShadeModel, void, (GLenum))                                                          \
    X(glColor4f, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                 \
    X(glEnableClientState, void, (GLenum))                                                   \
    X(glDisableClientState, void, (GLenum))                                                  \
    X(glVertexPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                        \
    X(glNormalPointer, void, (GLenum, GLsizei, const GLvoid*))                               \
    X(glColorPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                         \
    X(glDrawArrays, void, (GLenum, GLint, GLsizei))                                          \
    X(glDrawElements, void, (GLenum, GLsizei, GLenum, const GLvoid*))                        \
    X(glLineWidth, void, (GLfloat))                                                          \
    X(glPointSize, void, (GLfloat))                                                          \
    X(glPolygonOffset, void, (GLfloat, GLfloat))                                             \
    X(glPolygonMode, void, (GLenum, GLenum))                                                 \
    X(glPushAttrib, void, (GLbitfield))                                                      \
    X(glPopAttrib, void, ())                                                                 \
    X(glPushClientAttrib, void, (GLbitfield))                                                \
    X(glPopClientAttrib, void, ())                                                           \
    X(glFinish, void, ())                                                                    \
    X(glGetError, GLenum, ())

struct Functions {
#define HOST_GL_DECLARE(name, result, arguments) result(*name) arguments = nullptr;
    HOST_GL_FUNCTIONS(HOST_GL_DECLARE)
#undef HOST_GL_DECLARE
};

// Makes the process's context current on `pixels` (RGBA bytes, `width` x `height`, top row
// first) and returns its entry points; null with the reason in `error` when OSMesa cannot
// make a context (or a test asked for that to fail). The context that was current before
// comes back with `endFrame`.
const Functions* beginFrame(unsigned char* pixels, int width, int height, std::string* error);
void endFrame();

// The next beginFrame fails as if OSMesa could not make a context.
void failNextContext();

}  // namespace gl
}  // namespace host
