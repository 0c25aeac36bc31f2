/*
 * Fits collider outlines to a sprite that is drawn sliced or tiled at a new size. Outlines are cut
 * along the border lines into a 3 x 3 grid of regions, and each section of the resized sprite then
 * repeats its region's pieces once per tile. For polygons the sections can run as parallel jobs
 * that share one heap-allocated record, followed by a combine step that fills the target and frees
 * the record. A box takes a different path: just its two opposite corners are tiled, and
 * rectangles are rebuilt between the results.
 */
#include "graphics/geometry/TiledColliderPaths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"

namespace
{
constexpr float kSplitMergeDistanceSq = 1e-10f; // points within 1e-5 merge during the split

float DistanceSq(const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = a - b;
    return Dot(d, d);
}

// Regions are numbered by column + 3 * row from the bottom left: 0 is the bottom-left corner, 4
// the centre and 8 the top right.
int32_t ColumnOf(int32_t region) { return region % 3; }
int32_t RowOf(int32_t region) { return region / 3; }

// Sides of a region on the outside of the grid.
bool OpenLeft(int32_t region) { return ColumnOf(region) == 0; }
bool OpenRight(int32_t region) { return ColumnOf(region) == 2; }
bool OpenBottom(int32_t region) { return RowOf(region) == 0; }
bool OpenTop(int32_t region) { return RowOf(region) == 2; }

// Appends p unless it lies within 1e-5 of the path's last or first point.
void AppendMerged(Polygon2D::Path& path, const Vector2f& p)
{
    // The first point is compared as well because the path closes on itself, where a repeat would
    // make a zero-length closing edge.
    if (!path.empty() && (DistanceSq(path.back(), p) <= kSplitMergeDistanceSq || DistanceSq(path.front(), p) <= kSplitMergeDistanceSq))
        return;
    path.push_back(p);
}

bool NearAny(const std::vector<Vector2f>& points, const Vector2f& p, float toleranceSq)
{
    // The comparison includes the limit itself, so a tolerance of 0 still catches exact repeats.
    for (const Vector2f& q : points)
        if (DistanceSq(q, p) <= toleranceSq)
            return true;
    return false;
}

void SortByDistanceFrom(std::vector<Vector2f>& points, const Vector2f& from)
{
    // Points at equal distances keep the order in which they were found, which keeps the output
    // repeatable.
    std::stable_sort(points.begin(), points.end(),
                     [&from](const Vector2f& a, const Vector2f& b) { return DistanceSq(a, from) < DistanceSq(b, from); });
}

void LayOutSections(TiledShapeJobData& job)
{
    const SpriteTilingProperty& p = job.property;
    // Lower-left corner of the resized sprite relative to its pivot: a width of 4 with a pivot of
    // 0.5 starts at -2. The new size is used here, while SliceRegionLines works with the old one.
    const Vector2f origin(-(p.pivot.x * p.newSize.x), -(p.pivot.y * p.newSize.y));
    ComputeSliceSections(p.border, p.oldSize, origin, p.newSize, job.sections, job.sectionCount);
}

// Tiles and tile size of a section under the record's tiling rules.
void SectionTiles(const TiledShapeJobData& job, const SliceSection& section, Vector2f& tiles, Vector2f& tileSize)
{
    const SpriteTilingProperty& p = job.property;
    ComputeSliceAxisTiles(section.destinationSize.x, section.sourceSize.x, p.drawMode, p.adaptiveTiling, p.adaptiveTilingThreshold,
                          tiles.x, tileSize.x);
    ComputeSliceAxisTiles(section.destinationSize.y, section.sourceSize.y, p.drawMode, p.adaptiveTiling, p.adaptiveTilingThreshold,
                          tiles.y, tileSize.y);
}

int32_t FindSection(const TiledShapeJobData& job, int32_t region)
{
    // Some regions may have no section in the layout; -1 tells the caller so.
    for (int32_t s = 0; s < job.sectionCount; ++s)
        if (job.sections[s].index == region)
            return s;
    return -1;
}

void RunTiledPolygonPaths(TiledShapeJobData* job)
{
    // Runs the same steps as the scheduled jobs, on the calling thread. The combine step deletes
    // the job, so the pointer is dead when this returns.
    for (int32_t s = 0; s < job->sectionCount; ++s)
        TileRegionPathsJob(job, unsigned(s));
    CombineTiledPolygonPaths(job);
}

void TileRegionPathsForEach(void* data, unsigned section) { TileRegionPathsJob(static_cast<TiledShapeJobData*>(data), section); }
void CombineTiledPolygonPathsJob(void* data) { CombineTiledPolygonPaths(static_cast<TiledShapeJobData*>(data)); }
void TiledBoxPathJobFunc(void* data) { TiledBoxPathJob(static_cast<TiledShapeJobData*>(data)); }
} // namespace

// ---------------------------------------------------------------------------------------
SliceRegionLines::SliceRegionLines(const SpriteTilingProperty& p)
{
    // Border x, y, z and w are the left, bottom, right and top widths. With an old width of 4, a
    // pivot of 0.5 and side borders of 1, left is -2, right 2, xL -1 and xR 1.
    left = -p.pivot.x * p.oldSize.x;
    bottom = -p.pivot.y * p.oldSize.y;
    right = p.oldSize.x + left;
    top = p.oldSize.y + bottom;
    xL = p.border.x + left;
    xR = p.oldSize.x - p.border.z + left;
    yB = p.border.y + bottom;
    yT = p.oldSize.y - p.border.w + bottom;
}

int32_t SliceRegionLines::Region(const Vector2f& p) const
{
    // The upper line is tested first and lines belong to the region above or to the right: with xL
    // -1 and xR 1, x = 1 is column 2 and x = -1 is column 1. Points outside the sprite fall into
    // the outer regions.
    const int32_t column = p.x >= xR ? 2 : (p.x >= xL ? 1 : 0);
    const int32_t row = p.y >= yT ? 2 : (p.y >= yB ? 1 : 0);
    return column + 3 * row;
}

Vector2f SliceRegionLines::Origin(int32_t region) const
{
    // Split paths are stored relative to this corner, so a region's points start near zero
    // wherever the region lies in the sprite.
    const float columns[3] = {left, xL, xR};
    const float rows[3] = {bottom, yB, yT};
    return Vector2f(columns[ColumnOf(region)], rows[RowOf(region)]);
}

// ---------------------------------------------------------------------------------------
void SplitPathsIntoSliceRegions(const SpriteTilingProperty& property, const Polygon2D& source, Polygon2D* regions)
{
    // Walks each outline edge by edge and hands its vertices and line crossings to the regions.
    // The regions argument must point at nine polygons, indexed by region number.
    const SliceRegionLines lines(property);
    const float inf = std::numeric_limits<float>::infinity();
    // The box of each column and row; outer ones are unbounded outward.
    const float columnMin[3] = {-inf, lines.xL, lines.xR}, columnMax[3] = {lines.xL, lines.xR, inf};
    const float rowMin[3] = {-inf, lines.yB, lines.yT}, rowMax[3] = {lines.yB, lines.yT, inf};
    // A piece keeps the number of its source path, so pieces of different outlines stay apart
    // within a region. Numbers skipped on the way become empty paths.
    auto addTo = [&](int32_t region, size_t pathIndex, const Vector2f& p) {
        Polygon2D& polygon = regions[region];
        if (polygon.GetPathCount() < pathIndex + 1)
            polygon.SetPathCount(pathIndex + 1);
        AppendMerged(polygon.paths[pathIndex], p - lines.Origin(region));
    };

    for (size_t i = 0; i < source.GetPathCount(); ++i)
    {
        const Polygon2D::Path& path = source.paths[i];
        if (path.empty())
            continue;
        // Starting from the last point includes the closing edge, from the last point to the
        // first.
        Vector2f previous = path.back();
        for (const Vector2f& current : path)
        {
            const int32_t from = lines.Region(previous), to = lines.Region(current);
            addTo(from, i, previous);
            if (from != to)
            {
                std::vector<Vector2f> crossings[9];
                // Clamping gives a region a point on its own boundary even when the edge passes
                // beside it. With xR at 1, a crossing at x = 5 is stored for the centre column as
                // x = 1, so regions the outline surrounds still get their corners.
                auto record = [&](const Vector2f& crossing, int32_t region) {
                    const int32_t c = ColumnOf(region), r = RowOf(region);
                    crossings[region].emplace_back(std::clamp(crossing.x, columnMin[c], columnMax[c]),
                                                   std::clamp(crossing.y, rowMin[r], rowMax[r]));
                };
                const int32_t rowLow = std::min(RowOf(from), RowOf(to)), rowHigh = std::max(RowOf(from), RowOf(to));
                const int32_t columnLow = std::min(ColumnOf(from), ColumnOf(to)), columnHigh = std::max(ColumnOf(from), ColumnOf(to));
                // Horizontal lines between the two rows: the six regions either side of each.
                for (int32_t line = 0; line < 2; ++line)
                {
                    if (!(rowLow <= line && rowHigh >= line + 1))
                        continue;
                    const float y = line == 0 ? lines.yB : lines.yT;
                    Vector2f crossing;
                    if (!IntersectSegmentLine2D(current, previous, Vector2f(0, y), Vector2f(1, y), crossing))
                        continue;
                    for (int32_t row = line; row <= line + 1; ++row)
                        for (int32_t column = 0; column < 3; ++column)
                            record(crossing, column + 3 * row);
                }
                for (int32_t line = 0; line < 2; ++line)
                {
                    // The same test for the vertical lines, with columns in place of rows.
                    if (!(columnLow <= line && columnHigh >= line + 1))
                        continue;
                    const float x = line == 0 ? lines.xL : lines.xR;
                    Vector2f crossing;
                    if (!IntersectSegmentLine2D(current, previous, Vector2f(x, 0), Vector2f(x, 1), crossing))
                        continue;
                    for (int32_t column = line; column <= line + 1; ++column)
                        for (int32_t row = 0; row < 3; ++row)
                            record(crossing, column + 3 * row);
                }
                for (int32_t region = 0; region < 9; ++region)
                {
                    // Horizontal and vertical crossings were gathered separately; sorting from the
                    // edge's start puts them in the order of travel, as the outline needs.
                    SortByDistanceFrom(crossings[region], previous);
                    for (const Vector2f& crossing : crossings[region])
                        addTo(region, i, crossing);
                }
            }
            previous = current;
        }
    }
    for (int32_t region = 0; region < 9; ++region)
    {
        // A region is emptied when none of its paths has two points; TileRegionPathsJob then skips
        // it. If one path qualifies the short ones stay too, and minimumPathSize can filter them
        // later.
        bool keep = false;
        for (const Polygon2D::Path& path : regions[region].paths)
            keep |= path.size() > 1;
        if (!keep)
            regions[region].Clear();
    }
}

// ---------------------------------------------------------------------------------------
void TileRegionPathsJob(TiledShapeJobData* job, unsigned sectionNumber)
{
    // Repeats the region's pieces for each tile of one section. Parallel runs share the job, so no
    // two sections may have the same region index: each run writes to the output polygon of its
    // own region and reads the rest.
    const SliceSection& section = job->sections[sectionNumber];
    const int32_t region = section.index;
    const Polygon2D& input = job->regionPolygons[region];
    if (input.GetPathCount() == 0)
        return;
    Polygon2D& output = job->outputPolygons[region];
    const bool adaptive = job->property.adaptiveTiling;
    const float toleranceSq = job->tolerance * job->tolerance;

    Vector2f tiles, tileSize;
    SectionTiles(*job, section, tiles, tileSize);
    const Vector2f extent = section.sourceSize;
    const Vector2f scale(tileSize.x / extent.x, tileSize.y / extent.y);
    // Zero unless the destination is smaller than the source: a destination of 1.5 for a source of
    // 2 gives -0.5, which later pulls overhanging points inward.
    const Vector2f shortfall(section.destinationSize.x < extent.x ? section.destinationSize.x - extent.x : 0.0f,
                             section.destinationSize.y < extent.y ? section.destinationSize.y - extent.y : 0.0f);
    const bool openLeft = OpenLeft(region), openRight = OpenRight(region), openBottom = OpenBottom(region), openTop = OpenTop(region);

    std::vector<Vector2f> out, added;
    // A fractional count gets a last, partial tile: 2.5 tiles run j = 0, 1, 2, and the last has a
    // factor of 0.5. Adaptive tiling keeps the factor at 1 because its tiles are not cut.
    for (int32_t j = 0; float(j) < tiles.y; ++j)
    {
        const float fy = (tiles.y - float(j) > 1.0f || adaptive) ? 1.0f : tiles.y - float(j);
        for (int32_t k = 0; float(k) < tiles.x; ++k)
        {
            const float fx = (tiles.x - float(k) > 1.0f || adaptive) ? 1.0f : tiles.x - float(k);
            const Vector2f tileOrigin(section.destinationPosition.x + float(k) * tileSize.x,
                                      section.destinationPosition.y + float(j) * tileSize.y);
            const bool cut = fx < 1.0f || fy < 1.0f;
            const Vector2f cutSize(tileSize.x * fx, tileSize.y * fy);
            // Points inside the tile are scaled, but an overhang past an open side keeps its
            // length. With source extent 2 and tile size 3, a value of 1 maps to 1.5 past the tile
            // origin, and 2.5 on an open high side to 3.5.
            auto mapWhole = [&](float v, int axis, bool openLow, bool openHigh) {
                if (v < 0.0f && openLow)
                    return tileOrigin[axis] + v;
                if (v > extent[axis] && openHigh)
                    return tileOrigin[axis] + tileSize[axis] + (v - extent[axis]);
                return tileOrigin[axis] + v * scale[axis];
            };
            // Moves a point from beyond the cut back to it. With extent 2, cut size 1.5 and
            // shortfall -0.5, an overhanging 2.3 becomes 1.8, while 1.8 snaps to 1.5.
            auto bringBack = [&](Vector2f v) {
                for (int axis = 0; axis < 2; ++axis)
                {
                    if (v[axis] > extent[axis])
                        v[axis] += shortfall[axis];
                    else if (v[axis] > cutSize[axis])
                        v[axis] = cutSize[axis];
                }
                return v;
            };
            for (const Polygon2D::Path& path : input.paths)
            {
                out.clear();
                if (!cut)
                {
                    for (const Vector2f& p : path)
                    {
                        const Vector2f mapped(mapWhole(p.x, 0, openLeft, openRight), mapWhole(p.y, 1, openBottom, openTop));
                        // Compared with all points kept so far for this path, not just the last
                        // one, so an outline that comes back to an earlier spot loses the repeat.
                        if (!NearAny(out, mapped, toleranceSq))
                            out.push_back(mapped);
                    }
                }
                else
                {
                    for (size_t n = 0; n < path.size(); ++n)
                    {
                        Vector2f p = path[n];
                        // The previous point, wrapping round at the start; adding the size before
                        // subtracting 1 keeps the unsigned index from going below zero.
                        Vector2f q = path[(n + path.size() - 1) % path.size()];
                        added.clear();
                        // Points already in the path are refused. The flag also compares with
                        // points found for this same vertex, which matters when both cut lines
                        // yield the same corner; the first call has nothing to compare with.
                        auto add = [&](const Vector2f& local, bool checkAdded) {
                            const Vector2f mapped = tileOrigin + local;
                            if (!NearAny(out, mapped, toleranceSq) && !(checkAdded && NearAny(added, mapped, toleranceSq)))
                                added.push_back(mapped);
                        };
                        // The vertex survives the cut. A negative coordinate on a closed side is
                        // an overhang into a neighbouring region and is pulled to the tile's edge.
                        if (p.x <= cutSize.x && p.y <= cutSize.y)
                        {
                            Vector2f inside = p;
                            if (inside.x < 0.0f && !openLeft)
                                inside.x = 0.0f;
                            if (inside.y < 0.0f && !openBottom)
                                inside.y = 0.0f;
                            add(inside, false);
                        }
                        else if (openRight || openTop)
                        {
                            // Both ends are moved, so the crossing tests below work on the shifted
                            // edge. With the right and top closed, a vertex beyond the cut is
                            // dropped and the crossings stand in for it.
                            p = bringBack(p);
                            q = bringBack(q);
                            add(p, false);
                        }
                        if (!job->boxMode)
                        {
                            Vector2f crossing;
                            // A crossing beyond the other cut line is clamped to the corner: with
                            // both cuts at 1.5, (1.5, 1.8) becomes (1.5, 1.5). Open sides are not
                            // limited, so their overhang remains.
                            if (!openRight && IntersectSegmentLine2D(p, q, Vector2f(cutSize.x, 0), Vector2f(cutSize.x, 1), crossing))
                            {
                                crossing.x = std::min(crossing.x, cutSize.x);
                                if (!openTop)
                                    crossing.y = std::min(crossing.y, cutSize.y);
                                add(crossing, true);
                            }
                            if (!openTop && IntersectSegmentLine2D(p, q, Vector2f(0, cutSize.y), Vector2f(1, cutSize.y), crossing))
                            {
                                if (!openRight)
                                    crossing.x = std::min(crossing.x, cutSize.x);
                                crossing.y = std::min(crossing.y, cutSize.y);
                                add(crossing, true);
                            }
                        }
                        else
                        {
                            // In box mode the path holds a single corner, so there is no edge to
                            // intersect; the corner itself is clamped to the part of the tile that
                            // remains.
                            Vector2f clamped = p;
                            if (!openLeft)
                                clamped.x = std::max(clamped.x, 0.0f);
                            if (!openBottom)
                                clamped.y = std::max(clamped.y, 0.0f);
                            if (!openRight)
                                clamped.x = std::min(clamped.x, cutSize.x);
                            if (!openTop)
                                clamped.y = std::min(clamped.y, cutSize.y);
                            add(clamped, true);
                        }
                        // Orders the new points by their distance from the previous vertex, so
                        // that the path runs along the edge in the right direction.
                        SortByDistanceFrom(added, tileOrigin + q);
                        out.insert(out.end(), added.begin(), added.end());
                    }
                }
                // Pieces with too few points are left out. A minimum of 0 would let empty paths
                // through, which the combine step skips.
                if (int64_t(out.size()) >= int64_t(job->minimumPathSize))
                {
                    output.SetPathCount(output.GetPathCount() + 1);
                    output.paths.back().assign(out.begin(), out.end());
                }
            }
        }
    }
}

void CombineTiledPolygonPaths(TiledShapeJobData* job)
{
    // Appends to whatever the target already holds, in section order rather than in the order jobs
    // finished, so the result does not depend on timing.
    Polygon2D& target = *job->target;
    for (int32_t s = 0; s < job->sectionCount; ++s)
        for (const Polygon2D::Path& path : job->outputPolygons[job->sections[s].index].paths)
        {
            if (path.empty())
                continue;
            target.SetPathCount(target.GetPathCount() + 1);
            target.SetPath(int32_t(target.GetPathCount() - 1), path.data(), path.size());
        }
    // The record's life ends here, so this step must run once and after the last section has
    // finished.
    delete job;
}

void ScheduleTiledPolygonPaths(JobWaitHandle& fence, const SpriteTilingProperty& property, int32_t minimumPathSize,
                               const Polygon2D& source, Polygon2D& target, float tolerance)
{
    TiledShapeJobData* job = new TiledShapeJobData();
    // The split happens during this call, so the source may change or go away afterwards. The
    // target is held by address and must live until the fence has completed.
    SplitPathsIntoSliceRegions(property, source, job->regionPolygons);
    job->property = property;
    // Reads the property from the job, so the copy above has to come first.
    LayOutSections(*job);
    job->target = &target;
    job->tolerance = tolerance;
    job->minimumPathSize = minimumPathSize;
    job->boxMode = false;
    // Programs without a job system (and layouts without sections) finish at once.
    if (GetJobQueue() == nullptr || job->sectionCount == 0)
    {
        // Finishes work already behind the fence before this thread writes to the target.
        WaitForJobCompletion(fence);
        RunTiledPolygonPaths(job);
        return;
    }
    SubmitParallelJobs(fence, &TileRegionPathsForEach, job, job->sectionCount, &CombineTiledPolygonPathsJob);
}

// ---------------------------------------------------------------------------------------
int32_t ClassifySliceRegion(const Vector2f& point, const Vector2f& lowerLines, const Vector2f& upperLines, const Vector2f& rectMin,
                            const Vector2f& rectMax)
{
    constexpr float e = 1e-6f;
    // Like Region, but borders of zero width do not count. With limits -2 and 2, low -1 and high
    // 2, a value of 2 is in band 1, because the upper border is empty. With low at -2, values
    // below it also go to band 1.
    auto band = [](float v, float low, float high, float minimum, float maximum) {
        if (v >= high && std::fabs(high - maximum) > e)
            return 2;
        if (v >= low && std::fabs(low - maximum) > e)
            return 1;
        if (low >= minimum && std::fabs(low - minimum) > e)
            return 0;
        return 1;
    };
    const int32_t row = band(point.y, lowerLines.y, upperLines.y, rectMin.y, rectMax.y);
    const int32_t column = band(point.x, lowerLines.x, upperLines.x, rectMin.x, rectMax.x);
    return column + 3 * row;
}

void TileBoxPath(TiledShapeJobData* job)
{
    // Tiles the box's lower and upper corners separately, then pairs the resulting points into
    // rectangles. Several early returns leave the target as it was; the caller frees the job.
    const SpriteTilingProperty& p = job->property;
    const SliceRegionLines lines(p);
    if (job->regionPolygons[0].GetPathCount() == 0 || job->regionPolygons[0].paths[0].size() < 2)
        return;
    // The two corners arrive in path 0 of region polygon 0. They are copied out before that
    // polygon is cleared for use as tiling input.
    Vector2f corner[2] = {job->regionPolygons[0].paths[0][0], job->regionPolygons[0].paths[0][1]};
    job->regionPolygons[0].Clear();

    float fractionLeft = 0, fractionRight = 0, fractionBottom = 0, fractionTop = 0;
    // A centre without width has no fraction, and skipping it avoids a division by zero.
    if (std::fabs(lines.xL - lines.xR) > 1e-6f)
    {
        const float span = lines.xR - lines.xL;
        // How far the box side is inset, as a share of the centre: with lines at -1 and 1, a left
        // side at -0.5 gives 0.5 / 2 = 0.25. A side outside the centre or exactly on its line
        // stays at 0.
        if (lines.xL <= corner[0].x && corner[0].x <= lines.xR)
            fractionLeft = (corner[0].x - lines.xL) / span;
        if (lines.xL <= corner[1].x && corner[1].x <= lines.xR)
            fractionRight = (lines.xR - corner[1].x) / span;
    }
    if (std::fabs(lines.yB - lines.yT) > 1e-6f)
    {
        const float span = lines.yT - lines.yB;
        if (lines.yB <= corner[0].y && corner[0].y <= lines.yT)
            fractionBottom = (corner[0].y - lines.yB) / span;
        if (lines.yB <= corner[1].y && corner[1].y <= lines.yT)
            fractionTop = (lines.yT - corner[1].y) / span;
    }
    // An inset inside the repeated centre leaves a gap in each tile, which calls for one rectangle
    // per tile instead of one for the whole box.
    const bool hasFraction[2] = {fractionLeft > 0.0f || fractionBottom > 0.0f, fractionRight > 0.0f || fractionTop > 0.0f};
    LayOutSections(*job);

    const Vector2f lower(lines.xL, lines.yB), upper(lines.xR, lines.yT);
    const Vector2f rectMin(lines.left, lines.bottom), rectMax(lines.right, lines.top);
    int32_t region[2], section[2];
    for (int c = 0; c < 2; ++c)
    {
        region[c] = ClassifySliceRegion(corner[c], lower, upper, rectMin, rectMax);
        section[c] = FindSection(*job, region[c]);
    }
    if (section[0] < 0 && section[1] < 0)
        return;
    // A corner whose region has no section takes a neighbouring one.
    for (int c = 0; c < 2; ++c)
    {
        if (section[c] >= 0)
            continue;
        // Edge regions try the corners at their ends, the centre tries the four edges, and corner
        // regions have no candidates and take the other corner's section. The first candidate with
        // a section wins.
        static const std::vector<int32_t> kNeighbours[9] = {{}, {0, 2}, {}, {0, 6}, {1, 3, 5, 7}, {2, 8}, {}, {6, 8}, {}};
        const std::vector<int32_t>& candidates = kNeighbours[region[c]];
        if (candidates.empty())
            section[c] = section[1 - c];
        for (int32_t candidate : candidates)
            if ((section[c] = FindSection(*job, candidate)) >= 0)
                break;
        if (section[c] >= 0)
            region[c] = job->sections[section[c]].index;
    }
    // When both corners end up in the middle band but the box lies wholly above or below it, there
    // is nothing to tile.
    const bool middleRows = RowOf(region[0]) == 1 && RowOf(region[1]) == 1;
    const bool centreColumns = ColumnOf(region[0]) == 1 && ColumnOf(region[1]) == 1;
    if (middleRows && (corner[1].y < lines.yB || corner[0].y > lines.yT))
        return;
    if (centreColumns && (corner[1].x < lines.xL || corner[0].x > lines.xR))
        return;

    const bool sliced = p.drawMode == kSpriteDrawModeSliced;
    std::vector<Vector2f> kept[2];
    Vector2f tileCount[2], tileSize[2];
    for (int c = 0; c < 2; ++c)
    {
        if (section[c] < 0)
        {
            // No candidate had a section either, so both corners share one. Its output is cleared
            // because the tiling below appends, and would otherwise mix the two corners' points.
            section[c] = section[1 - c];
            region[c] = region[1 - c];
            job->outputPolygons[region[c]].Clear();
        }
        Vector2f& point = corner[c];
        // Middle rows and columns are bounded on both sides; outer ones may overhang, so their
        // points are not clamped.
        if (RowOf(region[c]) == 1)
            point.y = std::clamp(point.y, lines.yB, lines.yT);
        if (ColumnOf(region[c]) == 1)
            point.x = std::clamp(point.x, lines.xL, lines.xR);
        const SliceSection& s = job->sections[section[c]];
        SectionTiles(*job, s, tileCount[c], tileSize[c]);
        Polygon2D& regionPolygon = job->regionPolygons[region[c]];
        regionPolygon.Clear();
        const Vector2f local = point - lines.Origin(region[c]);
        // Index 0 creates the path in the polygon just cleared. The single point is relative to
        // the region's origin, as TileRegionPathsJob expects.
        regionPolygon.SetPath(0, &local, 1);
        TileRegionPathsJob(job, unsigned(section[c]));
        const Polygon2D& output = job->outputPolygons[region[c]];
        std::vector<Vector2f> all;
        // Points come out tile by tile, columns within rows; the grid indices below rely on that
        // order.
        for (const Polygon2D::Path& path : output.paths)
            all.insert(all.end(), path.begin(), path.end());
        if (sliced || !hasFraction[c])
        {
            // The first point of the first tile for A, the last of the last tile for B.
            if (!all.empty())
                kept[c].push_back(c == 0 ? all.front() : all.back());
            tileCount[c] = Vector2f(1, 1);
        }
        else
            kept[c] = all;
        // Both corners write to the same output polygon here, so the first corner's points are
        // removed before the second is tiled.
        if (c == 0 && region[0] == region[1])
            job->outputPolygons[region[0]].Clear();
    }
    if (kept[0].empty() || kept[1].empty())
        return;

    Polygon2D& target = *job->target;
    // One rectangle spans from the lower to the upper corner. Unlike the polygon combine, this
    // replaces the target's contents.
    if (sliced || (!hasFraction[0] && !hasFraction[1]))
    {
        const Vector2f a = kept[0].front(), b = kept[1].front();
        const Vector2f quad[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
        target.SetPathCount(1);
        target.SetPath(0, quad, 4);
        return;
    }
    // Rounded up to match the tile loops, where 2.5 tiles produce 3.
    const int32_t ax = int32_t(std::ceil(tileCount[0].x)), ay = int32_t(std::ceil(tileCount[0].y));
    const int32_t bx = int32_t(std::ceil(tileCount[1].x)), by = int32_t(std::ceil(tileCount[1].y));
    const Vector2f dA = job->sections[section[0]].destinationPosition, dB = job->sections[section[1]].destinationPosition;
    const Vector2f tA = tileSize[0], tB = tileSize[1];
    // The larger count on each axis decides the grid: 3 x 1 tiles for one corner and 1 x 1 for the
    // other make three rectangles.
    target.SetPathCount(size_t(std::max(ay, by)) * size_t(std::max(ax, bx)));
    size_t next = 0;
    for (int32_t n = 0; n < ay || n < by; ++n)
        for (int32_t m = 0; m < ax || m < bx; ++m)
        {
            // The corner with fewer tiles repeats its last column or row. The second limit, on the
            // number of points kept, guards against tiles that gave none.
            const size_t aIndex = size_t(std::min(n, ay - 1)) * size_t(ax) + size_t(std::min(m, ax - 1));
            const Vector2f PA = kept[0][std::min(aIndex, kept[0].size() - 1)];
            const size_t bIndex = size_t(std::min(n, by - 1)) * size_t(bx) + size_t(std::min(m, bx - 1));
            // When the upper corner has no point for this tile, the tile's far edge closes the
            // rectangle.
            const Vector2f PB = bIndex < kept[1].size() ? kept[1][bIndex]
                                                         : Vector2f(dA.x + float(m + 1) * tA.x, dA.y + float(n + 1) * tA.y);
            const float x0 = m < ax ? PA.x : dB.x + float(m) * tB.x;
            const float y0 = n < ay ? PA.y : dB.y + float(n) * tB.y;
            // Without an inset on the right, rectangles before the last column end at their tile's
            // edge. With three tiles of width 2 from x = -3 and a left inset of 0.5, the first two
            // run from -2.5 to -1 and from -0.5 to 1; the third ends at the upper corner's point.
            const float x1 = (fractionRight > 0.0f || m >= ax - 1) ? PB.x : dA.x + float(m + 1) * tA.x;
            const float y1 = (fractionTop > 0.0f || n >= ay - 1) ? PB.y : dA.y + float(n + 1) * tA.y;
            const Vector2f quad[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            target.SetPath(int32_t(next++), quad, 4);
        }
}

void TiledBoxPathJob(TiledShapeJobData* job)
{
    // The deletion sits outside TileBoxPath so that its early returns free the job as well.
    TileBoxPath(job);
    delete job;
}

void ScheduleTiledBoxPath(JobWaitHandle& fence, const SpriteTilingProperty& property, const float corners[4], Polygon2D& target,
                          float tolerance)
{
    TiledShapeJobData* job = new TiledShapeJobData();
    job->property = property;
    job->target = &target;
    job->tolerance = tolerance;
    // Each tiled path holds one corner point, so a higher minimum would discard them all.
    job->minimumPathSize = 1;
    job->boxMode = true;
    // The four values are the lower corner's x and y, then the upper corner's; the fraction and
    // overlap tests depend on that order.
    const Vector2f box[2] = {{corners[0], corners[1]}, {corners[2], corners[3]}};
    job->regionPolygons[0].SetPath(0, box, 2);
    if (GetJobQueue() == nullptr)
    {
        // As for polygons, earlier work on the fence must end before the target is written on this
        // thread.
        WaitForJobCompletion(fence);
        TiledBoxPathJob(job);
        return;
    }
    SubmitJob(fence, &TiledBoxPathJobFunc, job);
}
