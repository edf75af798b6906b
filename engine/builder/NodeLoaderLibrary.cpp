/*
 * Keeps a map from class name to loader and holds one reference on each loader in it. The first
 * loader registered under a name wins, and purge, which the destructor also runs, empties the map.
 * A library comes either autoreleased from the create functions or as one shared object whose
 * reference is held by a file-level pointer until destroyInstance. That pointer is read and
 * written without a lock, so getInstance and destroyInstance belong on one thread.
 */
#include "builder/NodeLoaderLibrary.h"

#include "builder/CCBFileLoader.h"
#include "builder/ControlLoader.h"
#include "builder/LabelBMFontLoader.h"
#include "builder/LabelTTFLoader.h"
#include "builder/LayerLoader.h"
#include "builder/MenuItemLoader.h"
#include "builder/NodeLoader.h"
#include "builder/ParticleSystemQuadLoader.h"
#include "builder/Scale9SpriteLoader.h"
#include "builder/ScrollViewLoader.h"
#include "builder/SpriteLoader.h"

#include <new>

namespace ccb {

namespace {
NodeLoaderLibrary* sharedLibrary = nullptr;
}

NodeLoaderLibrary::NodeLoaderLibrary() = default;

NodeLoaderLibrary::~NodeLoaderLibrary()
{
    purge(true);
}

NodeLoaderLibrary* NodeLoaderLibrary::create()
{
    auto* library = new (std::nothrow) NodeLoaderLibrary();
    if (library)
        library->autorelease();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::createWithDefaultNodeLoaders()
{
    auto* library = create();
    if (library)
        library->registerDefaultNodeLoaders();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::getInstance()
{
    if (!sharedLibrary) {
        // Unlike create, there is no autorelease: the reference from new belongs to sharedLibrary
        // until destroyInstance releases it.
        sharedLibrary = new (std::nothrow) NodeLoaderLibrary();
        if (sharedLibrary)
            sharedLibrary->registerDefaultNodeLoaders();
    }
    return sharedLibrary;
}

void NodeLoaderLibrary::destroyInstance()
{
    if (sharedLibrary) {
        sharedLibrary->release();
        sharedLibrary = nullptr;
    }
}

void NodeLoaderLibrary::registerDefaultNodeLoaders()
{
    registerNodeLoader("CCNode", NodeLoader::create());
    registerNodeLoader("CCLayer", LayerLoader::create());
    registerNodeLoader("CCLayerColor", LayerColorLoader::create());
    registerNodeLoader("CCLayerGradient", LayerGradientLoader::create());
    registerNodeLoader("CCSprite", SpriteLoader::create());
    registerNodeLoader("CCLabelBMFont", LabelBMFontLoader::create());
    registerNodeLoader("CCLabelTTF", LabelTTFLoader::create());
    registerNodeLoader("CCScale9Sprite", Scale9SpriteLoader::create());
    registerNodeLoader("CCScrollView", ScrollViewLoader::create());
    registerNodeLoader("CCBFile", CCBFileLoader::create());
    registerNodeLoader("CCMenu", MenuLoader::create());
    registerNodeLoader("CCMenuItemImage", MenuItemImageLoader::create());
    registerNodeLoader("CCControlButton", ControlButtonLoader::create());
    registerNodeLoader("CCParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader)
{
    if (!loader)
        return;
    // Leaving before the retain keeps the count of a refused loader unchanged. A custom "CCSprite"
    // loader must therefore be registered before registerDefaultNodeLoaders, which then keeps it.
    if (_nodeLoaders.count(className))
        return;
    loader->retain();
    _nodeLoaders.emplace(className, loader);
}

// The pointer is borrowed: a caller that needs the loader beyond purge(true) must retain it.
NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& className) const
{
    auto it = _nodeLoaders.find(className);
    return it == _nodeLoaders.end() ? nullptr : it->second;
}

// With the flag clear, the references taken by registerNodeLoader stay outstanding, so a caller
// who wants to release them must copy the pointers from getNodeLoaders beforehand.
void NodeLoaderLibrary::purge(bool releaseNodeLoaders)
{
    // Move the map out first: a loader's destructor may reach this library.
    auto loaders = std::move(_nodeLoaders);
    // A moved-from map is valid but its content is unspecified; clear makes it surely empty.
    _nodeLoaders.clear();
    if (releaseNodeLoaders) {
        for (auto& entry : loaders)
            entry.second->release();
    }
}

} // namespace ccb
