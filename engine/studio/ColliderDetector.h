#pragma once
// Collision contours of a sprite display. A detector holds one body per
// contour of the display's texture data; while its display is the bone's
// current one it carries every contour vertex through the display's
// transform whenever the bone or the armature moves. No physics engine
// takes part: the result is the transformed vertex list of each body.

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

#include <vector>

namespace ccs {

class Bone;
class ContourData;

class ColliderBody : public cc::Ref {
public:
    // Retains the contour.
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    // The contour's vertices after the last transform, one per vertex.
    virtual std::vector<cc::Vec2>& getCalculatedVertexList() { return _calculatedVertexList; }
    ContourData* getContourData() const { return _contourData; }

protected:
    std::vector<cc::Vec2> _calculatedVertexList;
    ContourData* _contourData = nullptr;
};

class ColliderDetector : public cc::Ref {
public:
    // Inactive, no bodies. Autoreleased.
    static ColliderDetector* create(Bone* bone);

    ColliderDetector() = default;
    ~ColliderDetector() override;

    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    // A body with one zero vertex per contour vertex.
    void addContourData(ContourData* contourData);
    void addContourDataList(const cc::Vector<ContourData*>& contourDataList);

    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const cc::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    // While active: every contour vertex through t (the display's transform
    // with its translation at the display's anchor, in the armature's
    // parent space).
    void updateTransform(const cc::Mat4& t);

protected:
    cc::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace ccs
