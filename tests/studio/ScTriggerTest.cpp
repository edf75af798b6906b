// Triggers of scene files (tests/fixtures/studio/scene/triggers.*): with a
// script engine the section reaches the configuration hook once, as compact
// JSON that Python's json reads back to the array written; without one the
// manager builds triggers from condition and action classes registered by
// name, which fire on their custom events. Also: a second trigger under a
// taken id stays alive while it listens, and the text for the hook has a
// nesting limit.

#include "studio/ScTestSupport.h"

#include <algorithm>
#include <limits>

using namespace corvid::test;
using ccs::SceneReader;
using ccs::TriggerMng;
using ccs::TriggerObj;

namespace {

class ScTriggerTest : public ScSceneTest {
};

} // namespace

TEST_F(ScTriggerTest, HookReceivesTheSectionAsCompactJson)
{
    installHook();
    for (const char* file : {"triggers.json", "triggers.csb"}) {
        SCOPED_TRACE(file);
        hookCalls.clear();
        ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile(file), nullptr);
        ASSERT_EQ(hookCalls.size(), 1u);
        EXPECT_EQ(hookCalls[0].type, cc::ScriptEngineProtocol::ConfigType::EDITOR_SCENE);
        EXPECT_EQ(int(hookCalls[0].type), 1);
        // Nothing is built in C++.
        EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 0u);
        EXPECT_TRUE(ScJournal::get().forms.empty());

        TempDir dir;
        writeFile(dir.file("config.json"), hookCalls[0].text);
        const std::string command = "/usr/bin/python3 " + fixture("studio/scene/check_config.py") + " " +
                                    dir.file("config.json") + " " + fixture("studio/scene/triggers.json");
        EXPECT_EQ(run(command), 0) << hookCalls[0].text;
    }
    // An empty section never reaches the hook.
    hookCalls.clear();
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("no_triggers.json"), nullptr);
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("no_triggers.csb"), nullptr);
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(ScTriggerTest, CompactItemsBecomeNumbersOrTexts)
{
    // The items of the first trigger, rebuilt from the compact scene.
    const std::string bytes = readFile(fixture("studio/scene/triggers.csb"));
    std::vector<char> buffer(bytes.begin(), bytes.end());
    ccs::CompactLoader loader;
    ASSERT_TRUE(loader.bindBuffer(buffer.data(), buffer.size()));
    ccs::stExpCompactNode* members = loader.getRootNode()->getChildren(&loader);
    rapidjson::Document doc;
    TriggerMng::getInstance()->buildJson(doc, &loader, members + 13);
    ASSERT_TRUE(doc.IsArray());
    ASSERT_EQ(doc.Size(), 4u);
    const rapidjson::Value& items = doc[0]["conditions"][0]["dataitems"];
    ASSERT_EQ(items.Size(), 3u);
    EXPECT_TRUE(items[0]["value"].IsInt());
    EXPECT_EQ(items[0]["value"].GetInt(), 1);
    EXPECT_TRUE(items[1]["value"].IsDouble());
    EXPECT_DOUBLE_EQ(items[1]["value"].GetDouble(), 2.5);
    // A text that looks like a number stays a text.
    EXPECT_TRUE(items[2]["value"].IsString());
    EXPECT_STREQ(items[2]["value"].GetString(), "7");
    EXPECT_EQ(doc[0]["events"].Size(), 2u);
    EXPECT_EQ(doc[0]["events"][1]["id"].GetInt(), -1);

    std::string text;
    ASSERT_TRUE(TriggerMng::writeConfigText(doc[3]["conditions"], text));
    EXPECT_EQ(text, R"([{"classname":"ScCondition","dataitems":[{"key":"pass","value":0},)"
                    R"({"key":"ratio","value":3.14159}]}])");
}

TEST_F(ScTriggerTest, RegisteredClassesFireOnTheirEvents)
{
    for (const char* file : {"triggers.json", "triggers.csb"}) {
        SCOPED_TRACE(file);
        const std::string form = std::string(file).find(".csb") != std::string::npos ? "binary" : "json";
        ScJournal::get() = ScJournal();
        ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile(file), nullptr);
        TriggerMng* manager = TriggerMng::getInstance();

        // Ids 5, 7 and 8; the second trigger under 5 is not among them.
        EXPECT_EQ(manager->getTriggerCount(), 3u);
        TriggerObj* first = manager->getTriggerObj(5);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getConditions().size(), 1);
        // "ScUnregistered" is skipped; event -1 registers no listener.
        EXPECT_EQ(first->getActions().size(), 1);
        EXPECT_EQ(first->getListeners().size(), 1);
        ASSERT_NE(manager->getTriggerObj(7), nullptr);
        EXPECT_EQ(manager->getTriggerObj(7)->getListeners().at(0)->getListenerID(), "0");
        for (const std::string& seen : ScJournal::get().forms)
            EXPECT_EQ(seen, form);
        const std::vector<std::string> items = ScJournal::get().items;
        EXPECT_NE(std::find(items.begin(), items.end(), "label=7"), items.end());
        EXPECT_NE(std::find(items.begin(), items.end(), "step=3"), items.end());

        // The scene and every autoreleased object go; the triggers stay.
        SceneReader::getInstance()->setTarget(nullptr);
        drainPool();
        dispatch("5");
        EXPECT_EQ(ScJournal::get().steps, 3);
        // The shadowed trigger under id 5 still listens on 6.
        dispatch("6");
        EXPECT_EQ(ScJournal::get().steps, 13);
        // No conditions: every event runs the actions.
        dispatch("0");
        dispatch("0");
        EXPECT_EQ(ScJournal::get().steps, 213);
        // A condition that does not hold.
        const int asked = ScJournal::get().conditionsAsked;
        dispatch("8");
        EXPECT_EQ(ScJournal::get().steps, 213);
        EXPECT_EQ(ScJournal::get().conditionsAsked, asked + 1);
        dispatch("-1");
        EXPECT_EQ(ScJournal::get().steps, 213);

        manager->removeAll();
        EXPECT_EQ(manager->getTriggerCount(), 0u);
        drainPool();
        for (const char* event : {"0", "5", "6", "8"})
            dispatch(event);
        EXPECT_EQ(ScJournal::get().steps, 213);
    }
}

TEST_F(ScTriggerTest, TriggerObjectRules)
{
    rapidjson::Document doc;
    ASSERT_TRUE(cc::parseJsonDocument(doc, std::string(R"({"id": 42,
        "conditions": [{"classname": "ScCondition", "dataitems": [{"key": "pass", "value": 0}]},
                       {"classname": "ScCondition", "dataitems": [{"key": "pass", "value": 1}]},
                       {"classname": "ScCondition", "dataitems": [{"key": "pass", "value": 1}]},
                       {"classname": "ScAction"}, {"dataitems": []}],
        "actions": [{"classname": "ScAction", "dataitems": [{"key": "step", "value": 1}]},
                    {"classname": "ScAction", "dataitems": [{"key": "step", "value": 20}]}],
        "events": [{"id": 42}]})")));
    TriggerObj* fresh = TriggerObj::create();
    EXPECT_EQ(fresh->getId(), 4294967295u);
    EXPECT_TRUE(fresh->detect());

    TriggerObj* trigger = TriggerObj::create();
    trigger->retain();
    trigger->serialize(doc);
    EXPECT_EQ(trigger->getId(), 42u);
    // An action class among conditions and an element without a class are
    // skipped.
    EXPECT_EQ(trigger->getConditions().size(), 3);
    // Asked in order until one holds.
    EXPECT_TRUE(trigger->detect());
    EXPECT_EQ(ScJournal::get().conditionsAsked, 2);
    dispatch("42");
    EXPECT_EQ(ScJournal::get().steps, 21);

    // A trigger that goes without removeAll takes its listener with it.
    trigger->release();
    drainPool();
    dispatch("42");
    EXPECT_EQ(ScJournal::get().steps, 21);
}

TEST_F(ScTriggerTest, HookTextHasANestingLimit)
{
    installHook();
    // Built in memory, past what the parser accepts.
    rapidjson::Document doc;
    doc.SetObject();
    auto& allocator = doc.GetAllocator();
    rapidjson::Value inner(rapidjson::kArrayType);
    for (unsigned i = 0; i < TriggerMng::kConfigNestingLimit + 8; ++i) {
        rapidjson::Value outer(rapidjson::kArrayType);
        outer.PushBack(inner, allocator);
        inner = outer;
    }
    doc.AddMember("Triggers", inner, allocator);
    LogCapture log;
    TriggerMng::getInstance()->parse(doc);
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_TRUE(log.contains("nest deeper than"));

    // At the limit the text is written.
    rapidjson::Value atLimit(rapidjson::kArrayType);
    for (unsigned i = 1; i < TriggerMng::kConfigNestingLimit; ++i) {
        rapidjson::Value outer(rapidjson::kArrayType);
        outer.PushBack(atLimit, allocator);
        atLimit = outer;
    }
    std::string text;
    EXPECT_TRUE(TriggerMng::writeConfigText(atLimit, text));
    EXPECT_EQ(text.size(), 2 * size_t(TriggerMng::kConfigNestingLimit));

    // Texts are escaped; numbers JSON cannot hold are null.
    rapidjson::Value odd(rapidjson::kArrayType);
    odd.PushBack(rapidjson::Value("a\"b\\c\x01\n", allocator), allocator);
    odd.PushBack(rapidjson::Value(std::numeric_limits<double>::infinity()), allocator);
    odd.PushBack(rapidjson::Value(int64_t(-5000000000LL)), allocator);
    odd.PushBack(rapidjson::Value(1e20), allocator);
    ASSERT_TRUE(TriggerMng::writeConfigText(odd, text));
    EXPECT_EQ(text, "[\"a\\\"b\\\\c\\u0001\\n\",null,-5000000000,1e+20]");
}
