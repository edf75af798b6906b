/* The bunnymark with nothing but EGL and OpenGL ES 2.0: the same bunnies
 * (start states, motion, 960 x 640, top-left corners) kept in a C array,
 * their quads written into one client array and streamed into a buffer
 * every frame, drawn in runs of 16 384 quads (16-bit indices) with one
 * texture of the bunny's size, premultiplied blending, glFinish each frame.
 * Headless: a surfaceless Mesa display and a framebuffer object.
 *
 *   raw_gles2 COUNT WIDTH HEIGHT FRAMES [WARMUP]
 * prints "bunnymark fps F" over the frames after WARMUP (default 20).
 * bench/bunnymark_vs_love.sh builds it with cc. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Moves every bunny one step per frame, writes each as a textured quad and draws them all into an
   offscreen texture, then divides the frames after the warm-up by the time they took. Setup runs
   in a fixed order (display, context, framebuffer, texture, program, buffers), and a failed check
   prints to stderr and returns non-zero. The frame loop relies on what setup leaves bound: the
   framebuffer, the bunny texture, the program and both buffers. Positions are pixels with y
   upwards and velocities are pixels per frame, so the motion depends on the frame number and not
   on elapsed time. */
typedef struct { double x, y, vx, vy; } Bunny;

/* The divisors are half the framebuffer's 960 x 640 and must change with it: x = 0 maps to -1, 480
   to 0 and 960 to 1. */
static const char* vertexSource =
    "attribute vec2 a_position; attribute vec2 a_uv; varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_position.x / 480.0 - 1.0, a_position.y / 320.0 - 1.0, 0.0, 1.0); }\n";
static const char* fragmentSource =
    "precision mediump float; varying vec2 v_uv; uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_uv); }\n";

/* Returns 0 when the source does not compile, which main tests together with the link status. */
static GLuint shader(GLenum type, const char* source)
{
    GLuint s = glCreateShader(type);
    GLint ok = 0;
    glShaderSource(s, 1, &source, NULL);
    glCompileShader(s);
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? atoi(argv[1]) : 0, w = argc > 2 ? atoi(argv[2]) : 0, h = argc > 3 ? atoi(argv[3]) : 0;
    const int frames = argc > 4 ? atoi(argv[4]) : 0, warmup = argc > 5 ? atoi(argv[5]) : 20;
    /* atoi yields 0 for a missing or non-numeric count or size, which is refused here. FRAMES must
       exceed WARMUP, or start would never be set and no frame would be timed. */
    if (count < 1 || w < 1 || h < 1 || warmup < 0 || frames <= warmup) {
        fprintf(stderr, "usage: %s COUNT WIDTH HEIGHT FRAMES [WARMUP]\n", argv[0]);
        return 2;
    }

    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay dpy = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL)
                                        : EGL_NO_DISPLAY;
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, NULL, NULL) || !eglChooseConfig(dpy, configAttrs, &config, 1, &configs) ||
        configs < 1 || !eglBindAPI(EGL_OPENGL_ES_API)) {
        fprintf(stderr, "raw_gles2: no EGL display\n");
        return 1;
    }
    EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttrs);
    /* The context is current without a surface, so there is no default framebuffer to draw to; the
       framebuffer object below takes its place. */
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        fprintf(stderr, "raw_gles2: no ES 2.0 context\n");
        return 1;
    }

    GLuint fbo, colour, texture, vbo, ibo;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 960, 640, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fprintf(stderr, "raw_gles2: incomplete framebuffer\n");
        return 1;
    }
    /* Needed because a context first made current without a surface starts with an empty viewport. */
    glViewport(0, 0, 960, 640);

    unsigned char* texels = malloc((size_t)w * (size_t)h * 4);
    for (int i = 0; i < w * h; ++i) {
        /* The cast keeps the low eight bits, so the red ramp wraps: i = 37 gives 259, stored as 3.
           Alpha is 255 throughout, so the texels are already in premultiplied form. */
        texels[i * 4] = (unsigned char)(i * 7);
        texels[i * 4 + 1] = 200;
        texels[i * 4 + 2] = (unsigned char)(255 - i);
        texels[i * 4 + 3] = 255;
    }
    glGenTextures(1, &texture);
    /* Replaces the colour texture on unit 0 and stays bound for the whole run, so the draws sample
       the bunny and not the texture they render into. */
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    free(texels);

    GLuint vs = shader(GL_VERTEX_SHADER, vertexSource), fs = shader(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = glCreateProgram();
    GLint linked = 0;
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    /* Locations must be bound before linking to take effect; the loop passes 0 and 1 to
       glVertexAttribPointer directly. */
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_uv");
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!vs || !fs || !linked) {
        fprintf(stderr, "raw_gles2: shader build failed\n");
        return 1;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);

    /* Runs of up to 16 384 quads share one index buffer. */
    enum { RUN = 16384 };
    GLushort* indices = malloc(sizeof(GLushort) * RUN * 6);
    for (int q = 0; q < RUN; ++q) {
        /* Four vertices per quad, two triangles sharing the edge v+1, v+2: quad 1 gives 4, 5, 6,
           6, 5, 7. The last quad of a run ends at 16383 * 4 + 3 = 65535, the largest value a
           GLushort holds, so RUN cannot grow. */
        const GLushort v = (GLushort)(q * 4), quad[6] = {v, (GLushort)(v + 1), (GLushort)(v + 2), (GLushort)(v + 2), (GLushort)(v + 1), (GLushort)(v + 3)};
        for (int k = 0; k < 6; ++k)
            indices[q * 6 + k] = quad[k];
    }
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(sizeof(GLushort) * RUN * 6), indices, GL_STATIC_DRAW);
    free(indices);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    /* Start states: bunnies.lua's spawn. */
    Bunny* bunnies = malloc(sizeof(Bunny) * (size_t)count);
    GLfloat* vertices = malloc(sizeof(GLfloat) * 16 * (size_t)count);
    double seed = 7;
/* Steps the generator, then yields a fraction between 0 and 1. The product stays far below 2^53,
   so the doubles hold it exactly and every run gets the same sequence; the first step takes 7 to
   117649. */
#define RANDOM() (seed = fmod(seed * 16807, 2147483647), seed / 2147483647)
    for (int i = 0; i < count; ++i) {
        /* The order of the four draws decides which number each field gets, so reordering them
           changes every start state. y and vy are drawn for a downward axis and flipped below: y =
           100 is stored as 540. */
        const double x = RANDOM() * 960, y = RANDOM() * 320, vx = RANDOM() * 10, vy = RANDOM() * 10 - 5;
        bunnies[i].x = x;
        bunnies[i].y = 640 - y;
        bunnies[i].vx = vx;
        bunnies[i].vy = -vy;
    }

    double start = 0;
    for (int f = 0; f < frames; ++f) {
        if (f == warmup)
            start = now();
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < count; ++i) {
            Bunny* b = &bunnies[i];
            b->x += b->vx;
            b->y += b->vy;
            b->vy -= 0.75;
            if (b->x > 960) {
                b->vx = -b->vx;
                b->x = 960;
            } else if (b->x < 0) {
                b->vx = -b->vx;
                b->x = 0;
            }
            if (b->y < 0) {
                /* Landing reverses the fall, keeps 85 % of it and adds 2: a vy of -10 becomes
                   10.5. The added 2 keeps slow bunnies hopping. */
                b->vy = -b->vy * 0.85 + 2;
                b->y = 0;
            } else if (b->y > 640) {
                b->vy = 0;
                b->y = 640;
            }
            /* Top-left corner at (x, y), y upwards. */
            const GLfloat l = (GLfloat)b->x, r = l + (GLfloat)w, t = (GLfloat)b->y, bottom = t - (GLfloat)h;
            /* Four vertices of x, y, u, v in the order the indices expect: bottom left, bottom
               right, top left, top right. v is 0 at the top edge, so the first texel row is drawn
               uppermost. */
            const GLfloat quad[16] = {l, bottom, 0, 1, r, bottom, 1, 1, l, t, 0, 0, r, t, 1, 0};
            for (int k = 0; k < 16; ++k)
                vertices[i * 16 + k] = quad[k];
        }
        /* Passing the full size each frame replaces the buffer's storage, so the driver need not
           wait for draws still using the old contents. */
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sizeof(GLfloat) * 16 * (size_t)count), vertices, GL_STREAM_DRAW);
        for (int first = 0; first < count; first += RUN) {
            const int quads = count - first < RUN ? count - first : RUN;
            const size_t offset = sizeof(GLfloat) * 16 * (size_t)first;
            /* The indices restart at 0 for each run, so the attribute pointers move instead. With
               40 000 bunnies the runs hold 16384, 16384 and 7232 quads, and the second starts at
               byte 16384 * 64 = 1048576. */
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (const void*)offset);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (const void*)(offset + 8));
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, 0);
        }
        /* Waits for the frame's drawing to complete, so the clock covers rendering and not just
           the queuing of commands. */
        glFinish();
    }
    const double seconds = now() - start;
    /* GL keeps an error flag until it is read, so this one check after the timed part also catches
       errors from earlier calls, and no rate is printed then. */
    if (glGetError() != GL_NO_ERROR) {
        fprintf(stderr, "raw_gles2: GL error\n");
        return 1;
    }
    printf("bunnymark fps %.2f\n", (double)(frames - warmup) / seconds);
    free(bunnies);
    free(vertices);
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, context);
    eglTerminate(dpy);
    return 0;
}
