// The builder module: cc.CCBProxy, the hand-written functions of the reader
// and the animation manager, and the module's entry.

#include "lua/bindings/builder/LuaBuilderModule.h"

#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaConversions.h"
#include "lua/LuaStack.h"
#include "lua/bindings/builder/LuaBuilderTypes.h"
#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "builder/CCBAnimationManager.h"
#include "builder/CCBReader.h"

namespace cc {

using namespace lua;
using ccb::CCBAnimationManager;
using ccb::CCBReader;

namespace {

// ---- cc.CCBProxy ----

CCBProxy* proxyCreate() { return CCBProxy::create(); }
// This reader works on the shared loader library, unlike one that a script makes by passing nil to
// the new of cc.CCBReader.
CCBReader* proxyCreateReader(CCBProxy* self) { return self->createCCBReader(); }

// A reader argument that is not a live reader is none, so nothing is read.
Node* proxyReadOwned(CCBProxy* self, NullText file, OrNull<CCBReader*> reader)
{
    // The setOwner argument is left out, so the default of true applies and the proxy becomes the
    // document's owner.
    return self->readCCBFromFile(file.text, reader);
}
// The longer form lets a script pass false as its last argument, and the document is then read
// without the proxy as its owner.
Node* proxyRead(CCBProxy* self, NullText file, OrNull<CCBReader*> reader, AnyBool setOwner)
{
    return self->readCCBFromFile(file.text, reader, setOwner);
}

// A node argument that is not a live node arrives as null, and the proxy answers that with a null
// name.
const char* proxyGetNodeTypeName(CCBProxy* self, OrNull<Node*> node) { return self->getNodeTypeName(node); }

// The short form passes no event mask, so the default of 1 in the proxy's declaration is used.
// Only the function's id is passed on.
void proxySetCallback(CCBProxy* self, OrNull<Node*> node, AnyFunction handler)
{
    self->setCallback(node, handler.handler);
}
// With a third argument the default no longer applies: a mask of 5, which is 1 + 4, reaches the
// proxy as 5 and stands for two events.
void proxySetCallbackFor(CCBProxy* self, OrNull<Node*> node, AnyFunction handler, OrZero<int32_t> events)
{
    self->setCallback(node, handler.handler, events);
}

// The placeholders take the function name, the number of arguments given and the number expected,
// in that order.
constexpr ErrorText kProxyCount = customText("%s function of CCBProxy has wrong number of arguments: %d, was "
                                             "expecting %d\n");
// Differs from the text above only in the second blank after CCBProxy. The two are separate
// constants because the rows below do not all use the same one.
constexpr ErrorText kProxyReaderCount = customText("%s function of CCBProxy  has wrong number of arguments: %d, "
                                                   "was expecting %d\n");

// A DEFAULTS row lists the short form and then the long one, so readCCBFromFile and setCallback
// each take two or three arguments after the proxy. The error name of readCCBFromFile mentions
// cc.CCBReader although the method belongs to the proxy.
const MethodRow kProxyRows[] = {
    row<SINGLE>("create", S<proxyCreate> {}).withCount(kProxyCount),
    row<SINGLE>("createCCBReader", F<proxyCreateReader> {}).withCount(kProxyReaderCount).withSelf(text::INVALID_SELF),
    row<DEFAULTS>("readCCBFromFile", F<proxyReadOwned> {}, F<proxyRead> {})
        .withCount(kProxyReaderCount)
        .withSelf(text::INVALID_SELF)
        .named("cc.CCBReader:readCCBFromFile", "lua_cc_CCBProxy_readCCBFromFile"),
    row<SINGLE>("getNodeTypeName", F<proxyGetNodeTypeName> {})
        .withCount(text::LEADING_BLANK_COUNT)
        .withSelf(text::INVALID_SELF),
    row<DEFAULTS>("setCallback", F<proxySetCallback> {}, F<proxySetCallbackFor> {})
        .withCount(text::LEADING_BLANK_COUNT)
        .withSelf(text::INVALID_SELF),
};

// ---- load of cc.CCBReader ----

// A file name, owner or size that does not convert gives no value and no
// error; an owner must be nil or a live object.
Node* readerLoad(CCBReader* self, const std::string& file) { return self->readNodeGraphFromFile(file.c_str()); }
Node* readerLoadOwned(CCBReader* self, const std::string& file, Opt<Ref*> owner)
{
    return self->readNodeGraphFromFile(file.c_str(), owner);
}
// The size comes third, so a script that wants a size but no owner writes nil in between, as in
// load(file, nil, size).
Node* readerLoadSized(CCBReader* self, const std::string& file, Opt<Ref*> owner, const Size& parentSize)
{
    return self->readNodeGraphFromFile(file.c_str(), owner, parentSize);
}

// Only unconvertible arguments are silent; a wrong argument count or a bad self has a message of
// its own.
const MethodRow kReaderManualRows[] = {
    row<DEFAULTS>("load", F<readerLoad> {}, F<readerLoadOwned> {}, F<readerLoadSized> {})
        .withCount(text::COUNT_A)
        .withArgs(text::SILENT)
        .withSelf(text::INVALID_SELF),
};

// ---- setCallFuncForLuaCallbackNamed of cc.CCBAnimationManager ----

// nil drops the action registered under the name.
void managerSetCallFunc(CCBAnimationManager* self, Opt<CallFunc*> action, const std::string& name)
{
    // Scripts give the action first and the name second, the same order as the manager's method.
    self->setCallFuncForLuaCallbackNamed(action, name);
}

const MethodRow kManagerManualRows[] = {
    row<SINGLE>("setCallFuncForLuaCallbackNamed", F<managerSetCallFunc> {})
        .withCount(text::COUNT_A)
        .withSelf(text::INVALID_SELF),
};

} // namespace

// The parent matches the C++ base class, so scripts can use the proxy wherever a layer is
// accepted.
ClassDecl builderProxyDecl() { return declareClass<CCBProxy>("cc.Layer", kProxyRows); }

// extendClass names no parent: these rows are added to classes that registerBuilderBindings has
// declared.
std::vector<ClassDecl> builderManualDecls()
{
    return {extendClass("cc.CCBReader", kReaderManualRows).withWord("ccb"),
            extendClass("cc.CCBAnimationManager", kManagerManualRows).withWord("ccb")};
}

int registerCCBProxyBinding(lua_State* L)
{
    // Registration comes before the erase below; in the opposite order, an entry made while
    // registering would stay in the table.
    registerModule(L, "cc", {builderProxyDecl()});
    // The proxy is cast by its Lua type name only.
    g_typeCast.erase("CCBProxy");
    return 1;
}

int registerBuilderManualBindings(lua_State* L)
{
    registerCCBProxyBinding(L);
    std::vector<ClassDecl> additions;
    // Keeps only the classes this state already has. If cc.CCBReader is registered and the manager
    // is not, load is added and setCallFuncForLuaCallbackNamed is left out.
    for (const ClassDecl& d : builderManualDecls())
        if (isClassRegistered(L, d.luaType))
            additions.push_back(d);
    // When neither class is registered there is nothing to extend, and only the proxy has been
    // added.
    if (!additions.empty())
        registerModule(L, "cc", additions);
    return 0;
}

int registerLuaBuilderModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The order matters: the manual step looks for the classes that this call registers.
        registerBuilderBindings(L);
        registerBuilderManualBindings(L);
    }
    // Removes the value pushed by lua_getglobal, whether or not it was a table, so the stack keeps
    // its height.
    lua_pop(L, 1);
    return 1;
}

void addLuaBuilderModule()
{
    // The flag is shared by the whole process, so repeated calls add the module once. It guards
    // only the adding; the registration itself works on whichever state it is given.
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_BUILDER, "builder", registerLuaBuilderModule);
    }
}

} // namespace cc
