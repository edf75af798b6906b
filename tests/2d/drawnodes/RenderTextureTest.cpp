// Render textures on Mesa: capture of a subtree, read-back and saved files
// against an ImageMagick reference, refused sizes and names, nesting, and
// the clears.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/RenderTexture.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"

#include <GLES2/gl2ext.h>

#include <climits>
#include <fstream>

using namespace cc;
using namespace corvid::test;

namespace {

// Captures are queued between begin or beginWithClear and end, run by renderer->render(), and then
// judged by pixels read back through newImage, from saved files or from the screen. Reading a
// texture before that flush would show its older content, so the tests flush first. The fixture
// sends saved files to a temporary folder and supplies the scene that matches the reference
// picture. Since GLES2 cannot read a stencil buffer back, a helper paints the pixels whose stencil
// has a given value, which turns stencil checks into colour checks.
class RenderTextureTest : public DrawNodeRenderTest {
protected:
    void SetUp() override
    {
        DrawNodeRenderTest::SetUp();
        // The closing slash makes a file name appended to this path land inside the folder, where
        // the tests look for it through dir.file().
        FileUtils::getInstance()->setWritablePath((dir.path() + "/").c_str());
    }
    void TearDown() override
    {
        // Destroying the singleton drops the writable path set in SetUp, so the next test does not
        // inherit this test's folder.
        FileUtils::destroyInstance();
        DrawNodeRenderTest::TearDown();
    }

    // The reference scene: opaque blue, a red 10 x 5 box at (2, 3) and a
    // green 8 x 6 box at (20, 8), drawn into rt (32 x 16) in one flush.
    void drawReference(RenderTexture* rt)
    {
        Node* scene = keep(Node::create());
        scene->addChild(box(2, 3, 10, 5, Color4B(255, 0, 0, 255)));
        scene->addChild(box(20, 8, 8, 6, Color4B(0, 255, 0, 255)));
        rt->beginWithClear(0, 0, 1, 1);
        // The identity parent transform makes scene units equal texture units, counted from the
        // bottom-left. The visit only queues draw commands, and they belong to rt because they are
        // queued between its begin and end.
        scene->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        rt->end();
        renderer->render();
    }

    // RGBA of an image file as the engine's decoders read it, top row first.
    static std::vector<uint8_t> decode(const std::string& path, int* w = nullptr, int* h = nullptr)
    {
        const std::string bytes = readFile(path);
        Image image;
        // On bytes that do not decode, the result is empty and w and h keep the caller's values,
        // so sizes that start at 0 make the caller's size checks fail.
        if (!image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size())))
            return {};
        if (w)
            *w = image.getWidth();
        if (h)
            *h = image.getHeight();
        const unsigned char* d = image.getData();
        // The bytes are copied because the local image goes away on return. Their count follows
        // the file's own format: 32 x 16 gives 2048 bytes for a PNG with alpha and 1536 for a
        // JPEG.
        return std::vector<uint8_t>(d, d + image.getDataLen());
    }

    // Fills the bound framebuffer (64 x 64 viewport) white wherever its
    // stencil equals ref.
    void fillWhereStencil(GLint ref)
    {
        GLProgram* p = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails on its
        // pixel checks.
        ASSERT_NE(nullptr, p);
        Director* director = Director::getInstance();
        director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        p->use();
        // The built-in uniforms are taken from the director's matrices, so this comes after the
        // modelview is made identity and after use(), which selects the program that receives
        // them.
        p->setUniformsForBuiltins();
        const GLfloat white[4] = {1, 1, 1, 1};
        p->setUniformLocationWith4fv(p->getUniformLocationForName("u_color"), white, 1);
        p->setUniformLocationWith1f(p->getUniformLocationForName("u_pointSize"), 1);
        GL::bindVAO(0);
        // With no array buffer bound, glVertexAttribPointer reads quad as an address in client
        // memory; with one bound it would be taken as an offset into that buffer. The array must
        // stay alive until glDrawArrays.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        const GLfloat quad[8] = {0, 0, 64, 0, 64, 64, 0, 64};
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, ref, 0xFF);
        // Keeping the stencil in all three outcomes lets the same buffer be probed again with
        // another ref, as the clear test does with 7 and then 0.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisable(GL_STENCIL_TEST);
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }

    // As a member it outlasts TearDown, so the folder object still exists while the fixture shuts
    // down.
    TempDir dir;
};

TEST_F(RenderTextureTest, CapturesASubtreeAndShowsItWhereTheNodeStands)
{
    RenderTexture* rt = keep(RenderTexture::create(32, 16));
    ASSERT_NE(nullptr, rt);
    EXPECT_TRUE(Size(32, 16).equals(rt->getSprite()->getContentSize()));
    drawReference(rt);

    // Shown by its sprite, centred on the node: the texture's bottom-left
    // pixel lands at (32 - 16, 32 - 8).
    rt->setPosition(32, 32);
    frame(rt);
    EXPECT_TRUE(near(px(16 + 0, 24 + 0), rgba(0, 0, 255)));
    EXPECT_TRUE(near(px(16 + 2, 24 + 3), rgba(255, 0, 0)));
    // The samples sit on the edges: the red box covers x 2 to 11 and y 3 to 7, so (11, 7) is its
    // last pixel and (12, 7) is already background. Likewise (27, 13) is the last pixel of the
    // green box. The sprite spans x 16 to 47 and y 24 to 39, so (15, 24) and (48, 40) lie just
    // outside it.
    EXPECT_TRUE(near(px(16 + 11, 24 + 7), rgba(255, 0, 0)));
    EXPECT_TRUE(near(px(16 + 12, 24 + 7), rgba(0, 0, 255)));
    EXPECT_TRUE(near(px(16 + 27, 24 + 13), rgba(0, 255, 0)));
    EXPECT_TRUE(near(px(15, 24), rgba(0, 0, 0)));
    EXPECT_TRUE(near(px(48, 40), rgba(0, 0, 0)));
    // The screen's viewport and projection are back: a box drawn after the
    // capture lands on the screen at its own place.
    Sprite* after = keep(box(0, 0, 4, 4, Color4B(255, 255, 255, 255)));
    frame(after);
    EXPECT_TRUE(near(px(3, 3), rgba(255, 255, 255)));
    // Had the 32 x 16 projection stayed in force over the 64 x 64 viewport, the box would cover 8
    // x 16 pixels and this one would be white.
    EXPECT_TRUE(near(px(4, 4), rgba(0, 0, 0)));
}

TEST_F(RenderTextureTest, ImagesAndSavedFilesEqualTheImageMagickReference)
{
    RenderTexture* rt = keep(RenderTexture::create(32, 16));
    ASSERT_NE(nullptr, rt);
    drawReference(rt);

    int rw = 0, rh = 0;
    const std::vector<uint8_t> reference = decode(fixture("drawnodes/rt_ref.png"), &rw, &rh);
    ASSERT_EQ(32, rw);
    ASSERT_EQ(16, rh);
    ASSERT_EQ(size_t(32 * 16 * 4), reference.size());

    // By default newImage puts the top row first, the same order as decode. The caller owns the
    // image and has to release it.
    Image* image = rt->newImage();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(reference, std::vector<uint8_t>(image->getData(), image->getData() + image->getDataLen()));
    image->release();

    // Unflipped: rows bottom-up, as GL reads them.
    Image* raw = rt->newImage(false);
    ASSERT_NE(nullptr, raw);
    std::vector<uint8_t> flipped;
    // A row is 32 x 4 = 128 bytes. Row 15, bytes 1920 to 2047, is copied first and row 0 last,
    // which turns the reference upside down.
    for (int row = 15; row >= 0; --row)
        flipped.insert(flipped.end(), reference.begin() + row * 128, reference.begin() + (row + 1) * 128);
    EXPECT_EQ(flipped, std::vector<uint8_t>(raw->getData(), raw->getData() + raw->getDataLen()));
    raw->release();

    std::vector<std::pair<std::string, bool>> saved;
    // The callback runs during render() and captures locals by reference, so rt and saved must
    // still be in scope at the flush.
    RenderTexture::SaveResultCallback note = [&](RenderTexture* from, const std::string& path, bool ok) {
        EXPECT_EQ(rt, from);
        saved.emplace_back(path, ok);
    };
    // A result of true means that the save was accepted and queued; whether the file was written
    // is known only from the callback's flag.
    EXPECT_TRUE(rt->saveToFile("shot.png", Image::Format::PNG, true, note));
    EXPECT_TRUE(rt->saveToFile("shot.jpg", Image::Format::JPG, false, note));
    EXPECT_TRUE(saved.empty()) << "saves run in the renderer's flush";
    renderer->render();
    ASSERT_EQ(2u, saved.size());
    EXPECT_EQ(dir.file("shot.png"), saved[0].first);
    EXPECT_TRUE(saved[0].second);
    EXPECT_TRUE(saved[1].second);

    EXPECT_EQ(reference, decode(dir.file("shot.png"))) << "the PNG equals the reference exactly";
    const std::vector<uint8_t> jpeg = decode(dir.file("shot.jpg"));
    ASSERT_EQ(size_t(32 * 16 * 3), jpeg.size()) << "JPEG keeps no alpha";
    double error = 0;
    // i steps by 3 and j by 4, which skips the reference's alpha byte. Dividing by the 1536 JPEG
    // bytes gives the mean, so a limit of 8 allows a summed difference just under 12288.
    for (size_t i = 0, j = 0; i < jpeg.size(); i += 3, j += 4)
        for (int c = 0; c < 3; ++c)
            error += std::abs(int(jpeg[i + c]) - int(reference[j + c]));
    EXPECT_LT(error / double(jpeg.size()), 8.0) << "mean JPEG error per channel";

    // ImageMagick itself opens both files.
    if (run("command -v convert >/dev/null 2>&1") == 0) {
        // The rgba: output is raw 8-bit samples without a header, so the file can be compared byte
        // for byte with the reference.
        ASSERT_EQ(0, run("convert '" + dir.file("shot.png") + "' -depth 8 rgba:'" + dir.file("png.rgba") + "'"));
        const std::string bytes = readFile(dir.file("png.rgba"));
        EXPECT_EQ(reference, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(0, run("identify '" + dir.file("shot.jpg") + "' >/dev/null"));
    }
}

TEST_F(RenderTextureTest, SaveNamesPickTheFormatAndCannotLeaveTheWritableFolder)
{
    RenderTexture* rt = keep(RenderTexture::create(8, 8));
    ASSERT_NE(nullptr, rt);
    rt->clear(1, 0, 0, 0.5f);

    int calls = 0;
    auto count = [&](RenderTexture*, const std::string&) { ++calls; };
    // Refusal happens at the call: saveToFile returns false and queues nothing, so the callback
    // count after the flush comes only from the accepted names. The path "a/../../b.png" goes down
    // one folder and up two, which ends above the writable one.
    for (const char* bad : {"", "../up.png", "/tmp/abs.png", "a/../../b.png", "..", "sub/"})
        EXPECT_FALSE(rt->saveToFile(bad, true, count)) << bad;

    // Any letter case of ".png" keeps RGBA; every other name is a JPEG.
    EXPECT_TRUE(rt->saveToFile("Upper.PNG", true, count));
    EXPECT_TRUE(rt->saveToFile("named.jpg.txt", true, count));
    EXPECT_TRUE(rt->saveToFile("no_extension", true, count));
    // A folder that does not exist: the save fails and the callback says so.
    bool missingWritten = true;
    EXPECT_TRUE(rt->saveToFile("missing/x.png", Image::Format::PNG, true,
                               [&](RenderTexture*, const std::string&, bool ok) { missingWritten = ok; }));
    renderer->render();
    EXPECT_EQ(3, calls);
    EXPECT_FALSE(missingWritten);

    const std::string png = readFile(dir.file("Upper.PNG"));
    ASSERT_GT(png.size(), 8u);
    // These four bytes open the PNG signature. The hex escape ends after 89 because P is not a hex
    // digit.
    EXPECT_EQ("\x89PNG", png.substr(0, 4));
    Image image;
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const unsigned char*>(png.data()), ssize_t(png.size())));
    EXPECT_TRUE(image.hasAlpha());
    for (const char* jpegName : {"named.jpg.txt", "no_extension"}) {
        const std::string jpeg = readFile(dir.file(jpegName));
        ASSERT_GT(jpeg.size(), 2u) << jpegName;
        // FF D8 is the start-of-image marker that opens a JPEG.
        EXPECT_EQ("\xFF\xD8", jpeg.substr(0, 2)) << jpegName;
    }
}

TEST_F(RenderTextureTest, RefusesSizesItCannotHold)
{
    LogCapture logs;
    // Zero and negative values are tried on either side, then a width beyond the texture limit,
    // then a pair whose product overflows an int.
    const int cases[][2] = {{0, 10}, {10, 0}, {-4, 8}, {8, -4}, {100000, 8}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(nullptr, RenderTexture::create(c[0], c[1])) << c[0] << " x " << c[1];
    // A depth format the driver cannot attach leaves the framebuffer
    // incomplete.
    EXPECT_EQ(nullptr, RenderTexture::create(8, 8, Texture2D::PixelFormat::RGBA8888, GL_RGBA));
    EXPECT_TRUE(logs.contains("incomplete framebuffer"));
    // The refused depth format leaves GL errors pending, and glGetError hands them out one at a
    // time, so they are drained before the test goes on.
    while (glGetError() != GL_NO_ERROR) {
    }

    // At a content scale of 2, the 10 x 6 points asked for need 20 x 12 pixels, while the sprite's
    // size stays in points.
    ContentScale::set(2.0f);
    RenderTexture* rt = keep(RenderTexture::create(10, 6));
    ASSERT_NE(nullptr, rt);
    EXPECT_EQ(20, rt->getSprite()->getTexture()->getPixelsWide());
    EXPECT_EQ(12, rt->getSprite()->getTexture()->getPixelsHigh());
    EXPECT_TRUE(Size(10, 6).equals(rt->getSprite()->getContentSize()));
}

TEST_F(RenderTextureTest, NestedCapturesEachKeepTheirOwnContent)
{
    RenderTexture* outer = keep(RenderTexture::create(16, 16));
    RenderTexture* inner = keep(RenderTexture::create(16, 16));
    ASSERT_TRUE(outer && inner);
    Sprite* a = keep(box(0, 0, 4, 4, Color4B(255, 0, 0, 255)));
    Sprite* b = keep(box(4, 0, 4, 4, Color4B(0, 255, 0, 255)));
    Sprite* c = keep(box(8, 0, 4, 4, Color4B(0, 0, 255, 255)));

    Director* director = Director::getInstance();
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    outer->beginWithClear(0, 0, 0, 1);
    a->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
    inner->beginWithClear(0, 0, 0, 1);
    b->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
    inner->end();
    // This visit comes after the inner end, so it shows that drawing returns to the outer texture
    // and not to the screen.
    c->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
    outer->end();
    // Checked before and after the flush, because begin and end change the director's matrices
    // when called, while the queued commands run later.
    EXPECT_EQ(projection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
    renderer->render();
    EXPECT_EQ(projection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));

    auto pixelOf = [](RenderTexture* rt, int x, int y) {
        Image* image = rt->newImage(false);
        // Rows run bottom-up, 16 pixels of 4 bytes each: pixel (5, 1) starts at byte (16 + 5) * 4
        // = 84.
        const unsigned char* d = image->getData() + (y * 16 + x) * 4;
        const uint32_t p = rgba(d[0], d[1], d[2], d[3]);
        image->release();
        return p;
    };
    EXPECT_EQ(rgba(255, 0, 0), pixelOf(outer, 1, 1));
    EXPECT_EQ(rgba(0, 0, 0), pixelOf(outer, 5, 1)) << "the inner capture stays out of the outer texture";
    EXPECT_EQ(rgba(0, 0, 255), pixelOf(outer, 9, 1));
    EXPECT_EQ(rgba(0, 0, 0), pixelOf(inner, 1, 1));
    EXPECT_EQ(rgba(0, 255, 0), pixelOf(inner, 5, 1));
    EXPECT_EQ(rgba(0, 0, 0), pixelOf(inner, 9, 1));
}

TEST_F(RenderTextureTest, ClearsTouchOnlyTheirBuffersAndRestoreTheClearValues)
{
    // The texture has the screen's 64 x 64 size, so fillWhereStencil covers it with the same
    // viewport and projection. The packed format supplies both the depth and the stencil buffer.
    RenderTexture* rt = keep(RenderTexture::create(64, 64, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES));
    ASSERT_NE(nullptr, rt);
    // These values differ from those the captures clear with, so a clear value that is not put
    // back shows in the checks below.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.75f);
    glClearStencil(9);

    // Colour, depth and stencil, then colour alone: the stencil keeps 3.
    rt->beginWithClear(1, 0, 0, 1, 0.5f, 3);
    rt->end();
    renderer->render();
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    renderer->render();

    GLfloat color[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(0.25f, color[0]);
    EXPECT_FLOAT_EQ(0.75f, color[2]);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(0.75f, depth);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(9, stencil);

    Image* image = rt->newImage(false);
    EXPECT_EQ(rgba(0, 255, 0), rgba(image->getData()[0], image->getData()[1], image->getData()[2], 255));
    image->release();

    // The render texture's stencil holds 3.
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
    fillWhereStencil(3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    image = rt->newImage(false);
    // Blue tells the outcomes apart: the green left by the second capture has 0 there, and the
    // white fill has 255.
    EXPECT_EQ(255, image->getData()[2]) << "white where the stencil is 3";
    image->release();

    // clearStencil writes the render texture's stencil, not the screen's,
    // whatever is bound when it is called.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(9);
    rt->clearStencil(7);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(9, stencil);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillWhereStencil(7);
    EXPECT_EQ(rgba(0, 0, 0), fx->ctx.pixel(10, 10)) << "the screen's stencil was left alone";
    // The screen is still black here, so white after this fill proves both that the helper draws
    // and that the stencil still holds 0.
    fillWhereStencil(0);
    EXPECT_EQ(rgba(255, 255, 255), fx->ctx.pixel(10, 10));
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
    glClearColor(0, 0, 0, 1);
    // The earlier fill left the texture white; without this clear, red would read 255 whatever the
    // stencil holds.
    glClear(GL_COLOR_BUFFER_BIT);
    fillWhereStencil(7);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    image = rt->newImage(false);
    EXPECT_EQ(255, image->getData()[0]) << "the render texture's stencil is 7";
    image->release();
}

TEST_F(RenderTextureTest, ClearDepthSetsTheDepthTheCaptureIsTestedAgainst)
{
    RenderTexture* rt = keep(RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES));
    ASSERT_NE(nullptr, rt);
    Sprite* red = keep(box(0, 0, 16, 16, Color4B(255, 0, 0, 255)));
    // A sprite at z 0 lies half way into the depth range: hidden behind a
    // depth of 0, shown in front of 1.
    for (float depth : {0.0f, 1.0f}) {
        rt->clearDepth(depth);
        renderer->render();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Only colour is cleared here, so the depth written by clearDepth survives for the test.
        // With GL_LEQUAL, 0.5 fails against 0 and leaves blue, and passes against 1 and shows red.
        rt->beginWithClear(0, 0, 1, 1);
        red->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        rt->end();
        renderer->render();
        glDisable(GL_DEPTH_TEST);
        Image* image = rt->newImage(false);
        // The sample is the centre pixel (8, 8), at byte (8 * 16 + 8) * 4 = 544.
        const unsigned char* d = image->getData() + (8 * 16 + 8) * 4;
        EXPECT_EQ(depth == 0.0f ? rgba(0, 0, 255) : rgba(255, 0, 0), rgba(d[0], d[1], d[2], d[3])) << depth;
        image->release();
    }
    GLfloat clearDepth = -1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_FLOAT_EQ(1.0f, clearDepth) << "the GL clear depth is put back";

    // Keeping the matrix leaves the director's projection alone.
    Director* director = Director::getInstance();
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    rt->setKeepMatrix(true);
    rt->begin();
    // begin changes the projection at the call, not in the flush, so the matrix is compared
    // between begin and end.
    EXPECT_EQ(projection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
    rt->end();
    rt->setKeepMatrix(false);
    rt->begin();
    EXPECT_NE(projection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
    rt->end();
    renderer->render();
}

TEST_F(RenderTextureTest, AutoDrawRendersTheOtherChildrenEveryFrame)
{
    RenderTexture* rt = keep(RenderTexture::create(16, 16));
    ASSERT_NE(nullptr, rt);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(Color4F(0, 0, 1, 1));
    rt->addChild(box(0, 0, 4, 4, Color4B(255, 0, 0, 255)));
    // Centred on (8, 8), the 16 x 16 sprite covers the screen from (0, 0), so screen and texture
    // pixels have the same coordinates below.
    rt->setPosition(8, 8);

    frame(rt);
    Image* image = rt->newImage(false);
    EXPECT_EQ(rgba(0, 0, 0, 0), rgba(image->getData()[0], image->getData()[1], image->getData()[2],
                                     image->getData()[3]))
        << "without auto draw the children are not drawn";
    image->release();

    rt->setAutoDraw(true);
    frame(rt);
    // The second frame checks that the capture is repeated with the same result.
    frame(rt);
    // The children take the node's transform: the box lands at (8, 8) of
    // the texture, over the clear colour, and the sprite shows it there.
    EXPECT_TRUE(near(px(9, 9), rgba(255, 0, 0)));
    EXPECT_TRUE(near(px(1, 1), rgba(0, 0, 255)));
    EXPECT_TRUE(near(px(12, 12), rgba(0, 0, 255)));
}

} // namespace
