#pragma once
// A sprite in a 3-D scene that turns its face to the camera drawing it. It
// keeps the node's position, scale and roll about the viewing direction;
// its own rotation about x and y has no effect. Its quad is always drawn
// with the 3-D (transparent) commands, ordered by depth in front of the
// camera.

#include "2d/Sprite.h"
#include "renderer/QuadCommand.h"

namespace cc {

class BillBoard : public Sprite {
public:
    enum class Mode {
        VIEW_POINT_ORIENTED = 0, // faces the camera's position
        VIEW_PLANE_ORIENTED = 1, // faces along the camera's viewing direction
    };

    static BillBoard* create(Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::VIEW_POINT_ORIENTED);

    // Forces a rebuild of the billboard matrix at the next draw.
    void setMode(Mode mode);
    Mode getMode() const { return _mode; }

    // Draws only during a camera's visit: the camera's matrix is needed.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const Mat4& getBillboardTransform() const { return _billboardTransform; }
    float getZDepthInView() const { return _zDepthInView; }

protected:
    BillBoard();
    ~BillBoard() override;

    Mat4 _camWorldMat;
    Mat4 _mvTransform;
    Mat4 _billboardTransform;
    float _zDepthInView = 0.0f;
    Mode _mode = Mode::VIEW_POINT_ORIENTED;
    bool _modeDirty = false;
    // Every draw goes through this command (a sprite makes its own only
    // when it needs one).
    QuadCommand _quadCommand;

private:
    static BillBoard* finishCreate(BillBoard* billboard, bool initialised, Mode mode);
    void rebuild(const Mat4& camWorld, const Mat4& transform);
};

} // namespace cc
