// The builder proxy layer.

#include "lua/bindings/builder/CCBProxy.h"

#include "2d/text/Label.h"
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/menus/MenuItemToggle.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "builder/CCBReader.h"
#include "builder/NodeLoaderLibrary.h"
#include "lua/LuaBinder.h"
#include "lua/ScriptHandlerMgr.h"
#include "platform/DeprecatedString.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/Control.h"
#include "ui/extension/ControlButton.h"

#include <new>

using namespace cc;

// Gives null when allocation or init() fails. Otherwise the proxy is autoreleased, so a caller
// that wants to keep it must retain it.
CCBProxy* CCBProxy::create()
{
    auto* proxy = new (std::nothrow) CCBProxy();
    if (!proxy)
        return nullptr;
    // The proxy is not in the autorelease pool yet, so this release drops the reference it was
    // created with. Autoreleasing before this check would release it twice on failure.
    if (!proxy->init()) {
        proxy->release();
        return nullptr;
    }
    proxy->autorelease();
    return proxy;
}

// Each call makes a new reader over the one shared loader library. The reader is autoreleased, and
// the result is null when allocation fails.
ccb::CCBReader* CCBProxy::createCCBReader()
{
    auto* reader = new (std::nothrow) ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
    if (reader)
        reader->autorelease();
    return reader;
}

// A null or empty file name or a null reader gives null before the reader is touched. With
// setOwner the proxy itself is passed along as the owner.
Node* CCBProxy::readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner)
{
    if (!fileName || !*fileName || !reader)
        return nullptr;
    return setOwner ? reader->readNodeGraphFromFile(fileName, this) : reader->readNodeGraphFromFile(fileName);
}

// The first matching cast wins. A LayerGradient is also a LayerColor and a Layer, so testing Layer
// earlier would report it as "cc.Layer"; a new class has to go above its bases. Null gives null,
// while an unlisted class gives the text "No Support", so callers have two cases to tell apart.
// The names are string literals and must not be freed.
const char* CCBProxy::getNodeTypeName(Node* node)
{
    if (!node)
        return nullptr;
    // Derived classes before their bases.
    if (dynamic_cast<Label*>(node))
        return "cc.Label";
    if (dynamic_cast<Sprite*>(node))
        return "cc.Sprite";
    if (dynamic_cast<extension::ControlButton*>(node))
        return "cc.ControlButton";
    if (dynamic_cast<LayerGradient*>(node))
        return "cc.LayerGradient";
    if (dynamic_cast<LayerColor*>(node))
        return "cc.LayerColor";
    if (dynamic_cast<ui::Scale9Sprite*>(node))
        return "ccui.Scale9Sprite";
    if (dynamic_cast<Menu*>(node))
        return "cc.Menu";
    if (dynamic_cast<MenuItemAtlasFont*>(node))
        return "cc.MenuItemAtlasFont";
    if (dynamic_cast<MenuItemFont*>(node))
        return "cc.MenuItemFont";
    if (dynamic_cast<MenuItemLabel*>(node))
        return "cc.MenuItemLabel";
    if (dynamic_cast<MenuItemImage*>(node))
        return "cc.MenuItemImage";
    if (dynamic_cast<MenuItemToggle*>(node))
        return "cc.MenuItemToggle";
    if (dynamic_cast<MenuItemSprite*>(node))
        return "cc.MenuItemSprite";
    if (dynamic_cast<MenuItem*>(node))
        return "cc.MenuItem";
    if (dynamic_cast<Layer*>(node))
        return "cc.Layer";
    if (dynamic_cast<__String*>(node))
        return "cc.String";
    if (dynamic_cast<ParticleSystemQuad*>(node))
        return "cc.ParticleSystemQuad";
    return "No Support";
}

// Takes over the handler id: each path either records it with the manager or releases it, so the
// caller must not release it again. controlEvents matters only for controls; a menu item ignores
// it.
void CCBProxy::setCallback(Node* node, int handler, int controlEvents)
{
    using HT = ScriptHandlerMgr::HandlerType;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    if (node && dynamic_cast<MenuItem*>(node)) {
        handlers->registerScriptHandler(node, handler, HT::MENU_ITEM_TAP);
        return;
    }
    if (node && dynamic_cast<extension::Control*>(node)) {
        // Every kind usually records the same id; replacing or dropping one kind would release it for all,
        // so every kind after the first gets an id of its own for the same function.
        bool taken = false;
        // Bits at kEventBits and above are never looked at, so a mask holding only those counts as
        // empty and leaves taken false.
        for (int i = 0; i < extension::Control::kEventBits; ++i) {
            if (!(controlEvents & (1 << i)))
                continue;
            // The first set bit uses the caller's id and later ones use copies. With controlEvents
            // 5 (bits 0 and 2), bit 0 records handler and bit 2 records a copy. A zero handler is
            // passed on as it is.
            int id = taken && handler ? lua::ScriptFunction::copyScriptHandler(handler) : handler;
            taken = true;
            // The kind is computed from the bit number, so the control kinds in HandlerType must
            // follow CONTROL_DOWN without gaps, in the order of the event bits.
            handlers->registerScriptHandler(node, id, HT(int(HT::CONTROL_DOWN) + i));
        }
        // An id nothing records is usually left registered; it is released so the function is not kept.
        if (!taken)
            lua::ScriptFunction::releaseScriptHandler(handler);
        return;
    }
    // Reached for a null node or one that is neither a menu item nor a control.
    lua::ScriptFunction::releaseScriptHandler(handler);
}
