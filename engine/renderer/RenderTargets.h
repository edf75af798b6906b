#pragma once
// Off-screen render targets: the framebuffer objects of render textures and
// grids, a stack of framebuffer bindings (with their viewports) so that
// nested captures each return to the target that was drawn before them, and
// the GL work done on a target (clears that keep the clear values, pixel
// read-back, the grid's mesh blit). The 2-D layer asks this object instead
// of calling GL itself.

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

namespace cc {

class RenderTargets {
public:
    // The director's renderer's targets.
    static RenderTargets* getInstance();

    RenderTargets();

    // ---- framebuffer objects ----
    GLuint createFramebuffer();
    void deleteFramebuffer(GLuint framebuffer);
    void deleteRenderbuffer(GLuint renderbuffer);
    // Makes a framebuffer drawing into the texture, with a depth (or
    // depth-stencil, both attached) renderbuffer of w x h pixels when
    // depthStencilFormat is not 0. The bindings in force are kept. Returns
    // the framebuffer status; the objects are returned even when it is not
    // complete, for the caller to delete.
    GLenum createTextureTarget(GLuint texture, GLenum depthStencilFormat, int w, int h, GLuint* framebuffer,
                               GLuint* depthRenderbuffer);
    // Attaches the texture as the framebuffer's colour target and returns
    // the status; the binding in force is kept.
    GLenum attachColor(GLuint framebuffer, GLuint texture);
    // Attaches the texture as the colour target of the framebuffer bound now.
    void attachColorToBound(GLuint texture);
    // Forgets the GL errors raised so far (after a refused target).
    void discardErrors();

    // ---- the binding stack ----
    // Binds the framebuffer and returns the level to pop to. The binding in
    // force before is put back by the pop; with a viewport the viewport in
    // force is saved, set, and put back too.
    size_t push(GLuint framebuffer);
    size_t push(GLuint framebuffer, GLint x, GLint y, GLsizei w, GLsizei h);
    // Saves the viewport in force for the pop and leaves it as it is: for a
    // capture that sets its viewport later in its begin step.
    size_t pushRestoringViewport(GLuint framebuffer);
    // Puts back what was in force before the push that returned level, and
    // drops every entry from that level on (captures left open inside it
    // included). A level beyond the stack does nothing.
    void popTo(size_t level);
    // Pops the innermost entry; nothing on an empty stack.
    void pop();
    size_t depth() const { return _stack.size(); }
    GLuint boundFramebuffer() const;

    // ---- operations on the target bound now ----
    void setViewport(GLint x, GLint y, GLsizei w, GLsizei h);
    // Clears the buffers named by flags to the given values; the context's
    // clear values are left as they were.
    void clear(GLbitfield flags, float r, float g, float b, float a, float depth, int stencil);
    // Clears the buffers named by flags to the context's clear values.
    void clear(GLbitfield flags);
    // Clears the buffers named by flags, the colour to the given one and the
    // rest to the context's clear values; the clear colour is left as it was.
    void clearWithColor(GLbitfield flags, float r, float g, float b, float a);
    // Reads w x h RGBA pixels from the bottom-left corner, rows packed
    // tightly, bottom row first.
    void readPixels(int w, int h, unsigned char* out);

    // ---- the grid blit ----
    // Sets depth testing on or off and returns whether it was on.
    bool setDepthTest(bool enabled);
    // Client-side arrays need no buffer bound (nor a vertex array object):
    // called before the attributes are enabled.
    void unbindBuffers();
    // Draws indexed triangles from client-side arrays: positions of three
    // floats, texture coordinates of two, with the program in use.
    void drawClientMesh(const GLfloat* positions, const GLfloat* texCoords, const GLushort* indices,
                        int indexCount);

private:
    struct Entry {
        GLuint previousFramebuffer;
        bool restoresViewport;
        GLint previousViewport[4];
    };
    size_t pushEntry(GLuint framebuffer, bool saveViewport);
    void restore(const Entry& entry);

    std::vector<Entry> _stack;
};

} // namespace cc
