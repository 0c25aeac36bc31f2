/*
 * Builds frustum corners from a matrix and computes slices, clipped solids, projected bounds,
 * caster points and bounding spheres. The corner order of kClipCorners ties the functions
 * together: the face table, the slices and the bounding sphere index by it. Clipping runs through
 * ClipPolygon, which measures a polygon before writing so that fixed buffers are not overrun. When
 * it reports an overflow, the bounds and caster functions return with their output unchanged.
 */
#include "core/math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/logging/Log.h"
#include "core/math/Intersection.h"

namespace
{
const Vector3f kClipCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Each corner appears in three faces, so a frustum wholly inside the caster box yields 24 face
// points, not 8.
const uint8_t kFrustumFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

const char kScratchOverflow[] = "Polygon clipping input exceeds the clipping storage; nothing was clipped";

// Fixed scratch sizes: far above the six quads (or quad and four triangles) callers pass.
constexpr int kProjectedMaxFaces = 64;
constexpr int kProjectedMaxPoints = 128;
constexpr int kCasterMaxPolygons = 128;
constexpr int kCasterMaxPoints = 256;
// Polygon sizes are stored as bytes, which caps one polygon and the cut points of one plane.
constexpr int kMaxByteCount = 255;

// Clips into storage with room for outCapacity points and cutCapacity cut points in total
// (cutCount already used). Counts the writes first, so an overflow writes nothing.
bool ClipPolygon(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                 int outCapacity, int& cutCount, Vector3f* cutPoints, int cutCapacity, bool& overflow)
{
    // Set before any return, because a false result alone does not tell a polygon that was clipped
    // away from an overflow; callers with fixed buffers read the flag.
    outCount = 0;
    overflow = false;
    if (count <= 2)
        return false;

    int writes = 0, cuts = 0;
    for (int j = 0; j < count; ++j)
    {
        const bool out0 = plane.GetDistanceToPoint(points[j]) < 0.0f;
        const bool out1 = plane.GetDistanceToPoint(points[(j + 1) % count]) < 0.0f;
        // Each edge writes its end point if that is inside, plus a crossing if the edge changes
        // side: in-in 1, in-out 1, out-in 2, out-out 0. A square from x = 0 to 2 cut at x >= 1
        // writes 4 points, 2 of them cuts. A point exactly on the plane is inside.
        writes += out0 == out1 ? (out0 ? 0 : 1) : (out0 ? 2 : 1);
        cuts += out0 != out1 ? 1 : 0;
    }
    if (writes > outCapacity || cutCount + cuts > cutCapacity)
    {
        overflow = true;
        ErrorString(kScratchOverflow);
        return false;
    }

    for (int j = 0; j < count; ++j)
    {
        const Vector3f& p0 = points[j];
        const Vector3f& p1 = points[(j + 1) % count];
        const bool out0 = plane.GetDistanceToPoint(p0) < 0.0f;
        const bool out1 = plane.GetDistanceToPoint(p1) < 0.0f;
        if (!out0 && !out1)
            outPoints[outCount++] = p1;
        else if (out0 != out1)
        {
            Vector3f crossing;
            // The count above assumed that each crossing is found, so the real totals can only be
            // equal or lower.
            if (IntersectSegmentPlane(p0, p1, plane, crossing))
            {
                outPoints[outCount++] = crossing;
                cutPoints[cutCount++] = crossing;
            }
            if (!out1)
                outPoints[outCount++] = p1;
        }
    }
    return outCount != 0;
}

// Determinant of four rows in double precision, returned as a float.
float Determinant4x4(const double m[4][4])
{
    // The 3x3 minor of rows 1 to 3 for the given columns; the sum below expands along row 0 with
    // alternating signs.
    auto det3 = [&](int c0, int c1, int c2) {
        return m[1][c0] * (m[2][c1] * m[3][c2] - m[2][c2] * m[3][c1]) -
               m[1][c1] * (m[2][c0] * m[3][c2] - m[2][c2] * m[3][c0]) +
               m[1][c2] * (m[2][c0] * m[3][c1] - m[2][c1] * m[3][c0]);
    };
    const double d = m[0][0] * det3(1, 2, 3) - m[0][1] * det3(0, 2, 3) + m[0][2] * det3(0, 1, 3) -
                     m[0][3] * det3(0, 1, 2);
    return static_cast<float>(d);
}
} // namespace

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f& c = kClipCorners[i];
        float v[4];
        for (int r = 0; r < 4; ++r)
            v[r] = clipToWorld.Get(r, 0) * c.x + clipToWorld.Get(r, 1) * c.y + clipToWorld.Get(r, 2) * c.z +
                   clipToWorld.Get(r, 3);
        // The divide by w undoes the perspective. A w near zero has no finite corner, so the
        // origin stands in for it.
        outCorners[i] = std::fabs(v[3]) <= 1e-7f ? Vector3f(0, 0, 0) : Vector3f(v[0], v[1], v[2]) / v[3];
    }
}

void GetFrustumPortion(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8])
{
    // Weighting both ends returns exactly a at 0 and b at 1 for finite input, so adjoining slices
    // that use the same fraction share identical corners.
    auto lerp = [](const Vector3f& a, const Vector3f& b, float t) { return b * t + a * (1.0f - t); };
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = lerp(corners[i], corners[i + 4], nearFraction);
        result[i + 4] = lerp(corners[i], corners[i + 4], farFraction);
    }
    // Both halves are computed from the input before anything is stored, so out may be the corners
    // array itself.
    std::copy(result, result + 8, out);
}

bool ClipPolygonAgainstPlane(uint8_t count, const Vector3f* points, const Plane& plane, uint8_t& outCount,
                             Vector3f* outPoints, uint8_t& cutCount, Vector3f* cutPoints)
{
    // The counts are widened so that the sums cannot wrap; the limit of 255 makes the casts back
    // exact. cutCount is also an input, so the caller must set it before the first polygon.
    // outPoints must not overlap points: an entering edge writes two points, and the closing edge
    // reads points[0] again.
    int written = 0, cuts = cutCount;
    bool overflow;
    const bool any =
        ClipPolygon(count, points, plane, written, outPoints, kMaxByteCount, cuts, cutPoints, kMaxByteCount, overflow);
    outCount = static_cast<uint8_t>(written);
    cutCount = static_cast<uint8_t>(cuts);
    return any;
}

void CalculateProjectedBounds(const Vector3f* points, const uint8_t* counts, uint8_t faceCount, const Plane& plane,
                              const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    if (faceCount > kProjectedMaxFaces)
    {
        ErrorString(kScratchOverflow);
        return;
    }
    // The plane is in the space of the points, before the matrix. Clipping has to come first,
    // since dividing by a negative w would mirror a point to the wrong side.
    Vector3f clipped[kProjectedMaxPoints];
    Vector3f cut[kProjectedMaxPoints];
    int clippedCount = 0, cutCount = 0;
    for (int f = 0; f < faceCount; ++f)
    {
        int written = 0;
        bool overflow;
        // The cut points are not used afterwards, as the crossings are in clipped too, but their
        // count runs on, so all faces together may have at most 128 crossings.
        ClipPolygon(counts[f], points, plane, written, clipped + clippedCount, kProjectedMaxPoints - clippedCount,
                    cutCount, cut, kProjectedMaxPoints, overflow);
        if (overflow)
            return;
        clippedCount += written;
        points += counts[f];
    }

    for (int i = 0; i < clippedCount; ++i)
    {
        const Vector3f& p = clipped[i];
        auto row = [&](int r) {
            return matrix.Get(r, 0) * p.x + matrix.Get(r, 1) * p.y + matrix.Get(r, 2) * p.z + matrix.Get(r, 3);
        };
        const float w = row(3);
        bounds.Encapsulate(std::fabs(w) > 1e-7f ? Vector3f(row(0), row(1), row(2)) / w : Vector3f(0, 0, 0));
    }
    // Only x and y are limited; z keeps its projected range. This also runs when no point survived
    // the clipping.
    bounds.min.x = std::max(bounds.min.x, -1.0f);
    bounds.min.y = std::max(bounds.min.y, -1.0f);
    bounds.max.x = std::min(bounds.max.x, 1.0f);
    bounds.max.y = std::min(bounds.max.y, 1.0f);
}

void GetSpotLightPyramid(const Matrix4x4f& lightMatrix, float range, float k, Vector3f out[5])
{
    const Vector3f apex = lightMatrix.GetPosition();
    // The half width at full range: a 90 degree light has k = 1, so range 10 gives h = 10. The
    // corners lie at depth range along Z, hence farther than range from the apex.
    const float h = range / k;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    out[0] = apex;
    for (int i = 0; i < 4; ++i)
        out[i + 1] = apex + lightMatrix.GetAxisX() * (signs[i][0] * h) + lightMatrix.GetAxisY() * (signs[i][1] * h) +
                     lightMatrix.GetAxisZ() * range;
}

void GetFrustumCasterPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                            dynamic_array<Vector3f>& points)
{
    // Two polygon lists that the passes alternate between.
    struct PolygonList
    {
        // Polygons lie end to end without stored offsets, so a reader finds polygon i by adding up
        // the counts before it.
        Vector3f points[kCasterMaxPoints];
        uint8_t counts[kCasterMaxPolygons];
        int polygonCount = 0;
        int pointCount = 0;
    };
    PolygonList lists[2];
    PolygonList* current = &lists[0];
    PolygonList* next = &lists[1];
    for (const auto& face : kFrustumFaces)
    {
        for (int i = 0; i < 4; ++i)
            current->points[current->pointCount++] = corners[face[i]];
        current->counts[current->polygonCount++] = 4;
    }

    // The normals point into the box: with min.y = 2, a point at y = 5 is at distance 3, inside.
    const Plane boxPlanes[6] = {Plane({0, 1, 0}, -box.min.y), Plane({0, -1, 0}, box.max.y),
                                Plane({1, 0, 0}, -box.min.x), Plane({-1, 0, 0}, box.max.x),
                                Plane({0, 0, 1}, -box.min.z), Plane({0, 0, -1}, box.max.z)};
    Vector3f cut[kMaxByteCount];
    int totalWritten = 0;
    for (int p = 0; p < 6; ++p)
    {
        next->polygonCount = 0;
        next->pointCount = 0;
        // Restarts for each plane, because the closing face may hold only the points cut by that
        // plane.
        int cutCount = 0;
        const Vector3f* source = current->points;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            const int count = current->counts[i];
            int written = 0;
            bool overflow;
            // Limited by the space left in the list and by what a byte count can hold.
            const int room = std::min(kCasterMaxPoints - next->pointCount, kMaxByteCount);
            const bool kept = ClipPolygon(count, source, boxPlanes[p], written, next->points + next->pointCount, room,
                                          cutCount, cut, kMaxByteCount, overflow);
            if (overflow)
                return;
            // Must come before the skip below: a polygon that was clipped away still occupies its
            // points in the source list.
            source += count;
            if (!kept)
                continue;
            if (next->polygonCount == kCasterMaxPolygons)
            {
                ErrorString(kScratchOverflow);
                return;
            }
            next->counts[next->polygonCount++] = static_cast<uint8_t>(written);
            next->pointCount += written;
            totalWritten += written;
        }
        // The cut points close the solid again as one more face.
        if (p < 5 && cutCount > 0)
        {
            // No closing face is built after the sixth plane. Nothing clips it any more, and its
            // points are already in the faces that were cut.
            if (next->polygonCount == kCasterMaxPolygons || next->pointCount + cutCount > kCasterMaxPoints)
            {
                ErrorString(kScratchOverflow);
                return;
            }
            std::copy(cut, cut + cutCount, next->points + next->pointCount);
            next->counts[next->polygonCount++] = static_cast<uint8_t>(cutCount);
            next->pointCount += cutCount;
        }
        // After the last pass this leaves the finished list in current.
        std::swap(current, next);
    }
    // Nothing of the frustum lies in the box, so the output stays as it was.
    if (current->polygonCount == 0)
        return;

    // An upper bound: the final list holds only points counted in totalWritten, and each adds
    // itself and at most one exit point.
    points.reserve(points.size() + 2 * static_cast<size_t>(totalWritten));
    for (int i = 0; i < current->pointCount; ++i)
    {
        const Vector3f r = current->points[i];
        points.push_back(r);
        // The ray r - t * direction, t in [0, 1e30], through the box's slabs, z first.
        float tMin = 0.0f, tMax = 1e30f;
        bool hit = true;
        for (int axis = 2; axis >= 0 && hit; --axis)
        {
            const float d = -direction[axis];
            if (std::fabs(d) <= 1e-10f)
            {
                // A ray parallel to this slab never crosses its planes, so the start decides
                // alone, and the division by almost zero is avoided.
                hit = r[axis] >= box.min[axis] && r[axis] <= box.max[axis];
                continue;
            }
            // With the box from z = 0 to 10, r.z = 4 and direction.z = -1, d is 1 and the planes
            // lie at t = -4 and t = 6. The swap puts the entry first when d is negative.
            float t0 = (box.min[axis] - r[axis]) / d;
            float t1 = (box.max[axis] - r[axis]) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            tMin = std::max(tMin, t0);
            tMax = std::min(tMax, t1);
            hit = !(tMin > tMax);
        }
        // tMax is the nearest exit over the three axes, z = 10 in the example above. The direction
        // need not have unit length, since t scales to match.
        if (hit)
            points.push_back(r - direction * tMax);
    }
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    // Corners 0, 3 and 7 lie on one side face and 5 on the opposite one, so the four are not
    // coplanar unless the frustum is flat. In a symmetric frustum the sphere through them also
    // passes through the other four.
    const Vector3f p0 = corners[0], p1 = corners[3], p2 = corners[5], p3 = corners[7];
    // First try the sphere over the far face's diagonal. It suffices for wide frustums: with 90
    // degrees, near 1 and far 10, its radius is about 14.1 and the near corners are about 9.1 from
    // its centre.
    Vector3f center = (p2 + p3) * 0.5f;
    float radius2 = SqrMagnitude(p2 - center);
    if (SqrMagnitude(p0 - center) <= radius2 && SqrMagnitude(p1 - center) <= radius2)
    {
        outCenter = center;
        outRadius = std::sqrt(radius2);
        return;
    }
    center = (p0 + p1) * 0.5f;
    radius2 = SqrMagnitude(p0 - center);
    if (SqrMagnitude(p2 - center) <= radius2 && SqrMagnitude(p3 - center) <= radius2)
    {
        outCenter = center;
        outRadius = std::sqrt(radius2);
        return;
    }
    // Long, narrow frustums end up here, where the sphere has to balance the near and far corners.
    const Vector3f four[4] = {p0, p1, p2, p3};
    CalculateSphereFrom4Points(four, outCenter, outRadius);
}

void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    double a[4][4], dx[4][4], dy[4][4], dz[4][4], c[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const double x = points[i].x, y = points[i].y, z = points[i].z;
        const double s = static_cast<double>(SqrMagnitude(points[i]));
        // Each point p on a sphere with centre m satisfies |p|^2 = 2 p.m + (r^2 - |m|^2), which is
        // linear in the unknowns. Four points give four equations, solved by Cramer's rule: s
        // replaces the x, y or z column in turn.
        const double ra[4] = {x, y, z, 1}, rx[4] = {s, y, z, 1}, ry[4] = {x, s, z, 1}, rz[4] = {x, y, s, 1},
                     rc[4] = {s, x, y, z};
        std::copy(ra, ra + 4, a[i]);
        std::copy(rx, rx + 4, dx[i]);
        std::copy(ry, ry + 4, dy[i]);
        std::copy(rz, rz + 4, dz[i]);
        std::copy(rc, rc + 4, c[i]);
    }
    const double detA = Determinant4x4(a);
    // The unknowns are twice the centre's coordinates, hence the half.
    const double half = 0.5 / detA;
    outCenter = Vector3f(static_cast<float>(Determinant4x4(dx) * half), static_cast<float>(Determinant4x4(dy) * half),
                         static_cast<float>(Determinant4x4(dz) * half));
    // The constant term is r^2 - |m|^2. Its matrix has s moved from the last column to the first,
    // which flips the determinant's sign, hence the minus.
    outRadius = std::sqrt(SqrMagnitude(outCenter) - Determinant4x4(c) / static_cast<float>(detA));
}
