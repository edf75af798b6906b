// cc.Store: the class functions sharedStore and purgeSharedStore, and the
// methods of the store object. Arguments are read without type checks;
// the receiver must be the live store.
#include "lua/LuaBinderKindsExtra.h"
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/bindings/extra/LuaExtraServices.h"

#include "extra/Store.h"

// Binds the store singleton to Lua. Small adapters forward script calls to it, and loadProducts
// reads the Lua stack itself because it takes a table and a callback. registerStoreBindings puts
// the rows in place under cc, after the service hooks that deliver results to script handlers.
CORVID_LUA_TYPE(cc::extra::Store, "Store")

namespace cc {
namespace lua {

namespace {

using extra::Store;

Store* sharedStore() { return Store::sharedStore(); }
void purgeSharedStore() { Store::purgeSharedStore(); }
void postInitWithTransactionListener(Store* store, AnyFunction listener) { store->postInitWithTransactionListener(listener.handler); }
bool canMakePurchases(Store* store) { return store->canMakePurchases(); }
void cancelLoadProducts(Store* store) { store->cancelLoadProducts(); }
bool isProductLoaded(Store* store, NullText id) { return store->isProductLoaded(id.text); }
bool purchase(Store* store, NullText id) { return store->purchase(id.text); }
void restore(Store* store) { store->restore(); }
void finishTransaction(Store* store, NullText id) { store->finishTransactionByIdentifier(id.text); }

// (identifier table, callback) exactly: anything else does nothing. The
// identifiers are the table's values that read as strings.
int loadProducts(lua_State* L, Store* store, int argc)
{
    // With exactly two arguments the callback is on top and the table just below it. A load
    // already in progress turns the call away as well.
    if (argc != 2 || !lua_isfunction(L, -1) || !lua_istable(L, -2) || store->isLoading())
        return 0;
    // Registered after the checks, so a rejected call leaves no handler behind.
    int callback = toluafix_register_function(L, -1, 0);
    std::vector<std::string> identifiers;
    lua_pushnil(L);
    // The table is at -3 because the callback and the current key lie above it.
    while (lua_next(L, -3) != 0) {
        // Numbers pass lua_isstring too: 42 becomes "42". The conversion touches the value, not
        // the key, so lua_next can go on.
        if (lua_isstring(L, -1)) {
            size_t size = 0;
            const char* s = lua_tolstring(L, -1, &size);
            identifiers.emplace_back(s, size);
        }
        // Drops the value and keeps the key, which lua_next needs for the next step.
        lua_pop(L, 1);
    }
    store->loadProducts(identifiers, callback);
    return 0;
}

const MethodRow kStoreRows[] = {
    row<SINGLE>("sharedStore", AnyCount<S<sharedStore>>{}),
    row<SINGLE>("purgeSharedStore", AnyCount<S<purgeSharedStore>>{}),
    row<SINGLE>("postInitWithTransactionListener", AnyCount<F<postInitWithTransactionListener>>{}),
    row<SINGLE>("canMakePurchases", AnyCount<F<canMakePurchases>>{}),
    row<SINGLE>("loadProducts", Raw<loadProducts, 0, -1>{}),
    row<SINGLE>("cancelLoadProducts", AnyCount<F<cancelLoadProducts>>{}),
    row<SINGLE>("isProductLoaded", AnyCount<F<isProductLoaded>>{}),
    row<SINGLE>("purchase", AnyCount<F<purchase>>{}),
    row<SINGLE>("restore", AnyCount<F<restore>>{}),
    row<SINGLE>("finishTransaction", AnyCount<F<finishTransaction>>{}),
};

} // namespace
} // namespace lua

int registerStoreBindings(lua_State* L)
{
    // Runs before the early return, so a repeated launch installs the hooks too.
    lua::installServiceScriptCalls();
    if (lua::isClassRegistered(L, "Store"))
        return 1;
    std::vector<lua::ClassDecl> decls{lua::declareClass<extra::Store>("", lua::kStoreRows).withWord("")};
    lua::registerModule(L, "cc", decls);
    return 1;
}

} // namespace cc
