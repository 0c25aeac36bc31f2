/*
 * Answers overlap, containment and hit questions for boxes, spheres, planes, rays, segments and
 * triangles. Boxes are held as centre and half-size, so most box tests compare a centre distance
 * with a sum of extents, and the sphere tests reduce to a point-to-box distance. Planes satisfy
 * Dot(normal, p) + distance = 0 with the front on the positive side; a volume is rejected once it
 * lies wholly behind one plane. The block tests do the same for four planes at a time and need
 * PrepareOptimizedPlanes to be run first, with its return value passed on as the count.
 */
#include "core/math/Intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Four-lane float vectors of the compiler: one plane block row, or a point with a zero lane.
typedef float float4 __attribute__((vector_size(16)));

float4 Load(const Vector4f& v) { return float4{v.x, v.y, v.z, v.w}; }
float4 Splat(float f) { return float4{f, f, f, f}; }
// The comparison and the choice work lane by lane, so each lane gets its own sign change.
float4 Abs(float4 v) { return v < 0.0f ? -v : v; }
// A lane of exactly 0 is not negative, so volumes that just touch a plane are kept.
bool AnyNegative(float4 v) { return v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f || v[3] < 0.0f; }

constexpr float kInf = std::numeric_limits<float>::infinity();

// The box's projected extent onto the plane normal plus the centre's signed distance.
float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    // The absolute values pick the corner farthest along the normal, so a negative result means
    // that the whole box is behind. With normal (0, 1, 0), distance 0, centre y -1 and extent y 2
    // the result is -1 + 2 = 1, and the box still reaches the front.
    return Dot(n, box.center) + p.distance +
           (std::fabs(n.x) * box.extent.x + std::fabs(n.y) * box.extent.y + std::fabs(n.z) * box.extent.z);
}

Vector3f Column(const Matrix4x4f& m, int j) { return {m.Get(0, j), m.Get(1, j), m.Get(2, j)}; }

// Zero for parallel vectors; the sign tells on which side of a the vector b lies.
float Cross2D(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }
} // namespace

const AABB kZeroAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    const float4 p{point.x, point.y, point.z, 0.0f};
    const float4 c{box.center.x, box.center.y, box.center.z, 0.0f};
    const float4 e{box.extent.x, box.extent.y, box.extent.z, 0.0f};
    // Per axis, how far the point is beyond the face; negative values mean it is between the two
    // faces and are raised to 0 next. For a centre at 0, extents of 1 and the point (3, 0, 5) this
    // leaves (2, 0, 4), so the result is 4 + 16 = 20. The fourth lane stays 0 and adds nothing.
    float4 d = Abs(p - c) - e;
    d = d > 0.0f ? d : Splat(0.0f);
    d *= d;
    return d[0] + d[1] + d[2] + d[3];
}

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    for (int k = 0; k < 8; ++k)
        out[k] = box.center + Vector3f((k & 1) ? box.extent.x : -box.extent.x, (k & 2) ? box.extent.y : -box.extent.y,
                                       (k & 4) ? box.extent.z : -box.extent.z);
}

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    const Vector3f center = matrix.MultiplyPoint3(box.center);
    Vector3f extent;
    // Each output extent sums the absolute contributions of the three box axes, which gives the
    // tightest axis-aligned box around the transformed one without visiting corners. Extents of 1
    // turned by 45 degrees about z give about 1.414 on x and y.
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(matrix.Get(i, 0) * box.extent.x) + std::fabs(matrix.Get(i, 1) * box.extent.y) +
                    std::fabs(matrix.Get(i, 2) * box.extent.z);
    out = AABB(center, extent);
}

void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB bounds;
    // MultiplyPoint3 ignores the bottom matrix row, so the matrix is taken as affine.
    for (const Vector3f& c : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(c));
    out = AABB(bounds.GetCenter(), bounds.GetExtent());
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    MinMaxAABB bounds;
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f corner((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                              (k & 4) ? box.max.z : box.min.z);
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    }
    // Written last, so out may be the same object as box.
    out = bounds;
}

bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    for (int i = 0; i < 3; ++i)
    {
        if (inner.center[i] - inner.extent[i] < outer.center[i] - outer.extent[i] ||
            inner.center[i] + inner.extent[i] > outer.center[i] + outer.extent[i])
            return false;
    }
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Two boxes with extents of 1 whose centres are 2 apart fail here, as 2 < 2 is false, but pass
    // the inclusive version. The negated comparison makes a NaN count as no overlap.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) < a.extent[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) <= a.extent[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Shared faces count as an overlap, so IntersectionOfMinMaxAABB can return a box of zero
    // thickness.
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i])
            return false;
    return true;
}

bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out.min[i] = std::max(a.min[i], b.min[i]);
        out.max[i] = std::min(a.max[i], b.max[i]);
    }
    return true;
}

bool IntersectSphereAABB(const AABB& box, const Sphere& sphere)
{
    // Strict, so a sphere that only touches the box misses, and a sphere of radius 0 misses even
    // when its centre is inside.
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectSphereTransformedAABB(const AABB& box, const Matrix4x4f& matrix, int transformType,
                                    const Sphere& sphere)
{
    if ((transformType & 2) == 0)
    {
        // Unit or uniform scale: move the sphere into the box's space.
        const float s = transformType == 0 ? 1.0f : 1.0f / Magnitude(Column(matrix, 0));
        const Vector3f delta = sphere.center - matrix.GetPosition();
        Vector3f local;
        // Each column has length 1 / s. One factor s makes it a unit axis, the other scales the
        // world distance down to box units. With a scale of 2, s is 0.5: a world offset of 4 along
        // x gives 0.25 * (4 * 2) = 2. The columns must be perpendicular for this projection to be
        // the inverse transform.
        for (int j = 0; j < 3; ++j)
            local[j] = s * s * Dot(delta, Column(matrix, j));
        const float r = s * sphere.radius;
        return SqrDistancePointAABB(local, box) < r * r;
    }

    // Non-uniform scale: measure the distance from the box centre along the box's face normals.
    const Vector3f delta = sphere.center - matrix.MultiplyPoint3(box.center);
    const float r2 = sphere.radius * sphere.radius;
    // A box centre inside the sphere settles the answer before any axis work.
    if (SqrMagnitude(delta) < r2)
        return true;

    Vector3f axes[3];
    float length[3];
    for (int j = 0; j < 3; ++j)
    {
        axes[j] = Column(matrix, j);
        length[j] = Magnitude(axes[j]);
        // A collapsed axis stays a zero vector; its projections are then 0 and it adds no
        // distance.
        if (length[j] != 0.0f)
            axes[j] = axes[j] / length[j];
    }
    // The largest absolute cosine between two axes, 0 when all are perpendicular.
    const float h = std::max({std::fabs(Dot(axes[0], axes[1])), std::fabs(Dot(axes[1], axes[2])),
                              std::fabs(Dot(axes[2], axes[0]))});
    const bool orthogonal = h <= 1e-4f;
    if (!orthogonal)
    {
        // A skewed box: its face normals are the rows of the inverse axis matrix.
        Matrix4x4f basis;
        basis.SetBasis(axes[0], axes[1], axes[2]);
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(basis, inverse);
        for (int j = 0; j < 3; ++j)
        {
            const Vector3f row(inverse.Get(j, 0), inverse.Get(j, 1), inverse.Get(j, 2));
            const float len = Magnitude(row);
            // Rows are normalised again because skewing changes their length. For a singular basis
            // InvertMatrix4x4Affine writes zeros, so all three normals become zero, the distances
            // are 0 and any positive radius hits.
            axes[j] = len > 1e-5f ? row / len : Vector3f(0, 0, 0);
        }
    }
    Vector3f distance;
    for (int j = 0; j < 3; ++j)
    {
        // Half the thickness between the two opposite faces. In a skewed box the edge leans away
        // from the face normal, so only its part along the normal counts.
        const float l = orthogonal ? box.extent[j] * length[j] : box.extent[j] * Dot(Column(matrix, j), axes[j]);
        distance[j] = std::max(std::fabs(Dot(delta, axes[j])) - std::fabs(l), 0.0f);
    }
    if (orthogonal)
        return SqrMagnitude(distance) < r2;
    // Distances along normals that are not perpendicular can't be added as squares. The largest
    // one is a lower bound of the true distance, so a sphere close to an edge or corner may be
    // accepted without touching the box.
    return std::max({distance.x, distance.y, distance.z}) < sphere.radius;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    // Planes are tested one by one, so true can also be returned for a box outside the enclosed
    // volume near an edge, where no single plane has it wholly behind.
    for (int i = 0; i < count; ++i)
        if (BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]) { return IntersectAABBPlaneBounds(box, planes, 6); }

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    int i = 0;
    // The loop ends after the highest set bit. The test for 0 is needed when bit 31 is set: the
    // shift then yields 0, which would remain <= mask forever. i advances for clear bits too, so
    // mask 5 tests planes[0] and planes[2].
    for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1, ++i)
        if ((mask & bit) != 0 && BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, PlaneBlock* outBlocks)
{
    if (count < 1)
        return 0;
    // Rounds up to a multiple of four: 5 planes give 8, hence two blocks, and outBlocks must have
    // room for both.
    const int padded = (count + 3) & ~3;
    for (int b = 0; b < padded / 4; ++b)
    {
        PlaneBlock& block = outBlocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            // With 5 planes, lanes 5 to 7 repeat plane 4. Testing a plane again can't change the
            // answer, so the block tests need no special case for the tail.
            const Plane& p = planes[std::min(b * 4 + lane, count - 1)];
            block.rows[0][lane] = p.normal.x;
            block.rows[1][lane] = p.normal.y;
            block.rows[2][lane] = p.normal.z;
            block.rows[3][lane] = p.distance;
        }
    }
    return padded;
}

bool IntersectAABBOptimizedPlanes(const AABB& box, const PlaneBlock* blocks, int paddedCount)
{
    const float4 cx = Splat(box.center.x), cy = Splat(box.center.y), cz = Splat(box.center.z);
    const float4 ex = Splat(box.extent.x), ey = Splat(box.extent.y), ez = Splat(box.extent.z);
    for (int b = 0; b < paddedCount / 4; ++b)
    {
        const float4 nx = Load(blocks[b].rows[0]), ny = Load(blocks[b].rows[1]), nz = Load(blocks[b].rows[2]);
        // Four signed centre distances at once; with the radius below this is BoxPlaneDistance in
        // lanes.
        const float4 dist = nx * cx + ny * cy + nz * cz + Load(blocks[b].rows[3]);
        const float4 radius = Abs(nx) * ex + Abs(ny) * ey + Abs(nz) * ez;
        if (AnyNegative(dist + radius))
            return false;
    }
    return true;
}

bool IntersectSphereOptimizedPlanes(const Vector4f& sphere, const PlaneBlock* blocks, int paddedCount)
{
    const float4 cx = Splat(sphere.x), cy = Splat(sphere.y), cz = Splat(sphere.z), r = Splat(sphere.w);
    for (int b = 0; b < paddedCount / 4; ++b)
    {
        const float4 dist = Load(blocks[b].rows[0]) * cx + Load(blocks[b].rows[1]) * cy +
                            Load(blocks[b].rows[2]) * cz + Load(blocks[b].rows[3]);
        // The radius is compared with the distance directly, so the plane normals must have unit
        // length. The box tests don't need this, since both of their terms scale with the normal.
        if (AnyNegative(dist + r))
            return false;
    }
    return true;
}

float DistanceToNearestPlaneBehind(const Vector3f& point, const Plane* planes, int count)
{
    float best = -kInf;
    for (int i = 0; i < count; ++i)
    {
        const float e = planes[i].GetDistanceToPoint(point);
        // Keeps the negative distance closest to 0: from 3, -5 and -2 it keeps -2 and returns 2. A
        // point exactly on a plane does not count as behind it.
        if (best < e && e < 0.0f)
            best = e;
    }
    return best == -kInf ? 0.0f : -best;
}

bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(ray.direction, plane.normal);
    // A positive value means the ray runs along the normal, from back to front. The second test
    // rejects nearly parallel rays before the division.
    if (denom > 0.0f || std::fabs(denom) <= 1e-6f)
        return false;
    // t is measured in lengths of ray.direction. From y = 5 straight down onto the plane y = 0 it
    // is -5 / -1 = 5. It is written even if the plane turns out to be behind the origin.
    outT = (-Dot(plane.normal, ray.origin) - plane.distance) / denom;
    return outT > 0.0f;
}

float IntersectRayPlanesNearest(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    outIndex = -1;
    float best = kInf;
    for (int i = 0; i < count; ++i)
    {
        float t;
        // t is read only after a hit, and the strict comparison keeps the earlier plane on a tie.
        if (IntersectRayPlaneFrontFacing(ray, planes[i], t) && t < best)
        {
            best = t;
            outIndex = i;
        }
    }
    return outIndex < 0 ? -1.0f : best;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(ray.direction, plane.normal);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    outT = (-Dot(plane.normal, ray.origin) - plane.distance) / denom;
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f dir = p1 - p0;
    const float denom = Dot(dir, plane.normal);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.distance) / denom;
    // dir spans the whole segment, so 0 and 1 are its end points and both count as hits. A segment
    // lying in the plane was already rejected as parallel.
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + dir * t;
    return true;
}

bool IntersectSegmentLine2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& q0, const Vector2f& q1,
                            Vector2f& outPoint)
{
    const Vector2f dp = p1 - p0;
    const Vector2f dq = q1 - q0;
    const float denom = Cross2D(dp, dq);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    // For (0, 0)-(2, 0) against the line through (1, -1) and (1, 1), this is 2 / 4 = 0.5, giving
    // the point (1, 0). The small tolerance below lets the point lie slightly beyond an end.
    const float t = Cross2D(q0 - p0, dq) / denom;
    if (t < -1e-5f || t > 1.0f + 1e-5f)
        return false;
    outPoint = p0 + dp * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2, float& outT)
{
    const Vector3f e1 = c1 - c0;
    const Vector3f e2 = c2 - c0;
    // Möller-Trumbore: solves for t and the weights u of c1 and v of c2 without computing the
    // triangle's plane. The determinant is near 0 when the ray is parallel to the triangle; its
    // sign depends on the winding, and dividing by it cancels that sign.
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-6f)
        return false;
    const Vector3f s = ray.origin - c0;
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    // Together with the check on u, this keeps the point within all three edges; points on an edge
    // count as hits.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) / det;
    // Unlike the ray-plane tests, a ray starting on the surface hits, with t = 0.
    if (t < 0.0f)
        return false;
    outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    float t;
    return IntersectRayTriangle(ray, c0, c1, c2, t);
}
