// The scripts' analytics functions: globals named umeng_* that check their
// arguments and forward them to the analytics kit. A call whose arguments
// fit no form forwards nothing and returns one value, the topmost of its
// frame (nil when it has no arguments); none raises a Lua error.
#include "lua/bindings/extra/LuaExtraModule.h"

#include "base/Scheduler.h"
#include "director/Director.h"
#include "extra/MobClickCpp.h"
#include "lua/LuaConversions.h"

#include <map>
#include <string>
#include <vector>

namespace cc {

namespace {

using umeng::MobClickCpp;

// The result is whatever lies on top of the stack, so a caller must not leave a temporary there.
// For umeng_setProxy("h", 80, true) the count is wrong and the script gets true back.
int mismatch(lua_State* L)
{
    if (lua_gettop(L) == 0)
        lua_pushnil(L);
    return 1;
}

// These readers return false when a conversion fails, so a function can chain them with || and
// stop at the first bad argument.
bool str(lua_State* L, int i, std::string& out) { return luaval_to_std_string(L, i, &out); }
bool i32(lua_State* L, int i, int& out) { return luaval_to_int32(L, i, &out); }
bool num(lua_State* L, int i, double& out) { return luaval_to_number(L, i, &out); }
bool flag(lua_State* L, int i, bool& out) { return luaval_to_boolean(L, i, &out); }

// "key,value|key,value" of the entries whose key and value are both strings,
// in byte order of the keys. Keys are compared as they lie in the table,
// never converted (a conversion in place would break the walk).
std::string attributesText(lua_State* L, int index)
{
    std::string text;
    if (!lua_istable(L, index))
        return text;
    // lua_next gives no fixed order, so the sorted map is what makes equal tables give equal text:
    // {b="2", a="1", [1]="x"} becomes "a,1|b,2".
    std::map<std::string, std::string> entries;
    // The nil key starts the walk. From here on the stack grows, so `index` must be positive: a
    // negative one would point at another slot. After the last entry lua_next has popped the key,
    // and the stack is as it was.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // lua_type is used because lua_isstring also accepts numbers; {level=3} is therefore left
        // out.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
            size_t kn = 0, vn = 0;
            const char* k = lua_tolstring(L, -2, &kn);
            const char* v = lua_tolstring(L, -1, &vn);
            entries.emplace(std::string(k, kn), std::string(v, vn));
        }
        // Drops the value and keeps the key, from which lua_next goes on.
        lua_pop(L, 1);
    }
    for (const auto& e : entries) {
        if (!text.empty())
            text += '|';
        text += e.first;
        text += ',';
        text += e.second;
    }
    return text;
}

// The scheduler does not own its targets: the delegates each start adds
// are kept here and released when the process ends.
struct AnalyticsDelegates {
    // Each pointer stands for the reference that `new` gave, dropped by the one release in the
    // destructor.
    std::vector<umeng::MobClickCppDelegate*> all;
    ~AnalyticsDelegates()
    {
        for (umeng::MobClickCppDelegate* d : all)
            d->release();
    }
};
// Built on the first use, so a process that never starts the kit has no list to release.
AnalyticsDelegates& analyticsDelegates()
{
    static AnalyticsDelegates delegates;
    return delegates;
}

// All arguments are checked before the delegate is made, so a rejected call neither schedules
// anything nor adds to the list.
int mobclickstart(lua_State* L)
{
    int argc = lua_gettop(L);
    std::string key, channel;
    if ((argc != 1 && argc != 2) || !str(L, 1, key) || (argc == 2 && !str(L, 2, channel)))
        return mismatch(L);
    // Each start adds another delegate; it lives to the end of the process.
    auto* delegate = new umeng::MobClickCppDelegate();
    analyticsDelegates().all.push_back(delegate);
    Director::getInstance()->getScheduler()->schedule(CC_SCHEDULE_SELECTOR(umeng::MobClickCppDelegate::update), delegate, 0,
                                                      REPEAT_FOREVER, 0, false);
    // A missing channel goes to the kit as null, which keeps it distinct from an empty string
    // given by the script.
    MobClickCpp::startWithAppkey(key.c_str(), argc == 2 ? channel.c_str() : nullptr);
    return 0;
}

int setLogEnabled(lua_State* L)
{
    bool b = false;
    if (lua_gettop(L) != 1 || !flag(L, 1, b))
        return mismatch(L);
    MobClickCpp::setLogEnabled(b);
    return 0;
}

int setProxy(lua_State* L)
{
    std::string host;
    int port = 0;
    if (lua_gettop(L) != 2 || !str(L, 1, host) || !i32(L, 2, port))
        return mismatch(L);
    MobClickCpp::setProxy(host.c_str(), port);
    return 0;
}

int setSessionIdleLimit(lua_State* L)
{
    int seconds = 0;
    if (lua_gettop(L) != 1 || !i32(L, 1, seconds))
        return mismatch(L);
    MobClickCpp::setSessionIdleLimit(seconds);
    return 0;
}

int setEncryptEnabled(lua_State* L)
{
    bool b = false;
    if (lua_gettop(L) != 1 || !flag(L, 1, b))
        return mismatch(L);
    MobClickCpp::setEncryptEnabled(b);
    return 0;
}

// Starts the kit as mobclickstart does but schedules no delegate, and here the channel is
// required.
int doNotCallItFromYourCode(lua_State* L)
{
    std::string key, channel;
    if (lua_gettop(L) != 2 || !str(L, 1, key) || !str(L, 2, channel))
        return mismatch(L);
    MobClickCpp::startWithAppkey(key.c_str(), channel.c_str());
    return 0;
}

// Arguments are neither counted nor read, so this call cannot end in mismatch.
int kitEnd(lua_State*)
{
    MobClickCpp::end();
    return 0;
}

int mainloop(lua_State* L)
{
    double dt = 0;
    if (lua_gettop(L) != 1 || !num(L, 1, dt))
        return mismatch(L);
    MobClickCpp::update(float(dt));
    return 0;
}

// The argument count picks the form: an id alone, an id with a label or attributes, or an id with
// attributes and a counter. Each form makes exactly one kit call.
int event(lua_State* L)
{
    int argc = lua_gettop(L);
    std::string id;
    if (argc < 1 || argc > 3 || !str(L, 1, id))
        return mismatch(L);
    if (argc == 1) {
        MobClickCpp::event(id.c_str(), nullptr);
        return 0;
    }
    if (argc == 2) {
        int t = lua_type(L, 2);
        // The type decides between label and attributes. The result of str is deliberately not a
        // condition: a nil label is still an event, not a mismatch.
        if (t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TNIL) {
            std::string label;
            str(L, 2, label);
            MobClickCpp::event(id.c_str(), label.c_str());
        } else {
            // Every other type lands here, not just tables; a boolean, for one, gives empty
            // attributes and the event is still sent.
            std::string attributes = attributesText(L, 2);
            MobClickCpp::eventWithAttributesString(id.c_str(), attributes.c_str());
        }
        return 0;
    }
    int counter = 0;
    // The counter is tested before the attributes are built, so a bad one costs no table walk.
    // event("buy", {item="sword"}, 3) sends "item,sword" with 3; a string as the second argument
    // would give empty attributes, since no label is read in this form.
    if (!i32(L, 3, counter))
        return mismatch(L);
    std::string attributes = attributesText(L, 2);
    MobClickCpp::eventWithAttributesString(id.c_str(), attributes.c_str(), counter);
    return 0;
}

int eventWithAttributesString(lua_State* L)
{
    int argc = lua_gettop(L);
    std::string id, attributes;
    int counter = 0;
    if ((argc != 2 && argc != 3) || !str(L, 1, id) || !str(L, 2, attributes) || (argc == 3 && !i32(L, 3, counter)))
        return mismatch(L);
    // Two arguments use the kit's call without a counter, so the local 0 is never sent as if the
    // script had chosen it.
    if (argc == 2)
        MobClickCpp::eventWithAttributesString(id.c_str(), attributes.c_str());
    else
        MobClickCpp::eventWithAttributesString(id.c_str(), attributes.c_str(), counter);
    return 0;
}

// A lua_CFunction takes only the state, with no room to say which kit function to call. As a
// template argument, each one gives a separate function that can go into the table below.
template <void (*Kit)(const char*)>
int oneText(lua_State* L)
{
    std::string s;
    if (lua_gettop(L) != 1 || !str(L, 1, s))
        return mismatch(L);
    Kit(s.c_str());
    return 0;
}

// The user data of an online-config update: a light userdata's address or
// a full userdata's native pointer.
bool userData(lua_State* L, int i, void*& out)
{
    // Cleared first, so nil succeeds with a null pointer.
    out = nullptr;
    switch (lua_type(L, i)) {
    case LUA_TNIL:
        return true;
    case LUA_TLIGHTUSERDATA:
        out = lua_touserdata(L, i);
        return true;
    case LUA_TUSERDATA: {
        // A full userdata is a block owned by Lua whose first word is the native pointer, hence
        // the extra read; a light userdata is the address itself.
        void** u = static_cast<void**>(lua_touserdata(L, i));
        out = u ? *u : nullptr;
        return true;
    }
    default:
        return false;
    }
}

int updateOnlineConfig(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc == 0) {
        MobClickCpp::updateOnlineConfig(nullptr, nullptr);
        // The kit has been called by now; mismatch only supplies the nil result.
        return mismatch(L);
    }
    // No Lua class of the delegate exists: only nil reaches the kit.
    void* data = nullptr;
    // The order matters: userData runs only when there are two arguments and the first is nil.
    if (argc > 2 || !lua_isnil(L, 1) || (argc == 2 && !userData(L, 2, data)))
        return mismatch(L);
    MobClickCpp::updateOnlineConfig(nullptr, data);
    return 0;
}

// Wrong arguments return no value at all instead of going through mismatch, so a script cannot
// take its own argument for a setting. The text is pushed with its length, so its end does not
// depend on a zero byte.
int getConfigParam(lua_State* L)
{
    std::string key;
    if (lua_gettop(L) != 1 || !str(L, 1, key))
        return 0;
    std::string value = MobClickCpp::getConfigParam(key.c_str());
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int profileSignIn(lua_State* L)
{
    int argc = lua_gettop(L);
    std::string id, provider;
    if ((argc != 1 && argc != 2) || !str(L, 1, id) || (argc == 2 && !str(L, 2, provider)))
        return mismatch(L);
    MobClickCpp::profileSignIn(id.c_str(), argc == 2 ? provider.c_str() : nullptr);
    return 0;
}

int profileSignOff(lua_State*)
{
    MobClickCpp::profileSignOff();
    return 0;
}

int setUserLevel(lua_State* L)
{
    int level = 0;
    if (lua_gettop(L) != 1 || !i32(L, 1, level))
        return mismatch(L);
    MobClickCpp::setUserLevel(level);
    return 0;
}

// These give the kit calls the exact type that oneText takes as its template argument, whatever
// overloads or defaults the kit's own declarations have.
void startLevel(const char* s) { MobClickCpp::startLevel(s); }
void finishLevel(const char* s) { MobClickCpp::finishLevel(s); }
void failLevel(const char* s) { MobClickCpp::failLevel(s); }
void beginLogPageView(const char* s) { MobClickCpp::beginLogPageView(s); }
void endLogPageView(const char* s) { MobClickCpp::endLogPageView(s); }

// The count selects the form, and a failed conversion falls through to mismatch. pay(10, 1, 100)
// is cash, source and coin; pay(10, 1, "sword", 2, 5) replaces the coin with an item, its amount
// and its price.
int pay(lua_State* L)
{
    int argc = lua_gettop(L);
    double cash = 0, coin = 0, price = 0;
    int source = 0, amount = 0;
    std::string item;
    if (argc == 3 && num(L, 1, cash) && i32(L, 2, source) && num(L, 3, coin)) {
        MobClickCpp::pay(cash, source, coin);
        return 0;
    }
    if (argc == 5 && num(L, 1, cash) && i32(L, 2, source) && str(L, 3, item) && i32(L, 4, amount) && num(L, 5, price)) {
        MobClickCpp::pay(cash, source, item.c_str(), amount, price);
        return 0;
    }
    return mismatch(L);
}

// The same technique as oneText for kit calls with an item: umeng_buy("sword", 2, 5) reaches buy
// with amount 2 and price 5.
template <void (*Kit)(const char*, int, double)>
int itemAmountPrice(lua_State* L)
{
    std::string item;
    int amount = 0;
    double price = 0;
    if (lua_gettop(L) != 3 || !str(L, 1, item) || !i32(L, 2, amount) || !num(L, 3, price))
        return mismatch(L);
    Kit(item.c_str(), amount, price);
    return 0;
}

void buy(const char* item, int amount, double price) { MobClickCpp::buy(item, amount, price); }
void use(const char* item, int amount, double price) { MobClickCpp::use(item, amount, price); }

// Source is the last argument in both forms, but the first argument changes from a coin number to
// an item name.
int bonus(lua_State* L)
{
    int argc = lua_gettop(L);
    double coin = 0, price = 0;
    int source = 0, amount = 0;
    std::string item;
    if (argc == 2 && num(L, 1, coin) && i32(L, 2, source)) {
        MobClickCpp::bonus(coin, source);
        return 0;
    }
    if (argc == 4 && str(L, 1, item) && i32(L, 2, amount) && num(L, 3, price) && i32(L, 4, source)) {
        MobClickCpp::bonus(item.c_str(), amount, price, source);
        return 0;
    }
    return mismatch(L);
}

int setLatency(lua_State* L)
{
    unsigned int latency = 0;
    if (lua_gettop(L) != 1 || !luaval_to_uint32(L, 1, &latency))
        return mismatch(L);
    MobClickCpp::setLatency(latency);
    return 0;
}

// There is no closing null entry, because the registration walks the array with a range loop;
// luaL_register would need one. The strings are the global names scripts use, so changing one
// breaks its callers.
const luaL_Reg kAnalyticsFunctions[] = {
    {"umeng_mobclickstart", mobclickstart},
    {"umeng_setLogEnabled", setLogEnabled},
    {"umeng_setProxy", setProxy},
    {"umeng_setSessionIdleLimit", setSessionIdleLimit},
    {"umeng_setEncryptEnabled", setEncryptEnabled},
    {"umeng_doNotCallItFromYourCode", doNotCallItFromYourCode},
    {"umeng_end", kitEnd},
    {"umeng_mainloop", mainloop},
    {"umeng_event", event},
    {"umeng_eventWithAttributesString", eventWithAttributesString},
    {"umeng_beginLogPageView", oneText<beginLogPageView>},
    {"umeng_endLogPageView", oneText<endLogPageView>},
    {"umeng_updateOnlineConfig", updateOnlineConfig},
    {"umeng_getConfigParam", getConfigParam},
    {"umeng_profileSignIn", profileSignIn},
    {"umeng_profileSignOff", profileSignOff},
    {"umeng_setUserLevel", setUserLevel},
    {"umeng_startLevel", oneText<startLevel>},
    {"umeng_finishLevel", oneText<finishLevel>},
    {"umeng_failLevel", oneText<failLevel>},
    {"umeng_pay", pay},
    {"umeng_buy", itemAmountPrice<buy>},
    {"umeng_use", itemAmountPrice<use>},
    {"umeng_bonus", bonus},
    {"umeng_setLatency", setLatency},
};

} // namespace

int register_umeng_lua_functions(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        for (const luaL_Reg& f : kAnalyticsFunctions) {
            // The function lies above the table, which is why the table is at -2; lua_setfield
            // pops the function, so the next round finds the same layout.
            lua_pushcfunction(L, f.func);
            lua_setfield(L, -2, f.name);
        }
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace cc
