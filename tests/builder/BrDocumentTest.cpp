// Whole .ccbi documents through the reader: the header, the string table,
// sequences and their channels, node records with animated properties,
// outlets, custom properties, listeners, nested documents, file names, and
// script-controlled documents.

#include "BrTestSupport.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "builder/CCBAnimationManager.h"
#include "builder/CCBFile.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBMemberVariableAssigner.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"
#include "builder/NodeLoader.h"
#include "builder/NodeLoaderLibrary.h"
#include "builder/NodeLoaderListener.h"

#include <algorithm>
#include <typeinfo>

namespace corvid::test {
namespace {

using ccb::CCBAnimationManager;
using ccb::CCBReader;

// Records outlets and custom properties it is given; takes only those whose
// name starts with "take".
class BrAssigner : public ccb::CCBMemberVariableAssigner {
public:
    // The request is stored before the answer is worked out, so a refused name shows up in outlets
    // too. Tests can then tell a target that was asked and declined from one that was not asked.
    bool assignMemberVariable(cc::Ref* target, const char* name, cc::Node* node) override
    {
        // The name is copied into a string, but target and node stay bare pointers with no
        // reference taken, so they are good for comparison only while the test keeps the document.
        outlets.push_back({target, name, node});
        // Searching backwards from index 0 can match at index 0 alone, which makes this a prefix
        // test: "takeRootOutlet" gives true, "passRootOutlet" gives false. On false the reader
        // goes on to its own assigner.
        return std::string(name).rfind("take", 0) == 0;
    }
    // Follows the same record-then-answer rule as assignMemberVariable. The value is copied, so it
    // can be checked after the read has ended.
    bool assignCustomProperty(cc::Ref* target, const char* name, const cc::Value& value) override
    {
        custom.push_back({target, name, value});
        return std::string(name).rfind("take", 0) == 0;
    }
    struct Outlet {
        cc::Ref* target;
        std::string name;
        cc::Node* node;
    };
    struct Custom {
        cc::Ref* target;
        std::string name;
        cc::Value value;
    };
    std::vector<Outlet> outlets;
    std::vector<Custom> custom;
};

// The read calls take the owner as a plain cc::Ref, so the assigner half has to be found from that
// pointer at run time. Both bases are needed for type 2 outlets to reach this object.
class BrOwner : public cc::Ref, public BrAssigner {
public:
    BrOwner() = default;
};

// A node that takes outlets and custom properties and hears its own loading.
class BrAssignerNode : public cc::Node, public BrAssigner, public ccb::NodeLoaderListener {
public:
    // Stores the node it is told about, which lets a test prove that a listening node is called
    // for itself and not for its children.
    void nodeLoaded(cc::Node* node, ccb::NodeLoader*) override { loaded.push_back(node); }
    std::vector<cc::Node*> loaded;
};

// Only node creation is replaced; reading the properties, outlets and children stays with the base
// loader.
class BrAssignerNodeLoader : public ccb::NodeLoader {
protected:
    // Parent and reader are ignored because the new node needs nothing from either. The lambda
    // hands the result of init back to createWith.
    cc::Node* createNode(cc::Node*, CCBReader*) override
    {
        return cc::createWith<BrAssignerNode>([](BrAssignerNode* n) { return n->init(); });
    }
};

// Stands for the listener given to the reader, as opposed to a node that listens for itself. The
// order of the vector is the order of the calls, which the outlet test depends on.
class BrListener : public ccb::NodeLoaderListener {
public:
    void nodeLoaded(cc::Node* node, ccb::NodeLoader*) override { loaded.push_back(node); }
    std::vector<cc::Node*> loaded;
};

class BrDocument : public BrTest {
protected:
    // Builds a fresh library for each test, so a loader registered here cannot leak into another
    // test. The base set-up runs first.
    void SetUp() override
    {
        BrTest::SetUp();
        library = keep(ccb::NodeLoaderLibrary::createWithDefaultNodeLoaders());
        auto* custom = new BrAssignerNodeLoader();
        // The key must match the class name that the Python documents write, since the reader
        // looks loaders up by that string.
        library->registerNodeLoader("BrAssignerNode", custom);
        // Gives up the reference from new. The library holds its own, which keeps the loader alive
        // for the reads that follow.
        custom->release();
    }

    // Gives each caller a reader with its own state on top of the shared library. Tests of
    // failures rely on this, because a failed reader would carry its state into the next case.
    CCBReader* newReader(ccb::CCBMemberVariableAssigner* assigner = nullptr, ccb::NodeLoaderListener* listener = nullptr)
    {
        auto* reader = keep(new CCBReader(library, assigner, nullptr, listener));
        // The reference from new is dropped here; the one taken by keep is what lets the returned
        // pointer stay valid.
        reader->release();
        return reader;
    }

    // Reads an image straight from memory, so header tests can damage single bytes without writing
    // a file. A refused document comes back as null and passes through keep unchanged.
    cc::Node* readBytes(CCBReader* reader, const std::string& bytes, cc::Ref* owner = nullptr)
    {
        // The 200 by 100 size becomes the root container size of the animation manager, which
        // SmallestDocumentIsAPlainNode checks through its width.
        return keep(reader->readNodeGraphFromData(brData(bytes), owner, cc::Size(200, 100)));
    }

    // Goes through the reader's file name handling, unlike readBytes, so a name may be given with
    // or without ".ccbi".
    cc::Node* readFile(CCBReader* reader, const std::string& name, cc::Ref* owner = nullptr)
    {
        return keep(reader->readNodeGraphFromFile(name.c_str(), owner, cc::Size(200, 100)));
    }

    // The reader leaves the animation manager on a document root as its user object. The result is
    // null when the node has no user object or one of another type, but the node itself must not
    // be null.
    static CCBAnimationManager* managerOf(cc::Node* node)
    {
        return dynamic_cast<CCBAnimationManager*>(node->getUserObject());
    }

    ccb::NodeLoaderLibrary* library = nullptr;
};

// Pins the format from both sides: the hand-written bytes must equal the Python writer's output,
// and the reader must accept them. Later tests build their input with that writer, so they lean on
// this agreement.
TEST_F(BrDocument, SmallestDocumentIsAPlainNode)
{
    const std::string bytes = brBytes({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00, 0x02, 0x00, 0x06, 0x43, 0x43, 0x4E,
                                       0x6F, 0x64, 0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01});
    // Our writer makes the same bytes, and the integer codes as listed.
    python(R"(
assert [uint(x) for x in (0, 1, 2, 3, 5, 300)] == [b"\x01", b"\x02", b"\x06", b"\x04", b"\x0c", b"\x00\x69\x01"]
assert [sint(x) for x in (0, 1, -1, -100)] == [b"\x01", b"\x06", b"\x02", b"\x80\x09"]
open('plain.ccbi', 'wb').write(Document(Node('CCNode')).to_bytes())
)");
    // Without this comparison a writer and reader that were wrong in the same way could still
    // agree with each other.
    EXPECT_EQ(corvid::test::readFile(dir.file("plain.ccbi")), bytes);

    CCBReader* reader = newReader();
    cc::Node* root = readBytes(reader, bytes);
    ASSERT_NE(root, nullptr);
    // typeid demands the exact class, where a dynamic_cast would also let a subclass through.
    EXPECT_EQ(typeid(*root), typeid(cc::Node));
    EXPECT_EQ(root->getChildrenCount(), 0);
    CCBAnimationManager* manager = managerOf(root);
    // The manager on the root and the one the reader hands out must be the same object, otherwise
    // callers would start animations on a manager that knows no nodes.
    ASSERT_EQ(manager, reader->getAnimationManager());
    EXPECT_EQ(manager->getRootNode(), root);
    // -1 means that no sequence starts by itself, which is why no name is running and the root has
    // no actions below.
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);
    EXPECT_TRUE(manager->getSequences().empty());
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(reader->isScriptControlled());
    EXPECT_EQ(manager->getRootContainerSize().width, 200);

    // Read again through the same reader: the new document gets a manager of
    // its own; the first keeps its root.
    cc::Node* again = readBytes(reader, bytes);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(managerOf(again), nullptr);
    EXPECT_NE(managerOf(again), manager);
    EXPECT_EQ(managerOf(again)->getRootNode(), again);
    // Checked after the second read on purpose: reusing the reader must not redirect the manager
    // that the first document still carries.
    EXPECT_EQ(manager->getRootNode(), root);
}

// A refused header gives a null node, but the log differs by cause: an empty image or wrong magic
// is silent, while a cut-off or outdated document leaves a line.
TEST_F(BrDocument, HeaderRefusals)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged; // null: no line at all
    };
    const std::string plain = corvid::test::readFile(fixture("builder/plain.ccbi"));
    std::string version4 = plain;
    // Bits are taken from the lowest up, so 0x14 reads 0, 0, 1, 0, 1: two zeros announce two bits
    // after the one, giving binary 101, which is 5, and the stored value is one less, 4. The
    // version sits right after the four magic letters.
    version4[4] = 0x14; // unsigned 4
    std::string magic = plain;
    magic[0] = 'x';
    const Case cases[] = {
        {"empty image", "", nullptr},
        {"wrong magic", magic, nullptr},
        {"magic only", "ibcc", "past the end"},
        {"version 4", version4, "WARNING! Incompatible ccbi file version (file: 4 reader: 5)"},
    };
    // Reader and log capture are both made anew for each case, so neither a failure nor a log line
    // can spill over into the next one.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(readBytes(newReader(), c.bytes), nullptr) << c.what;
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        else
            EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

// Uses one document to run through the property types, then checks tags and children that come
// later in the stream. One type reading a byte too many or too few would shift everything after
// it.
TEST_F(BrDocument, EveryPropertyTypeSequencesAndKeyframes)
{
    LogCapture log;
    CCBReader* reader = newReader();
    cc::Node* root = readFile(reader, "every_type");
    ASSERT_NE(root, nullptr);
    // A node alone is not enough proof here; the cursor must also have stayed within its bytes.
    EXPECT_FALSE(reader->hasFailed());

    // Values after the long record list landed where they belong: the
    // stream stayed in step through every type's bytes.
    EXPECT_EQ(root->getTag(), 77);
    EXPECT_EQ(root->getPosition(), cc::Vec2(12.5f, 20.0f));
    EXPECT_EQ(root->getRotation(), 30.0f); // the platform-2 record is not applied
    EXPECT_EQ(root->getSkewX(), 4.0f);
    EXPECT_EQ(root->getSkewY(), -5.0f);
    ASSERT_EQ(root->getChildrenCount(), 2);
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 1);
    cc::Node* second = root->getChildren().at(1);
    EXPECT_EQ(second->getTag(), 2);
    ASSERT_EQ(second->getChildrenCount(), 1);
    EXPECT_EQ(second->getChildren().at(0)->getTag(), 3);
    // The nested document it names is missing: nothing is loaded, no failure.
    EXPECT_FALSE(log.contains("cannot read the nested document"));

    CCBAnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    cc::Vector<ccb::CCBSequence*>& sequences = manager->getSequences();
    ASSERT_EQ(sequences.size(), 2);
    ccb::CCBSequence* intro = sequences.at(0);
    EXPECT_STREQ(intro->getName(), "intro");
    EXPECT_EQ(intro->getSequenceId(), 0);
    // The chain links intro to loop by identifier, and loop ends the chain with -1.
    EXPECT_EQ(intro->getChainedSequenceId(), 1);
    EXPECT_EQ(intro->getDuration(), 2.0f);
    ccb::CCBSequence* loop = sequences.at(1);
    EXPECT_STREQ(loop->getName(), "loop");
    EXPECT_EQ(loop->getChainedSequenceId(), -1);
    EXPECT_EQ(loop->getDuration(), 0.75f);
    // A sequence without keyframes in a channel has a null channel rather than an empty one, so
    // callers must test the pointer before asking for keyframes.
    EXPECT_EQ(loop->getCallbackChannel(), nullptr);
    EXPECT_EQ(loop->getSoundChannel(), nullptr);
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);

    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    cc::Vector<ccb::CCBKeyframe*>& callbacks = intro->getCallbackChannel()->getKeyframes();
    ASSERT_EQ(callbacks.size(), 2);
    EXPECT_EQ(callbacks.at(0)->getTime(), 1.0f);
    // A callback keyframe holds the name and then the target type, 1 for the document and 2 for
    // the owner, the same numbering that outlets use.
    EXPECT_EQ(callbacks.at(0)->getValue(), cc::Value(cc::ValueVector{cc::Value("onHalf"), cc::Value(1)}));
    EXPECT_EQ(callbacks.at(1)->getTime(), 1.5f);
    EXPECT_EQ(callbacks.at(1)->getValue(), cc::Value(cc::ValueVector{cc::Value("onLater"), cc::Value(2)}));
    // Not script-controlled: no keyframe callback identifiers.
    EXPECT_TRUE(manager->getKeyframeCallbacks().empty());

    ASSERT_NE(intro->getSoundChannel(), nullptr);
    cc::Vector<ccb::CCBKeyframe*>& sounds = intro->getSoundChannel()->getKeyframes();
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_EQ(sounds.at(0)->getTime(), 0.5f);
    // The sound's name comes first and three floats follow. The values are compared as floats, so
    // each must be built with the f suffix.
    EXPECT_EQ(sounds.at(0)->getValue(), cc::Value(cc::ValueVector{cc::Value("audio/none.wav"), cc::Value(1.0f),
                                                                  cc::Value(0.0f), cc::Value(1.0f)}));

    // The first keyframes of sequence 0, set at once by a run without tween.
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.0f);
    // The position record set (12.5, 20) while reading; the first keyframe of the sequence now
    // replaces it.
    EXPECT_EQ(root->getPosition(), cc::Vec2(0.0f, 0.0f));
    EXPECT_EQ(root->getRotation(), 0.0f);
    EXPECT_TRUE(root->isVisible());
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    // The base values the records gave the animated properties.
    EXPECT_EQ(manager->getBaseValue(root, "opacity"), cc::Value((unsigned char)200));
    // The base value still holds what the record gave, although the node itself has moved to (0,
    // 0). It is a vector of x, y and the position type, not a Vec2.
    EXPECT_EQ(manager->getBaseValue(root, "position"),
              cc::Value(cc::ValueVector{cc::Value(12.5f), cc::Value(20.0f), cc::Value(0)}));

    // Sequence 1: scale and skew first frames; the sheet's frame is the
    // "displayFrame" base object.
    manager->runAnimationsForSequenceIdTweenDuration(1, 0.0f);
    // Skew goes from the 4 that the record set to 0, so the change must come from this sequence's
    // first keyframe.
    EXPECT_EQ(root->getScaleX(), 1.0f);
    EXPECT_EQ(root->getSkewX(), 0.0f);
    EXPECT_EQ(manager->getObject(root, "displayFrame"),
              cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    // The comparison before this would also pass if both lookups gave null, so the frame's
    // existence is checked separately.
    EXPECT_NE(manager->getObject(root, "displayFrame"), nullptr);
}

// Covers getSpriteFrame on its own, outside any document, including what it gives for names it
// cannot find.
TEST_F(BrDocument, SpriteFramesFromSheetsAndImages)
{
    CCBReader* reader = newReader();
    cc::SpriteFrame* fromSheet = reader->getSpriteFrame("sprites/sheet0.plist", "b.png");
    ASSERT_NE(fromSheet, nullptr);
    // Compares pointers: the reader must hand out the cache's own frame, not a copy with equal
    // contents.
    EXPECT_EQ(fromSheet, cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("b.png"));
    // The reader remembers the sheet under the path it was asked for.
    EXPECT_EQ(reader->getLoadedSpriteSheets().count("sprites/sheet0.plist"), 1u);

    cc::SpriteFrame* fromImage = reader->getSpriteFrame("", "images/png_rgb.png");
    ASSERT_NE(fromImage, nullptr);
    EXPECT_TRUE(fromImage->getRect().equals(cc::Rect(0, 0, 37, 23)));

    // A missing image file and an unknown name in an existing sheet are both answered with null.
    EXPECT_EQ(reader->getSpriteFrame("", "images/none.png"), nullptr);
    EXPECT_EQ(reader->getSpriteFrame("sprites/sheet0.plist", "nothing.png"), nullptr);

    // The root path goes in front of both kinds of name.
    reader->setCCBRootPath("images/");
    // "images/" and "png_rgb.png" join into the path that loaded above. The root is added by plain
    // joining, so it carries its own slash.
    EXPECT_NE(reader->getSpriteFrame("", "png_rgb.png"), nullptr);
}

// The node placed in the parent must be the nested document's root, not the CCBFile that named it,
// yet it has to keep the layout given to that placeholder.
TEST_F(BrDocument, NestedDocumentReplacesItsPlaceholder)
{
    CCBReader* reader = newReader();
    cc::Node* root = readFile(reader, "nested_parent.ccbi");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    cc::Node* nested = root->getChildren().at(0);
    // A null cast shows that the placeholder is gone from the child list.
    EXPECT_EQ(dynamic_cast<ccb::CCBFile*>(nested), nullptr);
    // The placeholder's position, rotation, scales and tag; made visible.
    EXPECT_EQ(nested->getPosition(), cc::Vec2(30, 40));
    EXPECT_EQ(nested->getRotation(), 45.0f);
    EXPECT_EQ(nested->getScaleX(), 2.0f);
    EXPECT_EQ(nested->getScaleY(), 3.0f);
    EXPECT_EQ(nested->getTag(), 9);
    EXPECT_TRUE(nested->isVisible());
    ASSERT_EQ(nested->getChildrenCount(), 1);
    // Tag 56 belongs to the nested document's own child, which shows that its contents came along
    // with its root.
    EXPECT_EQ(nested->getChildren().at(0)->getTag(), 56);

    // Each document root carries its own manager.
    CCBAnimationManager* outer = managerOf(root);
    CCBAnimationManager* inner = managerOf(nested);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(inner->getRootNode(), nested);
    // The outer reader collects the managers of nested documents as well, one for each of the two
    // documents here.
    EXPECT_EQ(reader->getAnimationManagers()->size(), 2);
    // Nothing else keeps a user object after the clean-up.
    EXPECT_EQ(nested->getChildren().at(0)->getUserObject(), nullptr);
}

TEST_F(BrDocument, NestedNamesGetTheRootPathAndTheirExtensionReplaced)
{
    // The top-level name is used as given (".ccbi" appended when missing),
    // without the root path; nested names get the root path and ".ccbi".
    python(R"(
os.makedirs("sub", exist_ok=True)
def leaf(tag):
    return Document(Node("CCNode", children=[Node("CCNode", props=[Prop(T.INTEGER, "tag", tag)])]))
leaf(41).write("sub/leaf.ccbi")
leaf(42).write("sub/leaf.x.ccbi")
Document(Node("CCNode", children=[Node("CCBFile", props=[Prop(T.CCB_FILE, "ccbFile", "leaf.x.ccb")])])).write("top.ccbi")
)");
    CCBReader* reader = newReader();
    reader->setCCBRootPath("sub/");
    cc::Node* root = readFile(reader, "top");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    // "sub/" + "leaf.x.ccb": the text after the last "." is replaced.
    cc::Node* nested = root->getChildren().at(0);
    // "leaf.x.ccb" must lead to "sub/leaf.x.ccbi", whose child has tag 42. Cutting at the first
    // dot would give "sub/leaf.ccbi" and tag 41, so the two files tell the cases apart.
    ASSERT_EQ(nested->getChildrenCount(), 1);
    EXPECT_EQ(nested->getChildren().at(0)->getTag(), 42);

    // A name that already ends in ".ccbi" must not get a second one.
    EXPECT_NE(readFile(newReader(), "top.ccbi"), nullptr);
    CCBReader* rooted = newReader();
    rooted->setCCBRootPath("sub/");
    EXPECT_EQ(readFile(rooted, "leaf"), nullptr); // the root path is not used at the top
    EXPECT_EQ(readFile(newReader(), ""), nullptr);
    // No keep is needed, as a null name is expected to give null.
    EXPECT_EQ(newReader()->readNodeGraphFromFile(nullptr), nullptr);
}

// A nested file that does not exist costs only its own content: the outer document loads and the
// CCBFile node stays where it was.
TEST_F(BrDocument, MissingNestedFileLeavesAPlainPlaceholder)
{
    python(R"(
Document(Node("CCNode", children=[Node("CCBFile", props=[Prop(T.INTEGER, "tag", 8), Prop(T.CCB_FILE, "ccbFile", "gone.ccb")])])).write("missing.ccbi")
)");
    cc::Node* root = readFile(newReader(), "missing");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* placeholder = dynamic_cast<ccb::CCBFile*>(root->getChildren().at(0));
    ASSERT_NE(placeholder, nullptr);
    // The null file node is how a caller can recognise a placeholder that was not filled.
    EXPECT_EQ(placeholder->getCCBFileNode(), nullptr);
    EXPECT_EQ(placeholder->getTag(), 8);
}

// A nested file refused at its header is treated like an absent one. The Python code makes one
// with its first four bytes overwritten and one written as version 4.
TEST_F(BrDocument, NestedFileThatIsNoDocumentLeavesAPlainPlaceholder)
{
    python(R"(
open("magic.ccbi", "wb").write(b"xxxx" + Document(Node("CCNode")).to_bytes()[4:])
Document(Node("CCNode"), version=4).write("old.ccbi")
for target in ("magic", "old"):
    Document(Node("CCNode", children=[Node("CCBFile", props=[Prop(T.INTEGER, "tag", 8),
        Prop(T.CCB_FILE, "ccbFile", target + ".ccb")])])).write("holds_" + target + ".ccbi")
)");
    for (const char* name : {"holds_magic", "holds_old"}) {
        LogCapture log;
        CCBReader* reader = newReader();
        cc::Node* root = readFile(reader, name);
        ASSERT_NE(root, nullptr) << name;
        // The nested refusal must not mark the outer reader as failed, or the whole document would
        // be lost.
        EXPECT_FALSE(reader->hasFailed()) << name;
        ASSERT_EQ(root->getChildrenCount(), 1) << name;
        auto* placeholder = dynamic_cast<ccb::CCBFile*>(root->getChildren().at(0));
        ASSERT_NE(placeholder, nullptr) << name;
        EXPECT_EQ(placeholder->getCCBFileNode(), nullptr) << name;
        EXPECT_EQ(placeholder->getTag(), 8) << name;
        EXPECT_FALSE(log.contains("cannot read the nested document")) << name;
    }
}

// Unlike a missing nested file, a nesting loop or an overlong chain drops the whole document,
// including the outermost root. chain0 opens 41 documents and chain20 still 21, both past the
// limit, while the seven from short0 are within it.
TEST_F(BrDocument, SelfNestingCyclesAndDeepNestingGiveNoNode)
{
    python(R"(
def nest(target):
    return Document(Node("CCNode", children=[Node("CCBFile", props=[Prop(T.CCB_FILE, "ccbFile", target)])]))
for i in range(40):
    nest("chain%d.ccb" % (i + 1)).write("chain%d.ccbi" % i)
Document(Node("CCNode")).write("chain40.ccbi")
for i in range(6):
    nest("short%d.ccb" % (i + 1)).write("short%d.ccbi" % i)
Document(Node("CCNode", children=[Node("CCNode", props=[Prop(T.INTEGER, "tag", 6)])])).write("short6.ccbi")
)");
    struct Case {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {
        {"self_nest", "nests itself"},
        {"cycle_a", "nests itself"},
        {"cycle_b", "nests itself"},
        {"chain0", "nested too deep"},
        {"chain20", "nested too deep"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CCBReader* reader = newReader();
        EXPECT_EQ(readFile(reader, c.name), nullptr) << c.name;
        // The text separates the two causes: a cycle must be recognised as one, not merely stopped
        // by the depth limit.
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // The manager must not be left pointing at a root that was given up halfway.
        EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr) << c.name;
    }

    // Seven documents deep is fine (each nested root replaces its placeholder).
    cc::Node* node = readFile(newReader(), "short0");
    ASSERT_NE(node, nullptr);
    // Counts steps down from the root. The roots of short1 to short6 take six steps and the tagged
    // child of short6 makes the seventh; placeholders left in the tree would change the count.
    int depth = 0;
    while (node->getChildrenCount() == 1) {
        node = node->getChildren().at(0);
        ++depth;
    }
    EXPECT_EQ(depth, 7);
    EXPECT_EQ(node->getTag(), 6);
}

// This limit concerns nodes inside a single document, apart from the one on nested files. chain(n)
// builds n nodes in a line and tags the innermost with n, so 200 levels must load and 300 must be
// refused.
TEST_F(BrDocument, NodeRecordsNestedTooDeepGiveNoNode)
{
    python(R"(
def chain(n):
    node = Node("CCNode", props=[Prop(T.INTEGER, "tag", n)])
    for i in range(n - 1):
        node = Node("CCNode", children=[node])
    return Document(node)
chain(200).write("deep200.ccbi")
chain(300).write("deep300.ccbi")
)");
    cc::Node* node = readFile(newReader(), "deep200");
    ASSERT_NE(node, nullptr);
    while (node->getChildrenCount())
        node = node->getChildren().at(0);
    EXPECT_EQ(node->getTag(), 200);

    // Capture begins after the good read, so the message can only come from the 300-level
    // document.
    LogCapture log;
    EXPECT_EQ(readFile(newReader(), "deep300"), nullptr);
    EXPECT_TRUE(log.contains("nested too deep"));
}

// The reader cannot step over a record it does not understand, since it would not know how many
// bytes to skip, so one unknown item costs the whole document.
TEST_F(BrDocument, UnknownClassOrPropertyTypeGivesNoDocument)
{
    python(R"(
Document(Node("CCNode", children=[Node("CCMystery")])).write("mystery.ccbi")
Document(Node("CCNode", props=[Prop(28, "odd", raw=b"")])).write("type28.ccbi")
)");
    {
        // The braces limit each capture to its own case, so every message is matched against the
        // read that caused it.
        LogCapture log;
        CCBReader* reader = newReader();
        EXPECT_EQ(readFile(reader, "mystery"), nullptr);
        EXPECT_TRUE(log.contains("no corresponding node loader for CCMystery"));
        // The known root class was met before the unknown child, yet the manager must not keep
        // that root.
        EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr);
    }
    {
        LogCapture log;
        EXPECT_EQ(readFile(newReader(), "type28"), nullptr);
        EXPECT_TRUE(log.contains("Unexpected property type: '28'!"));
    }
    {
        // A reader without a library knows no class.
        LogCapture log;
        // The default constructor brings no library, so even CCNode, which newReader's library can
        // load, has no loader here.
        auto* bare = keep(new CCBReader());
        bare->release();
        EXPECT_EQ(readFile(bare, "plain"), nullptr);
        EXPECT_TRUE(log.contains("no corresponding node loader for CCNode"));
    }
}

// One document exercises outlets, custom properties and load listeners together. The take and pass
// names decide where each request stops, and the lists in the three assigners show the path it
// took.
TEST_F(BrDocument, OutletsGoToTheTargetThenTheReadersAssigner)
{
    python(R"(
Document(Node("BrAssignerNode", children=[
    Node("CCNode", outlet=(1, "takeRootOutlet"), props=[Prop(T.INTEGER, "tag", 1)]),
    Node("CCNode", outlet=(1, "passRootOutlet"), props=[Prop(T.INTEGER, "tag", 2)]),
    Node("CCNode", outlet=(2, "takeOwnerOutlet"), props=[Prop(T.INTEGER, "tag", 3)]),
    Node("CCNode", outlet=(2, "passOwnerOutlet"), props=[Prop(T.INTEGER, "tag", 4)]),
    Node("BrAssignerNode", props=[Prop(T.INTEGER, "tag", 5)],
         extra=[Prop(T.INTEGER, "takeCount", 12), Prop(T.STRING, "passLabel", "hi"), Prop(T.CHECK, "passFlag", True)]),
])).write("outlets.ccbi")
)");
    BrAssigner fallback;
    BrListener listener;
    // The owner is reference counted, so it lives on the heap and is released at the end of the
    // test, after its lists have been checked.
    auto* owner = new BrOwner();
    CCBReader* reader = newReader(&fallback, &listener);
    cc::Node* root = readFile(reader, "outlets", owner);
    ASSERT_NE(root, nullptr);
    auto* rootNode = dynamic_cast<BrAssignerNode*>(root);
    ASSERT_NE(rootNode, nullptr);
    EXPECT_EQ(reader->getOwner(), owner);

    // Gives -1 for a null node, so a missing outlet shows up as a failed comparison and not as a
    // crash.
    auto tagOf = [](cc::Node* n) { return n ? n->getTag() : -1; };
    // The root is asked for type 1, the owner for type 2; the reader's
    // assigner only for the names the target did not take.
    ASSERT_EQ(rootNode->outlets.size(), 2u);
    EXPECT_EQ(rootNode->outlets[0].name, "takeRootOutlet");
    EXPECT_EQ(rootNode->outlets[0].target, root);
    EXPECT_EQ(tagOf(rootNode->outlets[0].node), 1);
    EXPECT_EQ(rootNode->outlets[1].name, "passRootOutlet");
    // Both type 2 names are here, also the refused one, because the recording comes before the
    // answer.
    ASSERT_EQ(owner->outlets.size(), 2u);
    EXPECT_EQ(owner->outlets[0].target, owner);
    EXPECT_EQ(tagOf(owner->outlets[1].node), 4);
    ASSERT_EQ(fallback.outlets.size(), 2u);
    EXPECT_EQ(fallback.outlets[0].name, "passRootOutlet");
    EXPECT_EQ(fallback.outlets[0].target, root);
    EXPECT_EQ(fallback.outlets[1].name, "passOwnerOutlet");
    // The fallback is told the original target, so it can still see whose outlet it is binding.
    EXPECT_EQ(fallback.outlets[1].target, owner);

    // Custom properties: the node that implements the assigner is asked
    // first, the reader's assigner for the rest.
    auto* customNode = dynamic_cast<BrAssignerNode*>(root->getChildren().at(4));
    ASSERT_NE(customNode, nullptr);
    // The node was asked about all three properties, although it takes only takeCount.
    ASSERT_EQ(customNode->custom.size(), 3u);
    std::vector<std::string> passed;
    for (auto& c : fallback.custom) {
        EXPECT_EQ(c.target, customNode);
        passed.push_back(c.name);
    }
    // Sorted first so that the check rests on which names were passed on, not on their order.
    std::sort(passed.begin(), passed.end());
    EXPECT_EQ(passed, (std::vector<std::string>{"passFlag", "passLabel"}));
    for (auto& c : customNode->custom) {
        if (c.name == "takeCount") {
            // The value arrives as an integer, in line with the record's type, and not as text.
            EXPECT_EQ(c.value, cc::Value(12));
        }
    }

    // The node that listens hears itself; the reader's listener hears the
    // others, children before parents.
    EXPECT_EQ(rootNode->loaded, std::vector<cc::Node*>{root});
    EXPECT_EQ(customNode->loaded, std::vector<cc::Node*>{customNode});
    // Six nodes were loaded, but the root and the custom node heard their own calls, which leaves
    // the four plain children with tags 1 to 4.
    ASSERT_EQ(listener.loaded.size(), 4u);
    EXPECT_EQ(tagOf(listener.loaded[0]), 1);
    EXPECT_EQ(tagOf(listener.loaded[3]), 4);
    owner->release();
}

// With script control the reader binds nothing in C++; it stores names, nodes and events in
// parallel lists for a script to connect later. Document entries go to the manager, owner entries
// to the reader.
TEST_F(BrDocument, ScriptControlledDocumentRecordsNamesInsteadOfBinding)
{
    BrAssigner fallback;
    CCBReader* reader = newReader(&fallback);
    cc::Node* root = readFile(reader, "script");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(reader->isScriptControlled());
    CCBAnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isScriptControlled());
    EXPECT_EQ(manager->getDocumentControllerName(), "GameController");

    cc::Node* docNode = root->getChildren().at(0);
    cc::Node* ownerNode = root->getChildren().at(1);
    EXPECT_EQ(manager->getDocumentOutletNames(), cc::ValueVector{cc::Value("docOutlet")});
    // The name and node lists are matched by index, so their sizes must stay equal.
    ASSERT_EQ(manager->getDocumentOutletNodes().size(), 1);
    EXPECT_EQ(manager->getDocumentOutletNodes().at(0), docNode);
    EXPECT_EQ(reader->getOwnerOutletNames(), cc::ValueVector{cc::Value("ownerOutlet")});
    ASSERT_EQ(reader->getOwnerOutletNodes().size(), 1);
    EXPECT_EQ(reader->getOwnerOutletNodes().at(0), ownerNode);
    // The fallback assigner was supplied only to prove that it is not asked in this mode.
    EXPECT_TRUE(fallback.outlets.empty());

    // Callbacks of the property records.
    EXPECT_EQ(manager->getDocumentCallbackNames(), cc::ValueVector{cc::Value("onDoc")});
    EXPECT_EQ(manager->getDocumentCallbackControlEvents(), cc::ValueVector{cc::Value(1)});
    EXPECT_EQ(reader->getOwnerCallbackNames(), cc::ValueVector{cc::Value("onOwner")});
    // The control event is stored at the same index as the callback's name and node.
    EXPECT_EQ(reader->getOwnerCallbackControlEvents(), cc::ValueVector{cc::Value(4)});
    ASSERT_EQ(reader->getOwnerCallbackNodes().size(), 1);
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), docNode);

    // Keyframe callbacks by "<target>:<name>"; the root with its manager.
    EXPECT_EQ(manager->getKeyframeCallbacks(), (cc::ValueVector{cc::Value("1:onKey"), cc::Value("2:onOwnerKey")}));
    ASSERT_EQ(reader->getNodesWithAnimationManagers().size(), 1);
    EXPECT_EQ(reader->getNodesWithAnimationManagers().at(0), root);
    ASSERT_EQ(reader->getAnimationManagersForNodes().size(), 1);
    EXPECT_EQ(reader->getAnimationManagersForNodes().at(0), manager);

    // Auto-play 0 started at once.
    EXPECT_STREQ(manager->getRunningSequenceName(), "main");
}

// Only the outer reader is visible to the caller, so owner entries found in the nested document
// would be lost if they were not added to its lists.
TEST_F(BrDocument, ScriptControlledNestedDocumentPassesItsOwnerNamesUp)
{
    python(R"(
child = Node("CCNode", controller="ChildController", children=[
    Node("CCNode", outlet=(2, "childOutlet"), props=[Prop(T.INTEGER, "tag", 70), Prop(T.BLOCK, "block", ("onChild", 2))]),
])
Document(child, script_controlled=True).write("script_child.ccbi")
Document(Node("CCNode", controller="Top", children=[
    Node("CCNode", outlet=(2, "topOutlet"), props=[Prop(T.INTEGER, "tag", 60)]),
    Node("CCBFile", props=[Prop(T.CCB_FILE, "ccbFile", "script_child.ccb")]),
]), script_controlled=True).write("script_top.ccbi")
)");
    CCBReader* reader = newReader();
    cc::Node* root = readFile(reader, "script_top");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2);
    cc::Node* nested = root->getChildren().at(1);
    ASSERT_EQ(nested->getChildrenCount(), 1);
    cc::Node* childNode = nested->getChildren().at(0);
    // Confirms that this is the tagged child before its pointer is used to check the lists below.
    EXPECT_EQ(childNode->getTag(), 70);

    // The nested reader had no owner: its owner names join the outer lists,
    // each name beside its node.
    EXPECT_EQ(reader->getOwnerOutletNames(), (cc::ValueVector{cc::Value("topOutlet"), cc::Value("childOutlet")}));
    ASSERT_EQ(reader->getOwnerOutletNodes().size(), 2);
    EXPECT_EQ(reader->getOwnerOutletNodes().at(0)->getTag(), 60);
    EXPECT_EQ(reader->getOwnerOutletNodes().at(1), childNode);
    EXPECT_EQ(reader->getOwnerCallbackNames(), cc::ValueVector{cc::Value("onChild")});
    // The block record names only a callback and its target, and is listed with event 1.
    EXPECT_EQ(reader->getOwnerCallbackControlEvents(), cc::ValueVector{cc::Value(1)});
    ASSERT_EQ(reader->getOwnerCallbackNodes().size(), 1);
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), childNode);

    // Both documents' roots carry their managers; each knows its controller.
    ASSERT_EQ(reader->getNodesWithAnimationManagers().size(), 2);
    EXPECT_EQ(managerOf(root)->getDocumentControllerName(), "Top");
    EXPECT_EQ(managerOf(nested)->getDocumentControllerName(), "ChildController");
}

// Pins the plain text rules of the three path functions, which look at characters only and do not
// touch the disk.
TEST_F(BrDocument, PathHelpers)
{
    struct Case {
        const char* text;
        const char* suffix;
        bool endsWith;
        const char* last;
        const char* noExtension;
    };
    // "ccbi" is shorter than the suffix ".ccbi" and must give false. A trailing slash leaves an
    // empty last component. The extension is cut at the last dot anywhere in the text, so
    // "noslash.tar.gz" keeps ".tar" and "x.y/z" becomes "x".
    const Case cases[] = {
        {"a/b/c.ccbi", ".ccbi", true, "c.ccbi", "a/b/c"},
        {"ccbi", ".ccbi", false, "ccbi", "ccbi"},
        {"x.y/z", "z", true, "z", "x"},
        {"", "", true, "", ""},
        {"noslash.tar.gz", "tar.gz", true, "noslash.tar.gz", "noslash.tar"},
        {"dir/", "/", true, "", "dir/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCBReader::endsWith(c.text, c.suffix), c.endsWith) << c.text;
        EXPECT_EQ(CCBReader::lastPathComponent(c.text), c.last) << c.text;
        EXPECT_EQ(CCBReader::deletePathExtension(c.text), c.noExtension) << c.text;
    }
}

} // namespace
} // namespace corvid::test
