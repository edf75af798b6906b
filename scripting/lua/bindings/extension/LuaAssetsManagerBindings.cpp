// The asset updaters in `cc`: the package updater cc.AssetsManager, the
// manifest updater cc.AssetsManagerEx with its cc.Manifest, its event
// cc.EventAssetsManagerEx and its listener type.
//
// A package updater made by `create` from Lua reports to three empty
// callbacks, which its delegate skips: a script that wants the reports
// gives the updater a delegate of its own.

#include "lua/bindings/extension/LuaAssetsManagerBindings.h"

#include "lua/LuaBinder.h"
#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/EventAssetsManagerEx.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "extension/Manifest.h"

CORVID_LUA_TYPE(cc::extension::AssetsManagerEx, "cc.AssetsManagerEx")
CORVID_LUA_TYPE(cc::extension::EventListenerAssetsManagerEx, "cc.EventListenerAssetsManagerEx")
CORVID_LUA_TYPE(cc::extension::AssetsManager, "cc.AssetsManager")
CORVID_LUA_TYPE(cc::extension::Manifest, "cc.Manifest")
CORVID_LUA_TYPE(cc::extension::EventAssetsManagerEx, "cc.EventAssetsManagerEx")

namespace cc {

using namespace lua;
using extension::AssetsManager;
using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;
using extension::Manifest;

namespace {

// ---- cc.AssetsManager ----

// `new` with 0 to 3 texts (the missing ones empty): a plain manager,
// autoreleased.
AssetsManager* adopt(AssetsManager* manager)
{
    if (manager)
        manager->autorelease();
    return manager;
}
AssetsManager* newManager0() { return adopt(new (std::nothrow) AssetsManager()); }
AssetsManager* newManager1(const char* packageUrl) { return adopt(new (std::nothrow) AssetsManager(packageUrl)); }
AssetsManager* newManager2(const char* packageUrl, const char* versionFileUrl)
{
    return adopt(new (std::nothrow) AssetsManager(packageUrl, versionFileUrl));
}
AssetsManager* newManager3(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
{
    return adopt(new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath));
}

// Six arguments: the three texts, and three that are taken whatever they
// are and not used.
AssetsManager* createManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath, AnyValue,
                             AnyValue, AnyValue)
{
    return AssetsManager::create(packageUrl, versionFileUrl, storagePath, AssetsManager::ErrorCallback(),
                                 AssetsManager::ProgressCallback(), AssetsManager::SuccessCallback());
}

const MethodRow kAssetsManagerRows[] = {
    row<DEFAULTS>("new", Ctor<newManager0>{}, Ctor<newManager1>{}, Ctor<newManager2>{}, Ctor<newManager3>{})
        .named("cc.AssetsManager:AssetsManager", "lua_cc_assetsmanager_AssetsManager_constructor"),
    row<SINGLE>("setStoragePath", M<&AssetsManager::setStoragePath>{}),
    row<SINGLE>("setPackageUrl", M<&AssetsManager::setPackageUrl>{}),
    row<SINGLE>("checkUpdate", M<&AssetsManager::checkUpdate>{}),
    row<SINGLE>("getStoragePath", M<&AssetsManager::getStoragePath>{}),
    row<SINGLE>("update", M<&AssetsManager::update>{}),
    row<SINGLE>("setConnectionTimeout", M<&AssetsManager::setConnectionTimeout>{}),
    row<SINGLE>("setVersionFileUrl", M<&AssetsManager::setVersionFileUrl>{}),
    row<SINGLE>("getPackageUrl", M<&AssetsManager::getPackageUrl>{}),
    row<SINGLE>("getConnectionTimeout", M<&AssetsManager::getConnectionTimeout>{}),
    row<SINGLE>("getVersion", M<&AssetsManager::getVersion>{}),
    row<SINGLE>("getVersionFileUrl", M<&AssetsManager::getVersionFileUrl>{}),
    row<SINGLE>("deleteVersion", M<&AssetsManager::deleteVersion>{}),
    row<SINGLE>("create", S<createManager>{}),
};

// ---- cc.AssetsManagerEx ----

const MethodRow kAssetsManagerExRows[] = {
    row<SINGLE>("getState", M<&AssetsManagerEx::getState>{}),
    row<SINGLE>("checkUpdate", M<&AssetsManagerEx::checkUpdate>{}),
    row<SINGLE>("getStoragePath", M<&AssetsManagerEx::getStoragePath>{}),
    row<SINGLE>("update", M<&AssetsManagerEx::update>{}),
    row<SINGLE>("getLocalManifest", M<&AssetsManagerEx::getLocalManifest>{}),
    row<SINGLE>("getRemoteManifest", M<&AssetsManagerEx::getRemoteManifest>{}),
    row<SINGLE>("downloadFailedAssets", M<&AssetsManagerEx::downloadFailedAssets>{}),
    row<SINGLE>("create", S<&AssetsManagerEx::create>{}),
};

// ---- the package updater's Lua delegate and the manifest updater's listener ----

using HT = ScriptHandlerMgr::HandlerType;

// The manager's user object: its reports go to the handlers recorded on it
// (progress 31 with the percent, success 32, error 33 with the code).
class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    // The delegate never reaches Lua, so nothing else drops its handlers; a
    // delegate made later at the same address would inherit them.
    ~LuaAssetsManagerDelegateProtocol() override
    {
        if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::peekInstance())
            handlers->removeObjectAllHandlers(this);
    }

    void onProgress(int percent) override { call(HT::ASSETS_UPDATE_PROGRESS, &percent); }
    void onSuccess() override { call(HT::ASSETS_UPDATE_SUCCESS, nullptr); }
    void onError(int errorCode) override { call(HT::ASSETS_UPDATE_ERROR, &errorCode); }

private:
    void call(HT kind, const int* value)
    {
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, kind);
        LuaEngine* engine = handler ? LuaEngine::peekInstance() : nullptr;
        if (!engine)
            return;
        LuaStack* stack = engine->getLuaStack();
        if (value)
            stack->pushInt(*value);
        stack->executeFunctionByHandler(handler, value ? 1 : 0);
    }
};

// setDelegate(function, n): the function under kind 31 + n on the manager's
// one Lua delegate, made on first use.
void managerSetDelegate(AssetsManager* self, AnyFunction function, OrZero<int32_t> n)
{
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(self->getDelegate());
    if (!delegate) {
        delegate = new (std::nothrow) LuaAssetsManagerDelegateProtocol();
        if (!delegate) {
            ScriptFunction::releaseScriptHandler(function.handler);
            return;
        }
        self->setUserObject(delegate);
        self->setDelegate(delegate);
        delegate->release();
    }
    const HT kind = HT(int32_t(uint32_t(HT::ASSETS_UPDATE_PROGRESS) + uint32_t(int32_t(n))));
    ScriptHandlerMgr::getInstance()->registerScriptHandler(delegate, function.handler, kind);
}

// create(manager, function): a listener for the manager's events, each
// event handed to the function; the function goes with the listener (it is
// usually kept for the life of the Lua state, so listeners made again and
// again would pile functions up).
EventListenerAssetsManagerEx* listenerCreate(OrNull<AssetsManagerEx*> manager, ScriptFunction function)
{
    return EventListenerAssetsManagerEx::create(manager, [function = std::move(function)](EventAssetsManagerEx* event) {
        function(event);
    });
}

const MethodRow kAssetsManagerHandRows[] = {
    row<SINGLE>("setDelegate", F<managerSetDelegate>{}).withCount(text::COUNT_A),
};

const MethodRow kEventListenerAssetsManagerExHandRows[] = {
    row<SINGLE>("create", S<listenerCreate>{}).withCount(text::INSTANCE_COUNT).named("create", "lua_cc_assetsmanager_EventListenerAssetsManagerEx_create"),
};

// ---- cc.Manifest ----

const MethodRow kManifestRows[] = {
    row<SINGLE>("getManifestFileUrl", M<&Manifest::getManifestFileUrl>{}),
    row<SINGLE>("isVersionLoaded", M<&Manifest::isVersionLoaded>{}),
    row<SINGLE>("isLoaded", M<&Manifest::isLoaded>{}),
    row<SINGLE>("getPackageUrl", M<&Manifest::getPackageUrl>{}),
    row<SINGLE>("getVersion", M<&Manifest::getVersion>{}),
    row<SINGLE>("getVersionFileUrl", M<&Manifest::getVersionFileUrl>{}),
};

// ---- cc.EventAssetsManagerEx ----

const MethodRow kEventAssetsManagerExRows[] = {
    row<SINGLE>("getAssetsManagerEx", M<&EventAssetsManagerEx::getAssetsManagerEx>{}),
    row<SINGLE>("getAssetId", M<&EventAssetsManagerEx::getAssetId>{}),
    row<SINGLE>("getCURLECode", M<&EventAssetsManagerEx::getCURLECode>{}),
    row<SINGLE>("getMessage", M<&EventAssetsManagerEx::getMessage>{}),
    row<SINGLE>("getCURLMCode", M<&EventAssetsManagerEx::getCURLMCode>{}),
    row<SINGLE>("getPercentByFile", M<&EventAssetsManagerEx::getPercentByFile>{}),
    row<SINGLE>("getEventCode", M<&EventAssetsManagerEx::getEventCode>{}),
    row<SINGLE>("getPercent", M<&EventAssetsManagerEx::getPercent>{}),
};

} // namespace

int registerAssetsManagerBindings(lua_State* L)
{
    if (!L)
        return 0;
    registerModule(L, "cc",
                   {declareClass<AssetsManagerEx>("cc.Ref", kAssetsManagerExRows).withWord("assetsmanager"),
                    declareClass<EventListenerAssetsManagerEx>("cc.EventListenerCustom")
                        .withWord("assetsmanager")
                        .withHandRows(kEventListenerAssetsManagerExHandRows),
                    declareClass<AssetsManager>("cc.Node", kAssetsManagerRows)
                        .withWord("assetsmanager")
                        .withHandRows(kAssetsManagerHandRows),
                    declareClass<Manifest>("cc.Ref", kManifestRows).withWord("assetsmanager"),
                    declareClass<EventAssetsManagerEx>("cc.EventCustom", kEventAssetsManagerExRows).withWord("assetsmanager")},
                   {"cc.AssetsManagerEx", "cc.EventListenerAssetsManagerEx", "cc.AssetsManager", "cc.Manifest",
                    "cc.EventAssetsManagerEx"});
    return 1;
}

} // namespace cc
