#pragma once
// Small interfaces that unrelated node classes share: a blend function to set
// and read, and a texture (with its blend function).

#include "base/Types.h"

namespace cc {

class Texture2D;

// A node whose drawing uses a blend function of its own.
class BlendProtocol {
public:
    virtual ~BlendProtocol() {}
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

// A node that draws one texture.
class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override {}
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace cc
