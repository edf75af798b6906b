/*
 * Keeps one body per collision contour and refills each body's vertex list from the contour's own
 * vertices whenever a transform is passed in. Contours enter through addContourData, which gives a
 * body a list of zero vertices; updateTransform overwrites those lists, and only while the
 * detector is active, so an inactive one keeps its last results.
 */
#include "studio/ColliderDetector.h"

#include "math/AffineTransform.h"
#include "studio/ArmatureDatas.h"

namespace ccs {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData)
{
    // Paired with the release in the destructor; a null contour is accepted and skipped in both
    // places.
    if (_contourData)
        _contourData->retain();
}

ColliderBody::~ColliderBody()
{
    if (_contourData)
        _contourData->release();
}

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    return cc::createWith<ColliderDetector>([bone](ColliderDetector* d) { return d->init(bone); });
}

ColliderDetector::~ColliderDetector()
{
    _colliderBodyList.clear();
}

bool ColliderDetector::init()
{
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData)
{
    auto* body = new (std::nothrow) ColliderBody(contourData);
    if (!body)
        return;
    _colliderBodyList.pushBack(body);
    // Gives up the reference from new. The list's own reference keeps the body alive for the
    // vertex assignment that follows.
    body->release();
    if (contourData)
        body->getCalculatedVertexList().assign(contourData->vertices.size(), cc::Vec2::ZERO);
}

void ColliderDetector::addContourDataList(const cc::Vector<ContourData*>& contourDataList)
{
    for (ContourData* contour : contourDataList)
        addContourData(contour);
}

void ColliderDetector::updateTransform(const cc::Mat4& t)
{
    if (!_active)
        return;
    for (ColliderBody* body : _colliderBodyList) {
        ContourData* contour = body->getContourData();
        if (!contour)
            continue;
        // The contour may have gained or lost vertices since the body was
        // made: the calculated list follows its length.
        const auto& vertices = contour->vertices;
        std::vector<cc::Vec2>& calculated = body->getCalculatedVertexList();
        // Results are computed from the contour's vertices, not from the previous results, so
        // repeated calls do not accumulate transforms.
        calculated.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            calculated[i] = cc::PointApplyTransform(vertices[i], t);
    }
}

} // namespace ccs
