// TextureAtlas: quad editing (moves, inserts, removals, growth) on the
// array, and drawing through both GL paths (vertex array object and plain
// buffers) read back from real frames.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::makeQuad;
using corvid::test::rgba;

namespace {

// A quad marked by a letter in its x position (no GL needed).
V3F_C4B_T2F_Quad marked(char letter)
{
    // The letter's character code becomes the x position: 'A' is stored as 65.0f, which a float
    // holds exactly, so letters() can cast it back without loss.
    return makeQuad(static_cast<float>(letter), 0, 1, 1, Color4B(255, 255, 255, 255));
}

// Reads the order of quads back as text from each bottom-left x. A quad at x 0 shows as a dot,
// which is how zeroed slots are recognised. A negative count means the quads in use; a larger
// count looks at slots beyond the total and must stay within the capacity. It goes through
// getQuads(), which marks the atlas dirty, so check the dirty flag before calling it.
std::string letters(TextureAtlas* atlas, ssize_t count = -1)
{
    std::string out;
    const ssize_t n = count < 0 ? atlas->getTotalQuads() : count;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < n; ++i)
        out += quads[i].bl.vertices.x == 0.0f ? '.' : static_cast<char>(quads[i].bl.vertices.x);
    return out;
}

// An atlas without texture holding the given letters (capacity as given).
TextureAtlas* atlasOf(const std::string& text, ssize_t capacity)
{
    // The caller owns the returned reference. Writing slot i raises the total to i + 1, so the
    // atlas ends with as many quads in use as the text has letters; the text must fit the
    // capacity, since an update beyond it is refused.
    TextureAtlas* atlas = new TextureAtlas();
    EXPECT_TRUE(atlas->initWithTexture(nullptr, capacity));
    for (size_t i = 0; i < text.size(); ++i) {
        const V3F_C4B_T2F_Quad q = marked(text[i]);
        atlas->updateQuad(&q, static_cast<ssize_t>(i));
    }
    return atlas;
}

// Keeps every atlas built by make() and releases them together in TearDown, so a test never
// releases one itself. The members are destroyed only after TearDown, so the atlases go while the
// render fixture still exists.
class TextureAtlasEdit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ctx.ok()); }
    void TearDown() override
    {
        for (TextureAtlas* atlas : atlases)
            atlas->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }
    TextureAtlas* make(const std::string& text, ssize_t capacity)
    {
        atlases.push_back(atlasOf(text, capacity));
        return atlases.back();
    }
    corvid::test::RenderFixture gl;
    std::vector<TextureAtlas*> atlases;
};

} // namespace

TEST_F(TextureAtlasEdit, MovesInsertsAndRemovals)
{
    // One edit applied to a fresh ABCDEFG. The length of expected also decides how many slots are
    // read, and total is stated separately because some edits write beyond the quads in use
    // without counting them. The lambdas capture nothing, which lets them convert to a plain
    // function pointer.
    struct Case {
        const char* what;
        void (*edit)(TextureAtlas*);
        const char* expected;
        ssize_t total;
    };
    // The three-argument move takes from, amount and destination, and the destination counts slots
    // in the result: (1, 2, 4) lifts BC out of ABCDEFG and puts it at slot 4, giving ADEF BC G.
    // The two-argument form copies everything from an index to the end over another place: (5, 2)
    // writes FG over CD and shifts nothing. From 1 to 5 it would move six quads up to slot 11,
    // beyond the capacity of 10, so it is refused.
    const Case cases[] = {
        {"block moves down", [](TextureAtlas* a) { a->moveQuadsFromIndex(4, 2, 1); }, "AEFBCDG", 7},
        {"block moves up", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 4); }, "ADEFBCG", 7},
        {"block to the end", [](TextureAtlas* a) { a->moveQuadsFromIndex(0, 3, 4); }, "DEFGABC", 7},
        {"same index", [](TextureAtlas* a) { a->moveQuadsFromIndex(2, 3, 2); }, "ABCDEFG", 7},
        {"block past the end is refused", [](TextureAtlas* a) { a->moveQuadsFromIndex(5, 3, 0); }, "ABCDEFG", 7},
        {"tail moves up", [](TextureAtlas* a) { a->moveQuadsFromIndex(5, 7); }, "ABCDEFGFG", 7},
        {"tail moves down", [](TextureAtlas* a) { a->moveQuadFromIndex(5, 2); }, "ABFGEFG", 7},
        {"tail past the capacity is refused", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 5); }, "ABCDEFG", 7},
        {"insert in the middle",
         [](TextureAtlas* a) {
             const V3F_C4B_T2F_Quad q = marked('X');
             // Slots 2 to 6 shift up by one to make room, so C to G survive behind the X.
             a->insertQuad(&q, 2);
         },
         "ABXCDEFG", 8},
        {"insert at the end",
         [](TextureAtlas* a) {
             const V3F_C4B_T2F_Quad q = marked('X');
             // Index 7 equals the total, the append position; nothing has to shift.
             a->insertQuad(&q, 7);
         },
         "ABCDEFGX", 8},
        {"remove the middle", [](TextureAtlas* a) { a->removeQuadAtIndex(3); }, "ABCEFG", 6},
        {"remove the last", [](TextureAtlas* a) { a->removeQuadAtIndex(6); }, "ABCDEF", 6},
        {"remove past the end is refused", [](TextureAtlas* a) { a->removeQuadAtIndex(7); }, "ABCDEFG", 7},
        {"remove a run", [](TextureAtlas* a) { a->removeQuadsAtIndex(1, 3); }, "AEFG", 4},
        {"remove the tail run", [](TextureAtlas* a) { a->removeQuadsAtIndex(4, 3); }, "ABCD", 4},
        {"remove a run past the end is refused", [](TextureAtlas* a) { a->removeQuadsAtIndex(5, 3); }, "ABCDEFG", 7},
        {"update past the total",
         [](TextureAtlas* a) {
             const V3F_C4B_T2F_Quad q = marked('Z');
             // Slot 7 is skipped: the total jumps from 7 to 9 and the gap still holds its zeroed
             // quad, shown as a dot.
             a->updateQuad(&q, 8);
         },
         "ABCDEFG.Z", 9},
        {"update past the capacity is refused",
         [](TextureAtlas* a) {
             const V3F_C4B_T2F_Quad q = marked('Z');
             // With a capacity of 10 the last valid index is 9, so 10 is the first one refused.
             a->updateQuad(&q, 10);
         },
         "ABCDEFG", 7},
        {"fill with empty quads", [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(2, 3); }, "AB...FG", 7},
        {"grow the total", [](TextureAtlas* a) { a->increaseTotalQuadsWith(2); }, "ABCDEFG..", 9},
        {"grow past the capacity is refused", [](TextureAtlas* a) { a->increaseTotalQuadsWith(4); }, "ABCDEFG", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corvid::test::LogCapture log;
        TextureAtlas* atlas = make("ABCDEFG", 10);
        atlas->setDirty(false);
        c.edit(atlas);
        EXPECT_EQ(atlas->getTotalQuads(), c.total);
        // Letters beyond the total (the tail moves) are shown up to 9.
        EXPECT_EQ(letters(atlas, static_cast<ssize_t>(std::string(c.expected).size())), c.expected);
        // The word "refused" in a case's name works as a flag: such a case must also leave a log
        // line. Keep the word when renaming one.
        if (std::string(c.what).find("refused") != std::string::npos) {
            EXPECT_FALSE(log.lines().empty());
        }
    }
}

// Follows the flag that decides whether the next draw uploads the quads. Each group of calls
// starts from a cleared flag, so the check after it speaks for that group alone.
TEST_F(TextureAtlasEdit, DirtyTracking)
{
    TextureAtlas* atlas = make("AB", 4);
    EXPECT_TRUE(atlas->isDirty());
    atlas->setDirty(false);
    // Total changes alone do not make a new upload necessary.
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    atlas->increaseTotalQuadsWith(2);
    // The total is 2 again here, so both quads are copied to slots 2 and 3, just inside the
    // capacity of 4. Unlike the three-argument move below, this form leaves the flag alone.
    atlas->moveQuadsFromIndex(0, 2);
    atlas->fillWithEmptyQuadsFromIndex(2, 1);
    EXPECT_FALSE(atlas->isDirty());
    // The returned pointer is writable and the atlas cannot see what is written through it, so
    // handing it out already counts as a change.
    atlas->getQuads();
    EXPECT_TRUE(atlas->isDirty());
    atlas->setDirty(false);
    atlas->moveQuadsFromIndex(0, 1, 1);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 2>");
}

TEST_F(TextureAtlasEdit, ResizeKeepsQuadsZeroesNewOnesAndCutsTheTotal)
{
    TextureAtlas* atlas = make("ABCDE", 5);
    ASSERT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getCapacity(), 8);
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    // Reads all 8 slots although only 5 are in use, to show that the added ones are zeroed.
    EXPECT_EQ(letters(atlas, 8), "ABCDE...");
    const V3F_C4B_T2F_Quad q = marked('H');
    // Slot 7 is the last of the new capacity; writing it takes the total from 5 to 8 and leaves
    // slots 5 and 6 empty.
    atlas->updateQuad(&q, 7);
    EXPECT_EQ(letters(atlas), "ABCDE..H");

    ASSERT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(letters(atlas), "ABC");

    EXPECT_TRUE(atlas->resizeCapacity(3));
    // A capacity of zero is accepted and drops every quad. Growing again afterwards must give
    // zeroed slots, not the old ABC; the count is passed explicitly there because the total is
    // still 0.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(letters(atlas, 2), "..");

    // 16-bit indices reach 16384 quads; more is refused and changes nothing.
    corvid::test::LogCapture log;
    // Four vertices a quad make 16384 x 4 = 65536, exactly the values 0 to 65535 of a 16-bit
    // index. One quad more would need an index that does not fit.
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_QUADS + 1));
    EXPECT_FALSE(atlas->resizeCapacity(-1));
    EXPECT_EQ(atlas->getCapacity(), 2);
    TextureAtlas* big = new TextureAtlas();
    // The limit holds for the first allocation too. The object still has to be released after a
    // failed init.
    EXPECT_FALSE(big->initWithTexture(nullptr, TextureAtlas::MAX_QUADS + 1));
    big->release();
}

// ------------------------------------------------------------ drawing

namespace {

// Runs each test on both GL paths, the parameter choosing the vertex array object or plain
// buffers. SetUp lays out six coloured squares, and draw() renders them and returns one value for
// each square's place, to be compared with shown(i) or none.
class TextureAtlasDraw : public ::testing::TestWithParam<bool> {
protected:
    TextureAtlasDraw() : gl(GetParam()) {}

    void SetUp() override
    {
        ASSERT_TRUE(gl.ctx.ok());
        program = gl.program();
        ASSERT_NE(program, nullptr);
        // A single white texel leaves the vertex colours as they are, so a pixel read back equals
        // its quad's colour.
        const unsigned char white[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        texture->setAliasTexParameters();
        ASSERT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 6));
        // One reference is the test's and one the atlas's; the texture swap test relies on this
        // count.
        EXPECT_EQ(texture->getReferenceCount(), 2u);
        EXPECT_EQ(atlas->usesVAO(), GetParam());
        // Six 8-pixel squares along y = 8, each its own colour.
        for (int i = 0; i < 6; ++i) {
            // Square i covers x from 2 + 10 * i to 10 + 10 * i, leaving two-pixel gaps, so
            // neighbours never share a sampled pixel.
            const V3F_C4B_T2F_Quad q = makeQuad(2.0f + 10.0f * i, 8, 8, 8, colours[i]);
            atlas->updateQuad(&q, i);
        }
        // One and zero replace the frame's pixel outright, so the values read back are not mixed
        // with the background.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    void TearDown() override
    {
        // A failed assertion in SetUp leaves these pointers null, and TearDown still runs.
        if (atlas)
            atlas->release();
        if (texture)
            texture->release();
        GL::bindVAO(0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
    }

    // Clears, draws count quads from start, and reads each square's centre.
    std::vector<uint32_t> draw(ssize_t count = -1, ssize_t start = 0)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        // The program has to be in use before its uniforms are set, since GL writes uniforms to
        // the current program.
        program->use();
        program->setUniformsForBuiltins();
        // Only a negative count selects drawQuads(); zero is a real count and goes to
        // drawNumberOfQuads().
        if (count < 0)
            atlas->drawQuads();
        else
            atlas->drawNumberOfQuads(count, start);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // One point in each of the square's two triangles; a square drawn
        // only half reads as kHalf.
        std::vector<uint32_t> out;
        for (int i = 0; i < 6; ++i) {
            // For square 0, spanning 2 to 10 across and 8 to 16 up, the points are (4, 14) and (8,
            // 10), on either side of the diagonal from bottom left to top right.
            const uint32_t upperLeft = gl.ctx.pixel(4 + 10 * i, 14);
            const uint32_t lowerRight = gl.ctx.pixel(8 + 10 * i, 10);
            out.push_back(upperLeft == lowerRight ? lowerRight : kHalf);
        }
        return out;
    }

    uint32_t shown(int i) const
    {
        const Color4B& c = colours[i];
        return rgba(c.r, c.g, c.b, c.a);
    }

    corvid::test::RenderFixture gl;
    GLProgram* program = nullptr;
    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    const Color4B colours[6] = {Color4B(255, 0, 0, 255),   Color4B(0, 255, 0, 255),   Color4B(0, 0, 255, 255),
                                Color4B(255, 255, 0, 255), Color4B(0, 255, 255, 255), Color4B(255, 0, 255, 255)};
    // The opaque black of a cleared frame, so no quad may be black where a test tells drawn from
    // not drawn.
    const uint32_t none = rgba(0, 0, 0, 255);
    static constexpr uint32_t kHalf = 0x01020304;
};

} // namespace

TEST_P(TextureAtlasDraw, DrawsEveryQuadInUse)
{
    EXPECT_EQ(draw(), (std::vector<uint32_t>{shown(0), shown(1), shown(2), shown(3), shown(4), shown(5)}));
    // Drawing uploads the pending changes and clears the flag.
    EXPECT_FALSE(atlas->isDirty());
}

TEST_P(TextureAtlasDraw, DrawsARunFromAStartIndex)
{
    // Quads 2, 3 and 4: 18 indices from the third quad's indices on.
    EXPECT_EQ(draw(3, 2), (std::vector<uint32_t>{none, none, shown(2), shown(3), shown(4), none}));
    // A run past the capacity is cut to it; a start past it draws nothing.
    EXPECT_EQ(draw(10, 4), (std::vector<uint32_t>{none, none, none, none, shown(4), shown(5)}));
    EXPECT_EQ(draw(2, 6), (std::vector<uint32_t>(6, none)));
    // An explicit zero must draw nothing rather than fall back to all quads.
    EXPECT_EQ(draw(0, 0), (std::vector<uint32_t>(6, none)));
}

TEST_P(TextureAtlasDraw, RemoveAllQuadsDrawsNothing)
{
    atlas->removeAllQuads();
    EXPECT_EQ(draw(), (std::vector<uint32_t>(6, none)));
}

TEST_P(TextureAtlasDraw, ChangesReachTheGPUOnlyWhenDirty)
{
    // Puts the original colours into the buffer first; without this draw there would be no old
    // colour to keep.
    draw();
    // Written through a pointer taken earlier, without marking the atlas:
    // the buffer keeps the old colour.
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Taking the pointer marked the atlas, so the flag is cleared to hide the write that follows.
    atlas->setDirty(false);
    quads[1] = makeQuad(12, 8, 8, 8, Color4B(255, 255, 255, 255));
    EXPECT_EQ(draw()[1], shown(1));
    atlas->setDirty(true);
    EXPECT_EQ(draw()[1], rgba(255, 255, 255));

    // Edits mark the atlas themselves.
    const V3F_C4B_T2F_Quad grey = makeQuad(32, 8, 8, 8, Color4B(128, 128, 128, 255));
    atlas->updateQuad(&grey, 3);
    EXPECT_EQ(draw()[3], rgba(128, 128, 128));
    atlas->removeQuadAtIndex(0);
    // Quad 0 now is the white one, drawn where it was placed (square 1).
    const std::vector<uint32_t> afterRemoval = draw();
    // Removal shifts slots, not positions: the red quad is gone and nothing moves into its place
    // on screen.
    EXPECT_EQ(afterRemoval[0], none);
    EXPECT_EQ(afterRemoval[1], rgba(255, 255, 255));
}

TEST_P(TextureAtlasDraw, GrowthKeepsDrawingEveryQuad)
{
    ASSERT_TRUE(atlas->resizeCapacity(40));
    // Quads 6..39 fill a second row along y = 30.
    for (int i = 6; i < 12; ++i) {
        // The colours run backwards, slot 6 taking colour 5 and slot 11 colour 0, so a row drawn
        // from the wrong quads would show.
        const V3F_C4B_T2F_Quad q = makeQuad(2.0f + 10.0f * (i - 6), 30, 8, 8, colours[11 - i]);
        atlas->updateQuad(&q, i);
    }
    EXPECT_EQ(atlas->getTotalQuads(), 12);
    EXPECT_EQ(draw(), (std::vector<uint32_t>{shown(0), shown(1), shown(2), shown(3), shown(4), shown(5)}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gl.ctx.pixel(6 + 10 * i, 34), shown(5 - i)) << i;

    // Shrinking cuts the second row off.
    ASSERT_TRUE(atlas->resizeCapacity(6));
    draw();
    EXPECT_EQ(gl.ctx.pixel(6, 34), none);
    EXPECT_EQ(gl.ctx.pixel(6, 12), shown(0));
}

TEST_P(TextureAtlasDraw, ALargeAtlasDrawsWhatItsQuadsWereRewrittenTo)
{
    // From this capacity on quads are stored around the cache: the atlas
    // holds them all the same, and the upload sees them.
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::kStreamedCapacity));
    std::vector<V3F_C4B_T2F_Quad> written;
    for (int i = 0; i < 6; ++i) {
        written.push_back(makeQuad(2.0f + 10.0f * i, 8, 8, 8, colours[5 - i]));
        // The pointer is used only during this call, so it does not matter that the vector may
        // move its elements when it grows.
        atlas->updateQuad(&written.back(), i);
    }
    const V3F_C4B_T2F_Quad last = makeQuad(2, 30, 8, 8, colours[0]);
    // Writing the very last slot puts the whole capacity in use. The slots between stay zeroed,
    // and quads without area cover no pixels when all are drawn.
    atlas->updateQuad(&last, TextureAtlas::kStreamedCapacity - 1);
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::kStreamedCapacity);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&atlas->getQuads()[i], &written[size_t(i)], sizeof(V3F_C4B_T2F_Quad)), 0) << i;
    EXPECT_EQ(draw(6), (std::vector<uint32_t>{shown(5), shown(4), shown(3), shown(2), shown(1), shown(0)}));
    draw();
    EXPECT_EQ(gl.ctx.pixel(6, 34), shown(0));
}

TEST_P(TextureAtlasDraw, TextureIsBoundAndSwapped)
{
    // A black texture turns every quad black.
    const unsigned char black[4] = {0, 0, 0, 255};
    Texture2D* dark = new Texture2D();
    ASSERT_TRUE(dark->initWithData(black, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    // The atlas lets go of the old texture and retains the new one, hence the counts of 1 and 2
    // below.
    atlas->setTexture(dark);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(dark->getReferenceCount(), 2u);
    dark->release();
    // Black quads would look like the usual black background, so the frame is cleared to grey for
    // this draw and the clear colour put back afterwards.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    const std::vector<uint32_t> pixels = draw();
    glClearColor(0, 0, 0, 1);
    EXPECT_EQ(pixels[0], rgba(0, 0, 0));
    // The test's own reference is gone, but the atlas still holds the texture, so its name can be
    // read.
    EXPECT_EQ(GL::boundTexture2D(0), static_cast<GLint>(dark->getName()));
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureAtlasDraw, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });
