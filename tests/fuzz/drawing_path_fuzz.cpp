// The path renderer's geometry from arbitrary numbers: each 1 + 4 n bytes
// are an operation and floats read raw (so NaN, infinities, denormals and
// huge values all occur), building paths that are filled and stroked with
// arbitrary widths. Recording must stay bounded and never fault; the
// renderer has no GL objects, so nothing is drawn.

#include "FuzzSupport.h"

#include "renderer/VectorPathRenderer.h"

#include <cstring>
#include <memory>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    float number()
    {
        float f = 0.0f;
        if (at + sizeof f <= size)
            std::memcpy(&f, data + at, sizeof f);
        at += sizeof f;
        return f;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    std::unique_ptr<cc::VectorPathRenderer> vg(cc::VectorPathRenderer::createWithoutGL(
        cc::VectorPathRenderer::ANTIALIAS | cc::VectorPathRenderer::STENCIL_STROKES));
    if (!vg)
        return 0;
    Reader in{data, size};
    vg->beginFrame(64, 64, 1.0f, int(in.byte() % 4) - 1);
    for (int ops = 0; in.more() && ops < 256; ++ops) {
        switch (in.byte() % 12) {
        case 0: vg->moveTo(in.number(), in.number()); break;
        case 1: vg->lineTo(in.number(), in.number()); break;
        case 2: vg->quadTo(in.number(), in.number(), in.number(), in.number()); break;
        case 3: vg->bezierTo(in.number(), in.number(), in.number(), in.number(), in.number(), in.number()); break;
        case 4: vg->arc(in.number(), in.number(), in.number(), in.number(), in.number(), int(in.byte() % 3)); break;
        case 5: vg->rect(in.number(), in.number(), in.number(), in.number()); break;
        case 6: vg->circle(in.number(), in.number(), in.number()); break;
        case 7: vg->closePath(); break;
        case 8: vg->setStrokeWidth(in.number()); break;
        case 9: vg->fill(); break;
        case 10: vg->stroke(); break;
        default: vg->beginPath(); break;
        }
    }
    vg->fill();
    vg->stroke();
    vg->endFrame();
    return 0;
}
