#pragma once
// Shared set-up of the scene reader and trigger tests: the sprite tests' GL
// surface and director (render components load real images), OpenAL's null
// device, search paths under which the scene fixtures' paths resolve
// (tests/fixtures, and tests/fixtures/studio/scene for the scene files
// themselves), a condition and an action class registered by name that
// count what they do, and a script engine that records what its
// configuration hook receives.

#include "2d/SpriteTestSupport.h"

#include "audio/OpenALDevice.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "studio/ArmatureDataManager.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/SceneReader.h"
#include "studio/TriggerBase.h"
#include "studio/TriggerMng.h"
#include "studio/TriggerObj.h"

#include <cstring>
#include <string>
#include <vector>

namespace corvid::test {

// What the test classes did, for every test to read and reset.
struct ScJournal {
    // Sum of the "step" items of the actions run.
    int steps = 0;
    int conditionsAsked = 0;
    // "json" or "binary" per condition or action read, in order.
    std::vector<std::string> forms;
    // The items each condition and action read: key=value texts.
    std::vector<std::string> items;

    static ScJournal& get()
    {
        static ScJournal journal;
        return journal;
    }
};

// The "dataitems" of a JSON condition or action: key -> value text.
inline std::vector<std::pair<std::string, std::string>> scJsonItems(const rapidjson::Value& val)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!val.IsObject() || !val.HasMember("dataitems") || !val["dataitems"].IsArray())
        return out;
    for (const rapidjson::Value& item : val["dataitems"].GetArray()) {
        if (!item.IsObject() || !item.HasMember("key") || !item.HasMember("value"))
            continue;
        const rapidjson::Value& v = item["value"];
        std::string text;
        if (v.IsString())
            text = v.GetString();
        else if (v.IsInt())
            text = std::to_string(v.GetInt());
        else if (v.IsNumber())
            text = std::to_string(v.GetDouble());
        out.emplace_back(item["key"].GetString(), text);
    }
    return out;
}

// The same from a compact condition or action: `members` is its second
// member, the "dataitems" array.
inline std::vector<std::pair<std::string, std::string>> scCompactItems(ccs::CompactLoader* loader,
                                                                       ccs::stExpCompactNode* members)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!members || std::strcmp(members->getName(loader), "dataitems") != 0)
        return out;
    ccs::stExpCompactNode* items = members->getChildren(loader);
    for (int i = 0; items && i < members->getChildCount(); ++i) {
        ccs::stExpCompactNode* fields = items[i].getChildren(loader);
        if (!fields || items[i].getChildCount() < 2)
            continue;
        out.emplace_back(fields[0].getValue(loader), fields[1].getValue(loader));
    }
    return out;
}

inline int scItemInt(const std::vector<std::pair<std::string, std::string>>& items, const std::string& key)
{
    for (const auto& item : items)
        if (item.first == key)
            return std::atoi(item.second.c_str());
    return 0;
}

// Holds when its "pass" item is non-zero.
class ScCondition : public ccs::BaseTriggerCondition {
public:
    static cc::Ref* createInstance()
    {
        auto* c = new ScCondition();
        c->autorelease();
        return c;
    }
    bool detect() override
    {
        ++ScJournal::get().conditionsAsked;
        return _pass;
    }
    void serialize(const rapidjson::Value& val) override { read("json", scJsonItems(val)); }
    void serialize(ccs::CompactLoader* loader, ccs::stExpCompactNode* members) override
    {
        read("binary", scCompactItems(loader, members));
    }

private:
    void read(const char* form, const std::vector<std::pair<std::string, std::string>>& items)
    {
        ScJournal::get().forms.push_back(form);
        for (const auto& item : items)
            ScJournal::get().items.push_back(item.first + "=" + item.second);
        _pass = scItemInt(items, "pass") != 0;
    }
    bool _pass = false;
};

// Adds its "step" item to the journal when it runs.
class ScAction : public ccs::BaseTriggerAction {
public:
    static cc::Ref* createInstance()
    {
        auto* a = new ScAction();
        a->autorelease();
        return a;
    }
    void done() override { ScJournal::get().steps += _step; }
    void serialize(const rapidjson::Value& val) override { read("json", scJsonItems(val)); }
    void serialize(ccs::CompactLoader* loader, ccs::stExpCompactNode* members) override
    {
        read("binary", scCompactItems(loader, members));
    }

private:
    void read(const char* form, const std::vector<std::pair<std::string, std::string>>& items)
    {
        ScJournal::get().forms.push_back(form);
        for (const auto& item : items)
            ScJournal::get().items.push_back(item.first + "=" + item.second);
        _step = scItemInt(items, "step");
    }
    int _step = 0;
};

// A script engine whose configuration hook records its calls.
class ScHookEngine : public cc::ScriptEngineProtocol {
public:
    struct Call {
        ConfigType type;
        std::string text;
    };

    explicit ScHookEngine(std::vector<Call>* calls)
        : _calls(calls)
    {
    }
    void removeScriptObjectByObject(cc::Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(cc::ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType type, const std::string& str) override
    {
        _calls->push_back({type, str});
        return true;
    }

private:
    std::vector<Call>* _calls;
};

class ScSceneTest : public SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        cc::OpenALDevice::useNullBackend();
        cc::FileUtils* files = cc::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(fixture("studio/scene"));
        files->addSearchPath(fixture("."));
        cc::ObjectFactory::getInstance()->registerType(
            cc::ObjectFactory::TInfo("ScCondition", &ScCondition::createInstance));
        cc::ObjectFactory::getInstance()->registerType(cc::ObjectFactory::TInfo("ScAction", &ScAction::createInstance));
        ScJournal::get() = ScJournal();
        // The director turns event dispatch on with a GL view; these tests
        // have none.
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }
    void TearDown() override
    {
        cc::ScriptEngineManager::destroyInstance();
        ccs::SceneReader::destroyInstance();
        ccs::GUIReader::destroyInstance();
        ccs::ArmatureDataManager::destroyInstance();
        cc::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        cc::FileUtils::getInstance()->purgeCachedEntries();
        SpriteRenderTest::TearDown();
    }

    // Installs the recording engine as the script engine.
    void installHook()
    {
        cc::ScriptEngineManager::getInstance()->setScriptEngine(new ScHookEngine(&hookCalls));
    }

    static void dispatch(const std::string& eventName)
    {
        cc::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(eventName);
    }

    static void drainPool() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> savedSearchPaths;
    std::vector<ScHookEngine::Call> hookCalls;
};

} // namespace corvid::test
