#pragma once
// The grids of the grid effects. A grid renders a subtree into a texture of
// the window's size (grabbed through a Grabber), then draws that texture as
// a mesh whose vertices an effect moves: Grid3D as one continuous mesh with
// a vertex per grid point, TiledGrid3D as independent quads (tiles).
//
// Grid point (x, y), x in 0 .. columns and y in 0 .. rows, is element
// x * (rows + 1) + y of a Grid3D's arrays; tile (x, y) is element
// x * rows + y of a TiledGrid3D's. Grid sizes are whole, positive numbers
// of cells whose vertices 16-bit indices can address.

#include "2d/SceneContext.h"
#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <GLES2/gl2.h>

namespace cc {

class Grabber;
class GLProgram;
class Node;
class Texture2D;

// The four corners of a tile, in the order the tile's vertices are stored.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

class GridBase : public Ref {
public:
    // Null when the size is refused or allocation fails.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~GridBase() override;

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    // A grid over a new texture of the window's size in pixels (raised to
    // powers of two).
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    // Deactivating puts the director's projection back.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    // Refused (with a log line) like an initial size that is not valid;
    // otherwise the step and the vertices are recomputed for it.
    void setGridSize(const Size& gridSize);
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture; }
    // The part of the texture that holds the image, in pixels: the window
    // for a grid that made its own (power-of-two) texture, else the
    // texture's content size.
    const Size& getImageSizeInPixels() const { return _imageSize; }

    // Render-time steps that NodeGrid runs around its content.
    void beforeDraw();
    void afterDraw(Node* target);
    void set2DProjection();

    // Whether a grid of this size can be built: whole numbers of at least
    // one cell, with every vertex index within 16 bits. `perCellVertices`
    // is 0 for a continuous mesh ((c + 1) x (r + 1) vertices) and 4 for
    // tiles (4 per cell).
    static bool isValidGridSize(const Size& gridSize, int perCellVertices);

protected:
    GridBase() = default;
    virtual int verticesPerCell() const { return 0; }
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Size& imageSize);
    void updateStep();

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Size _imageSize;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    SceneContext::Projection _directorProjection = SceneContext::Projection::_2D;
};

class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    Grid3D() = default;
    ~Grid3D() override;

    // The original and current position of grid point pos (whole numbers in
    // 0 .. columns, 0 .. rows); positions outside the grid read (0, 0, 0)
    // and are not written.
    Vec3 getOriginalVertex(const Vec2& pos) const;
    Vec3 getVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }

    const GLushort* getIndices() const { return _indices; }
    const GLfloat* getTexCoordinates() const { return _texCoordinates; }

protected:
    void freeArrays();
    // Index into the point arrays, or -1 outside the grid.
    int pointIndex(const Vec2& pos) const;

    GLfloat* _texCoordinates = nullptr;
    GLfloat* _vertices = nullptr;
    GLfloat* _originalVertices = nullptr;
    GLushort* _indices = nullptr;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    TiledGrid3D() = default;
    ~TiledGrid3D() override;

    // The four corners of tile pos: bottom-left, bottom-right, top-left,
    // top-right. Outside the grid: zeros, and no write.
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const GLushort* getIndices() const { return _indices; }
    const GLfloat* getTexCoordinates() const { return _texCoordinates; }

protected:
    int verticesPerCell() const override { return 4; }
    void freeArrays();
    int tileIndex(const Vec2& pos) const;

    GLfloat* _texCoordinates = nullptr;
    GLfloat* _vertices = nullptr;
    GLfloat* _originalVertices = nullptr;
    GLushort* _indices = nullptr;
};

} // namespace cc
