// Particle property lists (XML or binary, with embedded images): whatever
// loads must run, draw its quads and resize without reading or writing out
// of bounds; what does not load gives no node.

#include "FuzzSupport.h"

#include "2d/particles/ParticleBatchNode.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/ES2Renderer.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

namespace {

// Textures and buffers need a GL context; one for the whole run.
bool particlesFuzzContext()
{
    static std::unique_ptr<cc::ES2Renderer> renderer = [] {
        auto r = cc::ES2Renderer::createHeadless(cc::ES2Renderer::FORMAT_DEPTH24_STENCIL8,
                                                 cc::ES2Renderer::FORMAT_RGBA8, nullptr, false, 0);
        if (r && !r->resizeFromLayer(32, 32))
            r.reset();
        if (r) {
            cc::Director* director = cc::Director::getInstance();
            director->setWinSize(cc::Size(32, 32));
            director->getRenderer()->initGLView();
        }
        return r;
    }();
    return renderer != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (!particlesFuzzContext())
        std::abort();
    const std::string path = corvid::fuzz::scratchDir() + "/particles.plist";
    corvid::fuzz::writeFile(path, data, size);

    cc::Director* director = cc::Director::getInstance();
    if (cc::ParticleSystemQuad* p = cc::ParticleSystemQuad::create(path)) {
        std::srand(1);
        for (int i = 0; i < 4; ++i)
            p->update(0.05f);
        p->visit(director->getRenderer(), cc::Mat4::IDENTITY, 0);
        director->getRenderer()->render();
        // Through a batch node, grown and shrunk.
        cc::ParticleBatchNode* batch = cc::ParticleBatchNode::createWithTexture(p->getTexture(), 4);
        batch->addChild(p);
        p->update(0.05f);
        p->setTotalParticles(p->getTotalParticles() + 3);
        p->update(0.05f);
        p->setTotalParticles(p->getTotalParticles() / 2);
        p->update(0.05f);
        batch->removeChild(p, true);
        p->update(0.05f);
    }
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    director->getTextureCache()->removeAllTextures();
    return 0;
}
