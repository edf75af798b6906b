// Damaged loader documents: every truncation gives no node and a log line;
// flipped bits never crash the loaders (the result may be a node or none).

#include "BlTestSupport.h"

namespace corvid::test {

namespace {

// Feeds damaged copies of these fixtures to the reader from memory. Both tests load a document
// whole, change the copy and pass it to readBytes, which frees the reader and the node after every
// call, since a single test makes a great many reads before TearDown runs.
const char* const kBlDocuments[] = {"relative.ccbi", "node_props.ccbi", "layers.ccbi",   "images.ccbi",
                                    "labels.ccbi",   "controls.ccbi",   "particles.ccbi", "script.ccbi",
                                    "nested_outer.ccbi"};

} // namespace

class BlRobustTest : public BlTest {
protected:
    // The returned pointer tells only whether a node was made: the last reference may already be
    // gone, so callers may compare it with null but not use it.
    cc::Node* readBytes(const std::string& bytes)
    {
        auto data = std::make_shared<cc::Data>();
        data->copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
        ccb::CCBReader* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
        cc::Node* node = reader->readNodeGraphFromData(data, nullptr, cc::Size(100, 50));
        // Holds the node while the reader and the pool drop their references.
        if (node)
            node->retain();
        reader->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        if (node)
            node->release();
        return node;
    }
};

TEST_F(BlRobustTest, EveryTruncationGivesNoNode)
{
    for (const char* name : kBlDocuments) {
        const std::string bytes = readFile(fixture(std::string("builder/loaders/") + name));
        ASSERT_FALSE(bytes.empty()) << name;
        // The intact document must read, or the null results below would prove nothing.
        ASSERT_NE(readBytes(bytes), nullptr) << name;
        // Cuts that leave fewer than 5 bytes are not tried.
        for (size_t length = 5; length < bytes.size(); ++length) {
            // A new capture per cut keeps one cut's message from passing for the next.
            LogCapture log;
            EXPECT_EQ(readBytes(bytes.substr(0, length)), nullptr) << name << " cut at " << length;
            EXPECT_FALSE(log.lines().empty()) << name << " cut at " << length;
        }
    }
}

TEST_F(BlRobustTest, FlippedBitsNeverCrash)
{
    size_t read = 0;
    for (const char* name : kBlDocuments) {
        const std::string bytes = readFile(fixture(std::string("builder/loaders/") + name));
        ASSERT_FALSE(bytes.empty()) << name;
        // The first four bytes stay intact; a 100-byte document gives 96 x 8 = 768 reads.
        for (size_t at = 4; at < bytes.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                const unsigned char mask = static_cast<unsigned char>(1u << bit);
                // Starts from the intact bytes, so exactly one bit differs.
                std::string damaged = bytes;
                damaged[at] = static_cast<char>(damaged[at] ^ mask);
                if (readBytes(damaged))
                    ++read;
            }
        }
    }
    // Many flips only change values: those documents still read.
    EXPECT_GT(read, 0u);
}

} // namespace corvid::test
