/*
 * Takes polygon outlines into 64-bit fixed point, unions them with Clipper and turns the result
 * back into float points. The three steps share one path list: appending adds to what is already
 * there, merging replaces the list in place, and converting back needs the inverse scale to undo
 * the first step. No state outlives a call.
 */
#include "physics2d/colliders/ColliderPaths2D.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <exception>

#include "core/logging/Log.h"

namespace
{
constexpr float kFarthestPathPointSquared = 1000000000000.0f;
// In fixed-point units, so about 0.00000014 once scaled back.
constexpr double kCleanDistance = 1.415;
} // namespace

void AppendFixedPointPaths(const Polygon2D& polygon, const Matrix4x4f& relative, const Vector2f& offset, FixedPointPaths2D& out)
{
    for (const Polygon2D::Path& path : polygon.paths)
    {
        FixedPointPath2D fixed;
        fixed.reserve(path.size());
        bool usable = true;
        for (const Vector2f& p : path)
        {
            const Vector3f q = relative.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0.0f));
            // The finite tests are needed beside the distance test: a NaN compares false with the
            // limit and would reach the integer cast, whose result is then undefined. z counts
            // toward the distance though it is not stored.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
                q.x * q.x + q.y * q.y + q.z * q.z > kFarthestPathPointSquared)
            {
                usable = false;
                break;
            }
            fixed.push_back(FixedPoint2D{int64_t(q.x * kFixedPointScale2D), int64_t(q.y * kFixedPointScale2D)});
        }
        if (usable)
            out.push_back(std::move(fixed));
    }
}

bool MergeFixedPointPaths(FixedPointPaths2D& paths)
{
    ClipperLib::Paths subject(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        subject[i].reserve(paths[i].size());
        for (const FixedPoint2D& p : paths[i])
            subject[i].emplace_back(ClipperLib::cInt(p.x), ClipperLib::cInt(p.y));
    }
    paths.clear();
    ClipperLib::Paths solution;
    try
    {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        // With non-zero filling, overlapping paths of the same winding merge, while one wound the
        // other way inside another sums to 1 - 1 = 0 and cuts a hole.
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::CleanPolygons(solution, kCleanDistance);
    }
    catch (const std::exception& e)
    {
        // Clipper throws for coordinates outside its range; no outline comes of it.
        ErrorStringMsg("Collider paths could not be merged: %s", e.what());
        return false;
    }
    paths.resize(solution.size());
    for (size_t i = 0; i < solution.size(); ++i)
    {
        paths[i].reserve(solution[i].size());
        for (const ClipperLib::IntPoint& p : solution[i])
            paths[i].push_back(FixedPoint2D{int64_t(p.X), int64_t(p.Y)});
    }
    return true;
}

void FixedPointPathsToPolygon(const FixedPointPaths2D& paths, float scale, Polygon2D& out)
{
    out.paths.assign(paths.size(), Polygon2D::Path());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        out.paths[i].reserve(paths[i].size());
        for (const FixedPoint2D& p : paths[i])
            out.paths[i].emplace_back(float(p.x) * scale, float(p.y) * scale);
    }
}
