#include "platform/pvr.h"

#include "platform/BlockDecodeCommon.h"

#include <vector>

namespace cc {

using namespace blockdecode;

namespace {

struct Colour {
    int r, g, b, a; // 5-bit colour channels, 4-bit alpha
};

struct Block {
    uint32_t modulation;
    Colour a;
    Colour b;
    bool mode;
};

struct Layout {
    uint64_t blocksX = 0;
    uint64_t blocksY = 0;
    unsigned sharedBits = 0; // bits of each coordinate interleaved
    unsigned blockWidth = 4;
};

int widen4to5(int c)
{
    return (c << 1) | (c >> 3);
}

int widen3to5(int c)
{
    return (c << 2) | (c >> 1);
}

// Colour A is the top 16 bits of the colour word, colour B the low 16 bits
// with bit 0 (the mode bit) read as 0 and one bit less of blue.
Colour unpackColour(uint32_t word, bool isB)
{
    Colour c;
    if (word & 0x8000) {
        c.r = (word >> 10) & 0x1F;
        c.g = (word >> 5) & 0x1F;
        c.b = isB ? widen4to5((word >> 1) & 0xF) : static_cast<int>(word & 0x1F);
        c.a = 15;
    } else {
        c.a = ((word >> 12) & 7) << 1;
        c.r = widen4to5((word >> 8) & 0xF);
        c.g = widen4to5((word >> 4) & 0xF);
        c.b = isB ? widen3to5((word >> 1) & 7) : widen4to5(word & 0xF);
    }
    return c;
}

bool makeLayout(int width, int height, bool twoBit, Layout* layout)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    layout->blockWidth = twoBit ? 8 : 4;
    layout->blocksX = (static_cast<uint64_t>(width) + layout->blockWidth - 1) / layout->blockWidth;
    layout->blocksY = (static_cast<uint64_t>(height) + 3) / 4;
    if (layout->blocksX < 2) {
        layout->blocksX = 2;
    }
    if (layout->blocksY < 2) {
        layout->blocksY = 2;
    }
    uint64_t smaller = layout->blocksX < layout->blocksY ? layout->blocksX : layout->blocksY;
    layout->sharedBits = 0;
    while ((uint64_t{1} << layout->sharedBits) < smaller) {
        ++layout->sharedBits;
    }
    return true;
}

// Morton order: bits of y at even and bits of x at odd positions for the
// bits both coordinates have; the rest of the longer coordinate above.
uint64_t twiddle(const Layout& layout, uint64_t x, uint64_t y)
{
    uint64_t index = 0;
    for (unsigned i = 0; i < layout.sharedBits; ++i) {
        index |= ((y >> i) & 1) << (2 * i);
        index |= ((x >> i) & 1) << (2 * i + 1);
    }
    uint64_t rest = layout.blocksX > layout.blocksY ? x : y;
    return index | ((rest >> layout.sharedBits) << (2 * layout.sharedBits));
}

// Bytes covering the layout: the twiddled index is increasing in each
// coordinate, so the last block has the largest index. 0 on overflow.
size_t encodedSize(const Layout& layout)
{
    if (layout.sharedBits >= 31) {
        return 0;
    }
    uint64_t last = twiddle(layout, layout.blocksX - 1, layout.blocksY - 1);
    size_t bytes = 0;
    if (last >= (uint64_t{1} << 58) || !mulSize(static_cast<size_t>(last) + 1, 8, &bytes)) {
        return 0;
    }
    return bytes;
}

class Decoder {
public:
    Decoder(const uint8_t* data, const Layout& layout, bool twoBit)
        : _layout(layout), _twoBit(twoBit)
    {
        const uint64_t count = layout.blocksX * layout.blocksY;
        _blocks.resize(static_cast<size_t>(count));
        for (uint64_t by = 0; by < layout.blocksY; ++by) {
            for (uint64_t bx = 0; bx < layout.blocksX; ++bx) {
                const uint8_t* p = data + twiddle(layout, bx, by) * 8;
                Block& block = _blocks[static_cast<size_t>(by * layout.blocksX + bx)];
                block.modulation = readLE32(p);
                uint32_t colour = readLE32(p + 4);
                block.mode = (colour & 1) != 0;
                block.a = unpackColour(colour >> 16, false);
                block.b = unpackColour(colour & 0xFFFE, true);
            }
        }
    }

    void decode(uint8_t* out, int width, int height) const
    {
        const int64_t bw = _layout.blockWidth;
        const int64_t gridX = static_cast<int64_t>(_layout.blocksX);
        const int64_t gridY = static_cast<int64_t>(_layout.blocksY);
        const int colourShift = _twoBit ? 2 : 1;
        const int alphaShift = _twoBit ? 1 : 0;
        for (int64_t y = 0; y < height; ++y) {
            // Block centres sit at pixel (bw / 2, 2) of each block; a pixel
            // blends the four centres around it.
            int64_t v = y - 2;
            int64_t by0 = v >= 0 ? v / 4 : -1;
            int64_t fy = v - by0 * 4;
            int64_t rowTop = (by0 + gridY) % gridY;
            int64_t rowBottom = (by0 + 1) % gridY;
            for (int64_t x = 0; x < width; ++x) {
                int64_t u = x - bw / 2;
                int64_t bx0 = u >= 0 ? u / bw : -1;
                int64_t fx = u - bx0 * bw;
                int64_t colLeft = (bx0 + gridX) % gridX;
                int64_t colRight = (bx0 + 1) % gridX;

                const Block* p = &block(colLeft, rowTop);
                const Block* q = &block(colRight, rowTop);
                const Block* r = &block(colLeft, rowBottom);
                const Block* s = &block(colRight, rowBottom);
                const int64_t wp = (bw - fx) * (4 - fy);
                const int64_t wq = fx * (4 - fy);
                const int64_t wr = (bw - fx) * fy;
                const int64_t ws = fx * fy;

                int colourA[4];
                int colourB[4];
                blend(p->a, q->a, r->a, s->a, wp, wq, wr, ws, colourShift, alphaShift, colourA);
                blend(p->b, q->b, r->b, s->b, wp, wq, wr, ws, colourShift, alphaShift, colourB);

                bool punchThrough = false;
                int weight = modulationWeight(x, y, &punchThrough);
                uint8_t* pixel = out + (y * width + x) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    pixel[ch] = static_cast<uint8_t>((colourA[ch] * (8 - weight) + colourB[ch] * weight) >> 3);
                }
                if (punchThrough) {
                    pixel[3] = 0;
                }
            }
        }
    }

private:
    const Block& block(int64_t bx, int64_t by) const
    {
        return _blocks[static_cast<size_t>(by * static_cast<int64_t>(_layout.blocksX) + bx)];
    }

    // Bilinear blend of four colours (weights sum to 16, or 32 in two-bit
    // mode), widened to 8 bits per channel.
    static void blend(const Colour& p, const Colour& q, const Colour& r, const Colour& s,
                      int64_t wp, int64_t wq, int64_t wr, int64_t ws, int colourShift,
                      int alphaShift, int out[4])
    {
        const int in[4][4] = {{p.r, p.g, p.b, p.a}, {q.r, q.g, q.b, q.a}, {r.r, r.g, r.b, r.a}, {s.r, s.g, s.b, s.a}};
        for (int ch = 0; ch < 4; ++ch) {
            int64_t sum = in[0][ch] * wp + in[1][ch] * wq + in[2][ch] * wr + in[3][ch] * ws;
            int v;
            if (ch < 3) {
                v = static_cast<int>(sum >> colourShift); // 5-bit value scaled by 8
                v += v >> 5;
            } else {
                v = static_cast<int>(sum >> alphaShift); // 4-bit value scaled by 16
                v += v >> 4;
            }
            out[ch] = v;
        }
    }

    // Weight (0..8) of colour B for the pixel at grid position (x, y).
    int modulationWeight(int64_t x, int64_t y, bool* punchThrough) const
    {
        static const int kWeights[4] = {0, 3, 5, 8};
        const int64_t bw = _layout.blockWidth;
        const Block& b = block(x / bw, y / 4);
        const int px = static_cast<int>(x % bw);
        const int py = static_cast<int>(y % 4);
        if (!_twoBit) {
            unsigned value = (b.modulation >> (2 * (py * 4 + px))) & 3;
            if (b.mode) {
                *punchThrough = value == 2;
                static const int kPunchWeights[4] = {0, 4, 4, 8};
                return kPunchWeights[value];
            }
            return kWeights[value];
        }
        if (!b.mode || ((px + py) & 1) == 0) {
            return storedWeight2bpp(b, px, py);
        }
        // Pixels between the stored ones average their four neighbours,
        // which may lie in the neighbouring blocks (wrapping at the edges).
        const int64_t gw = static_cast<int64_t>(_layout.blocksX) * bw;
        const int64_t gh = static_cast<int64_t>(_layout.blocksY) * 4;
        const int64_t nx[4] = {x, x, (x + gw - 1) % gw, (x + 1) % gw};
        const int64_t ny[4] = {(y + gh - 1) % gh, (y + 1) % gh, y, y};
        int sum = 0;
        for (int i = 0; i < 4; ++i) {
            const Block& nb = block(nx[i] / bw, ny[i] / 4);
            sum += storedWeight2bpp(nb, static_cast<int>(nx[i] % bw), static_cast<int>(ny[i] % 4));
        }
        return (sum + 2) / 4;
    }

    // The weight a two-bit block stores for a pixel: one bit per pixel when
    // the mode bit is clear, a 2-bit value for pixels with x + y even when set.
    static int storedWeight2bpp(const Block& b, int px, int py)
    {
        static const int kWeights[4] = {0, 3, 5, 8};
        if (!b.mode) {
            return ((b.modulation >> (py * 8 + px)) & 1) ? 8 : 0;
        }
        int index = (py * 8 + px) / 2;
        return kWeights[(b.modulation >> (2 * index)) & 3];
    }

    Layout _layout;
    bool _twoBit;
    std::vector<Block> _blocks;
};

} // namespace

size_t PVRTEncodedSize(int width, int height, bool do2bitMode)
{
    Layout layout;
    if (!makeLayout(width, height, do2bitMode, &layout)) {
        return 0;
    }
    return encodedSize(layout);
}

size_t PVRTDecompress(const uint8_t* compressedData, size_t compressedLength, int width,
                      int height, uint8_t* outputData, size_t outputLength, bool do2bitMode)
{
    Layout layout;
    size_t needOut = 0;
    if (!compressedData || !outputData || !makeLayout(width, height, do2bitMode, &layout) ||
        !rgbaBytes(width, height, &needOut) || outputLength < needOut) {
        return 0;
    }
    size_t needIn = encodedSize(layout);
    if (needIn == 0 || compressedLength < needIn) {
        return 0;
    }
    Decoder decoder(compressedData, layout, do2bitMode);
    decoder.decode(outputData, width, height);
    return needIn;
}

} // namespace cc
