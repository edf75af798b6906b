/*
 * Rebuilds a sprite's matrix so that its quad faces the visiting camera, then queues the quad as a
 * 3-D command. Each draw compares the camera's world matrix and the node transform with the copies
 * saved by the last rebuild; a change in either, or a pending mode change, recomputes the matrix
 * and its view depth, and otherwise both are reused. The four create functions share one exit that
 * frees a billboard whose init failed.
 */
#include "3d/BillBoard.h"

#include "2d/Camera.h"
#include "math/Quaternion.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <cmath>
#include <cstring>

namespace cc {

namespace {

bool sameBytes(const Mat4& a, const Mat4& b)
{
    // Bitwise equality, with no tolerance: the smallest camera movement counts as a change, and 0
    // against -0 merely costs one extra rebuild.
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

Vec3 normalizedCross(const Vec3& a, const Vec3& b)
{
    Vec3 out;
    Vec3::cross(a, b, &out);
    out.normalize();
    return out;
}

} // namespace

BillBoard::BillBoard()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

BillBoard::~BillBoard() = default;

BillBoard* BillBoard::finishCreate(BillBoard* billboard, bool initialised, Mode mode)
{
    if (!initialised) {
        delete billboard;
        return nullptr;
    }
    // Stored directly: a new billboard's mode is not dirty.
    billboard->_mode = mode;
    billboard->autorelease();
    return billboard;
}

BillBoard* BillBoard::create(Mode mode)
{
    auto* b = new BillBoard();
    return finishCreate(b, b->init(), mode);
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode)
{
    auto* b = new BillBoard();
    return finishCreate(b, b->initWithFile(filename), mode);
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode)
{
    auto* b = new BillBoard();
    return finishCreate(b, b->initWithFile(filename, rect), mode);
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode)
{
    auto* b = new BillBoard();
    return finishCreate(b, b->initWithTexture(texture), mode);
}

void BillBoard::setMode(Mode mode)
{
    _mode = mode;
    _modeDirty = true;
}

void BillBoard::rebuild(const Mat4& camWorld, const Mat4& transform)
{
    const Vec2& anchor = getAnchorPointInPoints();
    // Moving to the anchor puts the pivot in elements 12 to 14. The quad turns about that point,
    // and the opposite translation at the end is applied along the new axes.
    Mat4 local = transform;
    local.translate(anchor.x, anchor.y, 0.0f);

    Vec3 dir;
    switch (_mode) {
    case Mode::VIEW_POINT_ORIENTED:
        dir.set(local.m[12] - camWorld.m[12], local.m[13] - camWorld.m[13], local.m[14] - camWorld.m[14]);
        break;
    case Mode::VIEW_PLANE_ORIENTED:
        camWorld.transformVector(Vec3(0.0f, 0.0f, -1.0f), &dir);
        break;
    }
    _modeDirty = false;

    if (dir.length() < 2e-37f)
        dir.set(camWorld.m[8], camWorld.m[9], camWorld.m[10]);
    dir.normalize();

    // The node's own roll about the viewing direction.
    Quaternion q;
    getNodeToWorldTransform().getRotation(&q);
    // Roll is the quaternion's z angle: a quarter turn, z = w = 0.7071, gives atan2(1, 0), or 90
    // degrees, and an up vector of (-1, 0, 0) in camera space.
    const double roll = std::atan2(2.0 * (double(q.w) * q.z + double(q.x) * q.y),
                                   1.0 - 2.0 * (double(q.y) * q.y + double(q.z) * q.z));
    Vec3 up;
    camWorld.transformVector(Vec3(float(-std::sin(roll)), float(std::cos(roll)), 0.0f), &up);

    Vec3 cross;
    Vec3::cross(dir, up, &cross);
    Vec3 xAxis;
    if (cross.length() < 1e-6f) {
        // Looking straight along the up direction (a billboard right above
        // or below the camera): the camera's x axis stands in, so the quad
        // keeps its size instead of collapsing.
        xAxis.set(camWorld.m[0], camWorld.m[1], camWorld.m[2]);
        xAxis.normalize();
    } else {
        xAxis = normalizedCross(dir, up);
    }
    // Recomputed because up need not be perpendicular to dir; with dir (0, 0, -1) and xAxis (1, 0,
    // 0) it comes out as (0, 1, 0).
    const Vec3 yAxis = normalizedCross(xAxis, dir);

    // Column lengths recover the node's scale, which the unit axes lack.
    const float sx = Vec3(local.m[0], local.m[1], local.m[2]).length();
    const float sy = Vec3(local.m[4], local.m[5], local.m[6]).length();
    const float sz = Vec3(local.m[8], local.m[9], local.m[10]).length();

    Mat4& b = _billboardTransform;
    b.m[0] = xAxis.x * sx;
    b.m[1] = xAxis.y * sx;
    b.m[2] = xAxis.z * sx;
    b.m[4] = yAxis.x * sy;
    b.m[5] = yAxis.y * sy;
    b.m[6] = yAxis.z * sy;
    b.m[8] = -dir.x * sz;
    b.m[9] = -dir.y * sz;
    b.m[10] = -dir.z * sz;
    b.m[12] = local.m[12];
    b.m[13] = local.m[13];
    b.m[14] = local.m[14];
    b.translate(-anchor.x, -anchor.y, 0.0f);

    const Mat4 view = camWorld.getInversed();
    // The view matrix's third row gives z in camera space, negative ahead of the camera; the sign
    // is flipped so that depth grows with distance in front.
    _zDepthInView =
        -(view.m[2] * b.m[12] + view.m[6] * b.m[13] + view.m[10] * b.m[14] + view.m[14]);

    _mvTransform = transform;
    _camWorldMat = camWorld;
}

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return;
    const Mat4 camWorld = camera->getNodeToWorldTransform();
    if (!sameBytes(camWorld, _camWorldMat) || !sameBytes(transform, _mvTransform) || _modeDirty)
        rebuild(camWorld, transform);

    _quadCommand.init(_zDepthInView, _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      _billboardTransform);
    _quadCommand.set3D(true);
    renderer->addCommand(&_quadCommand);
}

} // namespace cc
