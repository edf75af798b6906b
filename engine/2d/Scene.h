#pragma once
// The root of a running node tree.

#include "2d/Node.h"

namespace cc {

class Renderer;

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);

    std::string getDescription() const override;

    // Draws the scene once for the frame.
    virtual void render(Renderer* renderer);

    Scene();
    ~Scene() override;
};

} // namespace cc
