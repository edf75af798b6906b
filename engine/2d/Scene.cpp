#include "2d/Scene.h"

#include "base/Director.h"
#include "renderer/Renderer.h"

#include <cstdio>

namespace cc {

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() = default;

Scene* Scene::create()
{
    return createWith<Scene>([](Scene* s) { return s->init(); });
}

Scene* Scene::createWithSize(const Size& size)
{
    return createWith<Scene>([&](Scene* s) { return s->initWithSize(size); });
}

bool Scene::init()
{
    return initWithSize(Director::getInstance()->getWinSize());
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<Scene | tag = %d>", _tag);
    return buf;
}

void Scene::render(Renderer* renderer)
{
    // One pass with the director's current matrices; cameras take over this
    // pass when they arrive with the scene graph.
    Director* director = Director::getInstance();
    visit(renderer, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), 0);
    if (renderer)
        renderer->render();
}

} // namespace cc
