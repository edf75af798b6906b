#include "lua/bindings/studio/LuaCustomGUIReader.h"

#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "lua/LuaBinder.h"
#include "lua/LuaEngine.h"
#include "studio/GUIReader.h"
#include "ui/Widget.h"

namespace ccs {

namespace {

void releaseReaderHandler(int& handler)
{
    if (handler) {
        if (cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::peekScriptEngine())
            engine->removeScriptHandler(handler);
        handler = 0;
    }
}

// The object factory keeps the first record of a name, and it may outlive
// the reader: the record asks whichever reader the UI reader holds for the
// name now.
cc::Ref* createCustomReaderInstance(const std::string& className)
{
    const auto& readers = GUIReader::getInstance()->getParseObjectMap();
    auto it = readers.find(className);
    auto* reader = it == readers.end() ? nullptr : dynamic_cast<CustomGUIReader*>(it->second);
    return reader ? reader->createInstance() : nullptr;
}

} // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc)
{
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (!reader) {
        releaseReaderHandler(createFunc);
        releaseReaderHandler(setPropsFunc);
        return nullptr;
    }
    reader->init(className, createFunc, setPropsFunc);
    // A reader usually keeps its creation reference for ever; the UI reader's map holds it, so a replaced one goes.
    reader->autorelease();
    return reader;
}

CustomGUIReader::~CustomGUIReader()
{
    releaseReaderHandler(_createFunc);
    releaseReaderHandler(_setPropsFunc);
}

bool CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc)
{
    _className = className;
    _createFunc = createFunc;
    _setPropsFunc = setPropsFunc;
    GUIReader::getInstance()->registerTypeAndCallBack(
        className, cc::ObjectFactory::InstanceFunc([className] { return createCustomReaderInstance(className); }), this,
        parseselector(CustomGUIReader::setCustomProps));
    return true;
}

cc::Ref* CustomGUIReader::createInstance()
{
    cc::LuaEngine* engine = cc::LuaEngine::peekInstance();
    if (!engine || !_createFunc)
        return nullptr;
    // The create function may replace this reader.
    cc::RefHold hold(this);
    cc::Ref* instance = nullptr;
    // Any engine object is usually taken; the UI reader uses the result as a widget, so only a widget is.
    engine->getLuaStack()->executeFunctionWithCallback(_createFunc, 0, 1, [&instance](lua_State* L, int) {
        instance = static_cast<cc::Ref*>(static_cast<cc::ui::Widget*>(cc::lua::liveObjectOf(L, -1, "ccui.Widget")));
        lua_pop(L, 1);
    });
    return instance;
}

void CustomGUIReader::setCustomProps(const std::string& classType, cc::Ref* widget,
                                     const rapidjson::Value& customOptions)
{
    cc::LuaEngine* engine = cc::LuaEngine::peekInstance();
    if (!engine || !_setPropsFunc)
        return;
    cc::RefHold hold(this);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    customOptions.Accept(writer);
    cc::LuaStack* stack = engine->getLuaStack();
    stack->pushString(classType.c_str(), int(classType.size()));
    stack->pushObject(widget, "cc.Ref");
    stack->pushString(text.GetString(), int(text.GetSize()));
    stack->executeFunctionByHandler(_setPropsFunc, 3);
}

} // namespace ccs
