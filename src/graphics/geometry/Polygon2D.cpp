/*
 * Builds and edits lists of 2-D outlines. The generators start from an empty or one-path list and
 * fill it with a regular polygon, box corners or copies of a sprite's outlines, while SetPath
 * replaces a single outline and reports a bad index through the log.
 */
#include "graphics/geometry/Polygon2D.h"

#include <algorithm>
#include <cmath>

#include "core/logging/Log.h"
#include "graphics/sprites/Sprite.h"

void Polygon2D::SetPathCount(size_t count)
{
    if (count < paths.size())
    {
        paths.resize(count);
        return;
    }
    paths.reserve(count);
    paths.resize(count);
}

bool Polygon2D::SetPath(int32_t index, const Vector2f* points, size_t count)
{
    if (index < 0)
    {
        ErrorString(kPolygonPathIndexMessage);
        return false;
    }
    if (index == 0 && paths.empty())
        paths.resize(1);
    // The cast to an unsigned type relies on the negative check above; -1 would otherwise turn
    // into a huge index.
    if (size_t(index) >= paths.size())
    {
        ErrorString(kPolygonPathIndexMessage);
        return false;
    }
    Path& path = paths[size_t(index)];
    // The path's own points: nothing to copy.
    if (points == path.data() && count == path.size())
        return true;
    // Copied before the swap because the points may lie inside this same path, for instance its
    // first half; assigning in place could overwrite them while they are being read.
    Path copy(points, points + count);
    path.swap(copy);
    return true;
}

void Polygon2D::RemoveNonFinitePoints()
{
    for (Path& path : paths)
        for (Vector2f& p : path)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                p = Vector2f(0.0f, 0.0f);
}

void Polygon2D::CreateRegularPolygon(int32_t sides, const Vector2f& radius, const Vector2f& center)
{
    Clear();
    paths.resize(1);
    if (sides < 0)
    {
        ErrorStringMsg("A regular polygon needs a side count of zero or more (got %d).", sides);
        return;
    }
    Path& path = paths[0];
    path.reserve(size_t(sides));
    // The angle accumulates in single precision, as the shape was always made.
    const float step = 6.2831855f / float(sides);
    float theta = 0.0f;
    // With zero sides the step is infinite, but the loop does not run and one empty path remains.
    for (int32_t n = 0; n < sides; ++n)
    {
        // Four sides with radius 1 about the origin give roughly (0, 1), (-1, 0), (0, -1), (1, 0).
        path.emplace_back(center.x - radius.x * std::sin(theta), center.y + radius.y * std::cos(theta));
        theta += step;
    }
}

void Polygon2D::ResetToUnitBox()
{
    SetPathCount(1);
    const Vector2f corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    paths[0].insert(paths[0].end(), corners, corners + 4);
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, int32_t alphaThreshold, int32_t holes, float detail)
{
    Clear();
    const std::vector<dynamic_array<Vector2f>>& stored = sprite.GetPhysicsShape();
    if (!stored.empty())
    {
        SetPathCount(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            paths[i].assign(stored[i].begin(), stored[i].end());
    }
    else
    {
        std::vector<dynamic_array<Vector2f>> generated;
        // A negative threshold is raised to 0 first, since the unsigned conversion would make -1
        // the largest threshold.
        sprite.GeneratePhysicsShape(uint32_t(std::max(alphaThreshold, 0)), holes != 0, generated, 0, detail);
        SetPathCount(generated.size());
        for (size_t i = 0; i < generated.size(); ++i)
            paths[i].assign(generated[i].begin(), generated[i].end());
    }
    // Applied to the copies after either branch, so the sprite's stored shape stays unmoved.
    if (offset.x != 0.0f || offset.y != 0.0f)
        for (Path& path : paths)
            for (Vector2f& p : path)
                p = p + offset;
}
