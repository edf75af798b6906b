#include "3d/Bundle3D.h"

namespace cc {

AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<unsigned short>& index)
{
    AABB aabb;
    const size_t floatsPerVertex = stride > 0 ? size_t(stride) / 4 : 0;
    if (floatsPerVertex < 3)
        return aabb;
    for (unsigned short i : index) {
        const size_t at = size_t(i) * floatsPerVertex;
        if (at + 3 > vertices.size())
            continue;
        const Vec3 point(vertices[at], vertices[at + 1], vertices[at + 2]);
        aabb.updateMinMax(&point, 1);
    }
    return aabb;
}

} // namespace cc
