#pragma once
// A headless OpenGL ES 2.0 context on Mesa (EGL surfaceless platform with a
// pbuffer of the asked size: RGBA8, 24-bit depth, 8-bit stencil), current on
// the calling thread while the object lives. Tests render into it and read
// the pixels back.

#include <cstdint>
#include <vector>

namespace corvid::test {

class GLTestContext {
public:
    GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // False when no GL context could be made (the test should fail).
    bool ok() const { return _ok; }
    int width() const { return _width; }
    int height() const { return _height; }

    // RGBA bytes of the whole surface, bottom row first (as GL reads them).
    std::vector<uint8_t> readPixels() const;
    // One pixel, x from the left, y from the bottom.
    uint32_t pixel(int x, int y) const;

private:
    int _width;
    int _height;
    bool _ok = false;
    void* _display = nullptr;
    void* _surface = nullptr;
    void* _context = nullptr;
};

// Packs r, g, b, a into the value pixel() returns.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

} // namespace corvid::test
