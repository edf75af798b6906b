// The node loader library: default registrations, first registration wins,
// purging, and the node each default loader creates.

#include "BlTestSupport.h"

#include "2d/text/Label.h"
#include "2d/Layer.h"
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "builder/CCBFile.h"
#include "builder/NodeLoader.h"
#include "builder/SpriteLoader.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/ControlButton.h"
#include "ui/extension/ScrollView.h"

#include <functional>

using ccb::NodeLoader;
using ccb::NodeLoaderLibrary;

namespace corvid::test {

// Checks which node class each default loader builds, then how a library holds and gives up its
// loaders. The first test runs a table against the process-wide library, which BlTest destroys
// after each test. The second fills a library of its own, so its custom loader and the purge leave
// the shared one alone, and it follows ownership through reference counts.
TEST_F(BlTest, DefaultLoadersCreateTheirClasses)
{
    // A predicate instead of a bare type lets a row check more than the class, as CCScale9Sprite
    // does with its zero anchor point and CCMenu with its zero size.
    struct Case {
        const char* className;
        std::function<bool(cc::Node*)> isExpected;
    };
    // typeid on the dereferenced node compares the exact dynamic class, so a loader that makes a
    // derived class fails its row where dynamic_cast would pass it.
    const Case cases[] = {
        {"CCNode", [](cc::Node* n) { return typeid(*n) == typeid(cc::Node); }},
        {"CCLayer", [](cc::Node* n) { return typeid(*n) == typeid(cc::Layer); }},
        {"CCLayerColor", [](cc::Node* n) { return typeid(*n) == typeid(cc::LayerColor); }},
        {"CCLayerGradient", [](cc::Node* n) { return typeid(*n) == typeid(cc::LayerGradient); }},
        {"CCSprite", [](cc::Node* n) { return typeid(*n) == typeid(cc::Sprite); }},
        {"CCLabelBMFont", [](cc::Node* n) { return typeid(*n) == typeid(cc::Label); }},
        {"CCLabelTTF", [](cc::Node* n) { return typeid(*n) == typeid(cc::Label); }},
        {"CCScale9Sprite",
         [](cc::Node* n) { return typeid(*n) == typeid(cc::ui::Scale9Sprite) && n->getAnchorPoint() == cc::Vec2::ZERO; }},
        {"CCScrollView", [](cc::Node* n) { return typeid(*n) == typeid(cc::extension::ScrollView); }},
        {"CCBFile", [](cc::Node* n) { return typeid(*n) == typeid(ccb::CCBFile); }},
        {"CCMenu",
         [](cc::Node* n) { return typeid(*n) == typeid(cc::Menu) && n->getContentSize().equals(cc::Size::ZERO); }},
        {"CCMenuItemImage", [](cc::Node* n) { return typeid(*n) == typeid(cc::MenuItemImage); }},
        {"CCControlButton", [](cc::Node* n) { return typeid(*n) == typeid(cc::extension::ControlButton); }},
        {"CCParticleSystemQuad", [](cc::Node* n) { return typeid(*n) == typeid(cc::ParticleSystemQuad); }},
    };
    NodeLoaderLibrary* library = NodeLoaderLibrary::getInstance();
    // Matches the number of rows above, so a default loader added without a row stops the test
    // here.
    ASSERT_EQ(library->getNodeLoaders().size(), 14u);
    ccb::CCBReader* reader = newReader();
    for (const Case& c : cases) {
        NodeLoader* loader = library->getNodeLoader(c.className);
        ASSERT_NE(loader, nullptr) << c.className;
        // keep() passes null through, so the assertion below still sees a failed load; a real node
        // stays retained until TearDown.
        cc::Node* node = keep(loader->loadNode(nullptr, reader));
        ASSERT_NE(node, nullptr) << c.className;
        EXPECT_TRUE(c.isExpected(node)) << c.className << " made " << typeid(*node).name();
    }
    // Names without a default loader give null, and lookup is case-sensitive: "CCSprite" is found,
    // "ccsprite" is not.
    EXPECT_EQ(library->getNodeLoader("CCMenuItem"), nullptr);
    EXPECT_EQ(library->getNodeLoader("CCControl"), nullptr);
    EXPECT_EQ(library->getNodeLoader("ccsprite"), nullptr);
}

TEST_F(BlTest, FirstRegistrationWinsAndPurgeReleases)
{
    NodeLoaderLibrary* library = keep(NodeLoaderLibrary::create());
    ccb::SpriteLoader* first = ccb::SpriteLoader::create();
    NodeLoader* second = NodeLoader::create();
    // Our own references keep both loaders alive past the pool clear below; without them, reading
    // the count of the rejected loader would touch freed memory.
    second->retain();
    first->retain();
    library->registerNodeLoader("CCSprite", first);
    library->registerNodeLoader("CCSprite", second);
    // A null loader must leave no entry, which is why the size below is 1 and not 2.
    library->registerNodeLoader("CCNull", nullptr);
    EXPECT_EQ(library->getNodeLoader("CCSprite"), first);
    EXPECT_EQ(library->getNodeLoaders().size(), 1u);
    // Drops the references that create() left to the pool, so the counts show lasting owners only:
    // first goes from 3 to 2, second from 2 to 1. The library itself survives through keep().
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getReferenceCount(), 2u);  // ours and the library's
    EXPECT_EQ(second->getReferenceCount(), 1u); // not kept by the library

    // Defaults after a custom registration keep the custom loader.
    library->registerDefaultNodeLoaders();
    EXPECT_EQ(library->getNodeLoader("CCSprite"), first);
    // The custom CCSprite entry takes the place of one default, so 13 new names bring the total to
    // 14.
    EXPECT_EQ(library->getNodeLoaders().size(), 14u);

    // Purging removes the entry and gives back the library's reference, leaving first with ours
    // alone.
    library->purge(true);
    EXPECT_EQ(library->getNodeLoader("CCSprite"), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    second->release();
}

} // namespace corvid::test
