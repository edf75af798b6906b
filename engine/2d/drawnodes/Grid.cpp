/*
 * Captures a node's drawing in a texture and draws that texture back as a mesh whose vertices can
 * be moved. Initialisation stores the texture, the cell size and the grabber, then builds the
 * vertex arrays; beforeDraw opens the capture, and afterDraw closes it, restores the projection
 * and blits. Grid3D shares its vertices between neighbouring cells, so the picture bends as one
 * sheet, while TiledGrid3D gives each tile four of its own, so tiles can move apart. Both keep the
 * current positions beside a set of original ones, which reuse() overwrites with the current ones.
 */
#include "2d/drawnodes/Grid.h"

#include "2d/drawnodes/Grabber.h"
#include "2d/Node.h"
#include "base/Log.h"
#include "platform/GLView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderTargets.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace cc {

namespace {

template <class T>
T* allocArray(size_t count)
{
    // Zero-filled, or null when memory runs out; calloc also refuses a size that overflows. The
    // memory must go back through std::free, and no constructors run, so T has to be a plain type.
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

} // namespace

// ---- GridBase ----

GridBase* GridBase::create(const Size& gridSize)
{
    GridBase* grid = new (std::nothrow) GridBase();
    // On success the autorelease pool takes over the creating reference, so a caller that keeps
    // the grid must retain it. On failure the release below destroys the half-built object.
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    if (grid)
        grid->release();
    return nullptr;
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    if (grid)
        grid->release();
    return nullptr;
}

GridBase::~GridBase()
{
    if (_texture)
        _texture->release();
    if (_grabber)
        _grabber->release();
}

bool GridBase::isValidGridSize(const Size& gridSize, int perCellVertices)
{
    const float w = gridSize.width;
    const float h = gridSize.height;
    // The comparisons are written negated so that NaN is refused along with sizes below 1 and
    // fractions.
    if (!(w >= 1.0f) || !(h >= 1.0f) || std::floor(w) != w || std::floor(h) != h)
        return false;
    const double cells = double(w) * double(h);
    // Without a per-cell count the vertices are the shared lattice points, one more than the cells
    // in each direction.
    const double vertices = perCellVertices > 0 ? cells * perCellVertices : (double(w) + 1.0) * (double(h) + 1.0);
    // The mesh indices are 16 bits wide, which allows 65536 vertices. A shared lattice of 255 x
    // 255 cells has 256 * 256 = 65536 and passes; 256 x 255 has 65792 and is refused. Four
    // vertices per cell reach the limit at 128 x 128.
    return vertices <= 65536.0;
}

bool GridBase::initWithSize(const Size& gridSize)
{
    // Checked before the pixel buffer and the texture are made, so that a refused size costs no
    // allocation.
    if (!isValidGridSize(gridSize, verticesPerCell())) {
        log("Grid: refused grid size %g x %g", double(gridSize.width), double(gridSize.height));
        return false;
    }
    const Size s = SceneContext::getInstance()->getWinSizeInPixels();
    if (!(s.width >= 1.0f) || !(s.height >= 1.0f)) {
        log("Grid: no window to grab");
        return false;
    }
    const int pw = int(nextPowerOfTwo(int(unsigned(s.width))));
    const int ph = int(nextPowerOfTwo(int(unsigned(s.height))));
    std::vector<unsigned char> zeros;
    try {
        // Four bytes per RGBA8888 pixel, all zero, so the texture starts out transparent.
        zeros.assign(size_t(pw) * size_t(ph) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    if (!texture->initWithData(zeros.data(), ssize_t(zeros.size()), Texture2D::PixelFormat::RGBA8888, pw, ph, s)) {
        texture->release();
        return false;
    }
    // The window size goes along as the image size, because the texture itself may be larger than
    // the picture it holds.
    const bool ok = initWithSize(gridSize, texture, false, s);
    // Drops the creating reference; a successful initialisation has retained the texture for the
    // grid.
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, texture ? texture->getContentSizeInPixels() : Size::ZERO);
}

void GridBase::updateStep()
{
    float scale = SceneContext::getInstance()->getContentScaleFactor();
    if (!(scale > 0.0f))
        scale = 1.0f;
    // Cell size in points. An image of 800 x 600 pixels at scale 2 with 10 x 6 cells gives 800 / 2
    // / 10 = 40 by 600 / 2 / 6 = 50.
    _step.x = _imageSize.width / scale / _gridSize.width;
    _step.y = _imageSize.height / scale / _gridSize.height;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Size& imageSize)
{
    if (!texture) {
        log("Grid: no texture");
        return false;
    }
    if (!isValidGridSize(gridSize, verticesPerCell())) {
        log("Grid: refused grid size %g x %g", double(gridSize.width), double(gridSize.height));
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retained before the old one is released, so that passing the texture already held does not
    // destroy it.
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;
    _imageSize = imageSize;
    updateStep();

    if (_grabber)
        _grabber->release();
    _grabber = new (std::nothrow) Grabber();
    if (!_grabber)
        return false;
    _grabber->grab(_texture);

    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // Comes last because the arrays are computed from the texture, grid size, image size, step and
    // flip flag set above.
    calculateVertexPoints();
    return true;
}

void GridBase::setGridSize(const Size& gridSize)
{
    if (!isValidGridSize(gridSize, verticesPerCell())) {
        log("Grid: refused grid size %g x %g", double(gridSize.width), double(gridSize.height));
        // A refused size leaves the previous grid size and its arrays in force.
        return;
    }
    _gridSize = gridSize;
    updateStep();
    // The vertex arrays follow the size: drawing never reads past them.
    calculateVertexPoints();
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        SceneContext* director = SceneContext::getInstance();
        // Sets the current projection mode again, so that the director's own matrices replace what
        // the grid had loaded.
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        // The flip is baked into the texture coordinates, so they have to be rebuilt. The rebuild
        // also puts moved vertices back to their regular places.
        calculateVertexPoints();
    }
}

void GridBase::set2DProjection()
{
    SceneContext* director = SceneContext::getInstance();
    const Size size = director->getWinSizeInPixels();
    RenderTargets::getInstance()->setViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    // The top matrices are overwritten rather than pushed, so afterDraw has to set the projection
    // again.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    // One unit is one pixel, with the origin at the bottom left and depth from -1 to 1.
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void GridBase::beforeDraw()
{
    // A grid that was never initialised has nothing to capture or show: it
    // leaves the projection and the viewport alone.
    if (!_texture)
        return;
    SceneContext* director = SceneContext::getInstance();
    // Must be read before set2DProjection replaces the matrices; afterDraw hands it back to the
    // director.
    _directorProjection = director->getProjection();
    set2DProjection();
    if (_grabber)
        _grabber->beginCapture(_texture);
}

void GridBase::afterDraw(Node*)
{
    if (!_texture)
        return;
    // The capture ends first, so that the blit goes to the previous framebuffer and does not
    // sample the texture while it is still being rendered to.
    if (_grabber)
        _grabber->endCapture(_texture);
    SceneContext* director = SceneContext::getInstance();
    director->setProjection(_directorProjection);
    // With no view, the viewport is set here to the window size in pixels.
    if (!director->getOpenGLView()) {
        const Size win = director->getWinSizeInPixels();
        RenderTargets::getInstance()->setViewport(0, 0, GLsizei(win.width), GLsizei(win.height));
    }
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

// ---- Grid3D ----

Grid3D* Grid3D::create(const Size& gridSize)
{
    return createWith<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize); });
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createWith<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize, texture, flipped); });
}

Grid3D::~Grid3D()
{
    freeArrays();
}

void Grid3D::freeArrays()
{
    std::free(_texCoordinates);
    std::free(_vertices);
    std::free(_originalVertices);
    std::free(_indices);
    // Cleared so that a second call frees nothing twice. A null _vertices also tells blit, reuse
    // and the vertex accessors that there is no mesh.
    _texCoordinates = nullptr;
    _vertices = nullptr;
    _originalVertices = nullptr;
    _indices = nullptr;
}

void Grid3D::calculateVertexPoints()
{
    freeArrays();
    if (!_texture)
        return;
    const float width = float(_texture->getPixelsWide());
    const float height = float(_texture->getPixelsHigh());
    const float imageH = _imageSize.height;
    const int cols = int(_gridSize.width);
    const int rows = int(_gridSize.height);
    // Cells meet in shared points, so 2 x 3 cells need 3 * 4 = 12 of them.
    const size_t points = size_t(cols + 1) * size_t(rows + 1);

    _vertices = allocArray<GLfloat>(points * 3);
    _originalVertices = allocArray<GLfloat>(points * 3);
    _texCoordinates = allocArray<GLfloat>(points * 2);
    _indices = allocArray<GLushort>(size_t(cols) * size_t(rows) * 6);
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        log("Grid3D: out of memory for a %d x %d grid", cols, rows);
        freeArrays();
        return;
    }

    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows; ++y) {
            const int idx = y * cols + x;
            const float x1 = float(x) * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = float(y) * _step.y;
            const float y2 = y1 + _step.y;

            // Points are numbered column by column, rows + 1 to a column. With 2 x 3 cells, cell
            // (1,2) has a = 1 * 4 + 2 = 6, b = 10, c = 11 and d = 7, giving the triangles 6, 10, 7
            // and 10, 11, 7.
            const GLushort a = GLushort(x * (rows + 1) + y);
            const GLushort b = GLushort((x + 1) * (rows + 1) + y);
            const GLushort c = GLushort((x + 1) * (rows + 1) + (y + 1));
            const GLushort d = GLushort(x * (rows + 1) + (y + 1));
            const GLushort tempIdx[6] = {a, b, d, b, c, d};
            std::memcpy(&_indices[6 * idx], tempIdx, sizeof(tempIdx));

            const int l1[4] = {a * 3, b * 3, c * 3, d * 3};
            const Vec3 e(x1, y1, 0), f(x2, y1, 0), g(x2, y2, 0), h(x1, y2, 0);
            const Vec3 l2[4] = {e, f, g, h};
            const int tex1[4] = {a * 2, b * 2, c * 2, d * 2};
            const Vec2 tex2[4] = {Vec2(x1, y1), Vec2(x2, y1), Vec2(x2, y2), Vec2(x1, y2)};
            // Inner points are written once for each cell that touches them, with matching values.
            for (int i = 0; i < 4; ++i) {
                _vertices[l1[i]] = l2[i].x;
                _vertices[l1[i] + 1] = l2[i].y;
                _vertices[l1[i] + 2] = l2[i].z;
                _texCoordinates[tex1[i]] = tex2[i].x / width;
                // Flipping counts from the top of the image, not of the texture. At scale 1, with
                // an image 600 high in a texture 1024 high, y = 0 maps to 600 / 1024 and y = 600
                // to 0.
                _texCoordinates[tex1[i] + 1] = (_isTextureFlipped ? imageH - tex2[i].y : tex2[i].y) / height;
            }
        }
    }
    std::memcpy(_originalVertices, _vertices, points * 3 * sizeof(GLfloat));
}

int Grid3D::pointIndex(const Vec2& pos) const
{
    const int x = int(pos.x);
    const int y = int(pos.y);
    // Only whole positions name a point. The upper limits are inclusive, since there is one more
    // point than cells in each direction; in a 2 x 3 grid the last point (2,3) has index 2 * 4 + 3
    // = 11.
    if (!_vertices || float(x) != pos.x || float(y) != pos.y || x < 0 || y < 0 || x > int(_gridSize.width) ||
        y > int(_gridSize.height))
        return -1;
    return x * (int(_gridSize.height) + 1) + y;
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const
{
    const int i = pointIndex(pos);
    // A position off the grid reads as the zero vector, which looks the same as a real vertex at
    // the origin.
    if (i < 0)
        return Vec3(0, 0, 0);
    return Vec3(_originalVertices[i * 3], _originalVertices[i * 3 + 1], _originalVertices[i * 3 + 2]);
}

Vec3 Grid3D::getVertex(const Vec2& pos) const
{
    const int i = pointIndex(pos);
    if (i < 0)
        return Vec3(0, 0, 0);
    return Vec3(_vertices[i * 3], _vertices[i * 3 + 1], _vertices[i * 3 + 2]);
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex)
{
    const int i = pointIndex(pos);
    if (i < 0)
        return;
    // Moves the current position alone; the original stays available to getOriginalVertex.
    _vertices[i * 3] = vertex.x;
    _vertices[i * 3 + 1] = vertex.y;
    _vertices[i * 3 + 2] = vertex.z;
}

void Grid3D::beforeBlit()
{
    if (_needDepthTestForBlit)
        _oldDepthTestValue = RenderTargets::getInstance()->setDepthTest(true);
}

void Grid3D::afterBlit()
{
    if (_needDepthTestForBlit)
        RenderTargets::getInstance()->setDepthTest(_oldDepthTestValue);
}

void Grid3D::blit()
{
    if (!_vertices || !_shaderProgram)
        return;
    // Counts indices rather than vertices: two triangles of three for each cell.
    const int n = int(_gridSize.width) * int(_gridSize.height) * 6;
    RenderTargets* targets = RenderTargets::getInstance();
    // The arrays live in client memory. With a buffer still bound, GL would read their addresses
    // as offsets into that buffer.
    targets->unbindBuffers();
    // The usual blit draws with whatever blend function is set; the grabbed
    // texture holds premultiplied colour, so it is blended as such.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    targets->drawClientMesh(_vertices, _texCoordinates, _indices, n);
}

void Grid3D::reuse()
{
    if (_reuseGrid > 0) {
        if (_vertices) {
            const size_t points = size_t(_gridSize.width + 1) * size_t(_gridSize.height + 1);
            // The current shape becomes the original one, so that what reads the originals next
            // starts from the deformed mesh.
            std::memcpy(_originalVertices, _vertices, points * 3 * sizeof(GLfloat));
        }
        // Each call uses up one pending reuse, even when there are no vertices to copy.
        --_reuseGrid;
    }
}

// ---- TiledGrid3D ----

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    return createWith<TiledGrid3D>([&](TiledGrid3D* g) { return g->initWithSize(gridSize); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createWith<TiledGrid3D>([&](TiledGrid3D* g) { return g->initWithSize(gridSize, texture, flipped); });
}

TiledGrid3D::~TiledGrid3D()
{
    freeArrays();
}

void TiledGrid3D::freeArrays()
{
    std::free(_texCoordinates);
    std::free(_vertices);
    std::free(_originalVertices);
    std::free(_indices);
    _texCoordinates = nullptr;
    _vertices = nullptr;
    _originalVertices = nullptr;
    _indices = nullptr;
}

void TiledGrid3D::calculateVertexPoints()
{
    freeArrays();
    if (!_texture)
        return;
    const float width = float(_texture->getPixelsWide());
    const float height = float(_texture->getPixelsHigh());
    const float imageH = _imageSize.height;
    const int cols = int(_gridSize.width);
    const int rows = int(_gridSize.height);
    const size_t tiles = size_t(cols) * size_t(rows);

    // A tile takes 4 corners of 3 floats, 8 texture floats and 6 indices, with nothing shared
    // between tiles.
    _vertices = allocArray<GLfloat>(tiles * 12);
    _originalVertices = allocArray<GLfloat>(tiles * 12);
    _texCoordinates = allocArray<GLfloat>(tiles * 8);
    _indices = allocArray<GLushort>(tiles * 6);
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        log("TiledGrid3D: out of memory for a %d x %d grid", cols, rows);
        freeArrays();
        return;
    }

    GLfloat* vertArray = _vertices;
    GLfloat* texArray = _texCoordinates;
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows; ++y) {
            const float x1 = float(x) * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = float(y) * _step.y;
            const float y2 = y1 + _step.y;
            // The corner order is bottom left, bottom right, top left, top right. readQuad,
            // setTile, the texture coordinates and the indices all rely on it.
            const GLfloat corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(vertArray, corners, sizeof(corners));
            vertArray += 12;

            const float newY1 = _isTextureFlipped ? imageH - y1 : y1;
            const float newY2 = _isTextureFlipped ? imageH - y2 : y2;
            const GLfloat tex[8] = {x1 / width, newY1 / height, x2 / width, newY1 / height,
                                    x1 / width, newY2 / height, x2 / width, newY2 / height};
            std::memcpy(texArray, tex, sizeof(tex));
            texArray += 8;
        }
    }
    for (size_t i = 0; i < tiles; ++i) {
        // Tile 3 starts at vertex 12 and is drawn as 12, 13, 14 and 13, 14, 15. The cast keeps 16
        // bits, so the tiles times four must not exceed 65536.
        const GLushort base = GLushort(i * 4);
        const GLushort idx[6] = {base, GLushort(base + 1), GLushort(base + 2),
                                 GLushort(base + 1), GLushort(base + 2), GLushort(base + 3)};
        std::memcpy(&_indices[i * 6], idx, sizeof(idx));
    }
    std::memcpy(_originalVertices, _vertices, tiles * 12 * sizeof(GLfloat));
}

int TiledGrid3D::tileIndex(const Vec2& pos) const
{
    const int x = int(pos.x);
    const int y = int(pos.y);
    // The upper limits are exclusive here, unlike those for Grid3D points, because a position
    // names a tile and not a corner.
    if (!_vertices || float(x) != pos.x || float(y) != pos.y || x < 0 || y < 0 || x >= int(_gridSize.width) ||
        y >= int(_gridSize.height))
        return -1;
    // Matches the fill order of calculateVertexPoints, with y running fastest. In a 2 x 3 grid,
    // tile (1,2) is number 1 * 3 + 2 = 5 and its floats start at 60.
    return x * int(_gridSize.height) + y;
}

namespace {

Quad3 readQuad(const GLfloat* v)
{
    Quad3 q;
    q.bl = Vec3(v[0], v[1], v[2]);
    q.br = Vec3(v[3], v[4], v[5]);
    q.tl = Vec3(v[6], v[7], v[8]);
    q.tr = Vec3(v[9], v[10], v[11]);
    return q;
}

} // namespace

Quad3 TiledGrid3D::getTile(const Vec2& pos) const
{
    const int i = tileIndex(pos);
    // Returns a copy, so changes to it reach the mesh only through setTile. A position off the
    // grid gives a default Quad3.
    return i < 0 ? Quad3() : readQuad(&_vertices[i * 12]);
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const
{
    const int i = tileIndex(pos);
    return i < 0 ? Quad3() : readQuad(&_originalVertices[i * 12]);
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords)
{
    const int i = tileIndex(pos);
    if (i < 0)
        return;
    // Neighbouring tiles keep their own copies of the corners, so moving this one can open a gap
    // or an overlap.
    GLfloat* v = &_vertices[i * 12];
    const Vec3 corners[4] = {coords.bl, coords.br, coords.tl, coords.tr};
    for (int k = 0; k < 4; ++k) {
        v[k * 3] = corners[k].x;
        v[k * 3 + 1] = corners[k].y;
        v[k * 3 + 2] = corners[k].z;
    }
}

void TiledGrid3D::blit()
{
    if (!_vertices || !_shaderProgram)
        return;
    const int n = int(_gridSize.width) * int(_gridSize.height);
    RenderTargets* targets = RenderTargets::getInstance();
    targets->unbindBuffers();
    // The grabbed colour is premultiplied, so the source is added unscaled.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    targets->drawClientMesh(_vertices, _texCoordinates, _indices, n * 6);
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, n * 6);
}

void TiledGrid3D::reuse()
{
    if (_reuseGrid > 0) {
        if (_vertices) {
            const size_t tiles = size_t(_gridSize.width) * size_t(_gridSize.height);
            // Twelve floats per tile, the same size calculateVertexPoints allocated; the two must
            // change together.
            std::memcpy(_originalVertices, _vertices, tiles * 12 * sizeof(GLfloat));
        }
        --_reuseGrid;
    }
}

} // namespace cc
