#pragma once
// Collider outlines reshaped for a sprite drawn sliced or tiled. The outline was made for the
// sprite at its own size; its paths are cut along the sprite's four border lines into nine
// regions, and each region's part is mapped into every tile of the matching slice section:
// scaled where the section stretches, cut where a continuous tile is cut, kept unscaled
// where it sticks out beyond the sprite. Each section is one job on the caller's fence; the
// box collider's two corners go through the same mapping in a single job.
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/math/Vector2f.h"
#include "graphics/geometry/Polygon2D.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteTilingProperty.h"

// The record of one tiling request, alive from scheduling until its completion step.
struct TiledShapeJobData
{
    SliceSection sections[9];
    // One polygon per region, one path per source path, points relative to the region origin.
    Polygon2D regionPolygons[9];
    SpriteTilingProperty property;
    Polygon2D* target = nullptr;
    float tolerance = 0.0f;        // output points this close to an earlier one are dropped
    int32_t minimumPathSize = 0;   // output paths with fewer points are dropped
    int32_t sectionCount = 0;
    Polygon2D outputPolygons[9];   // filled by the section jobs, one per region
    bool boxMode = false;
};

// The four border lines of a tiling record and the sprite rectangle in local space.
struct SliceRegionLines
{
    explicit SliceRegionLines(const SpriteTilingProperty& property);
    // Column (x) and row (y) of a point: a point on a line belongs to the region above or to
    // the right of it.
    int32_t Region(const Vector2f& p) const;
    // The region's lower-left corner clipped to the sprite rectangle.
    Vector2f Origin(int32_t region) const;

    float left, bottom, right, top;
    float xL, xR, yB, yT;
};

// Cuts the source's closed paths into the nine region polygons; a region whose paths all
// have at most one point is left empty.
void SplitPathsIntoSliceRegions(const SpriteTilingProperty& property, const Polygon2D& source, Polygon2D* regions);
// Maps region paths into the tiles of section number `section` of the record.
void TileRegionPathsJob(TiledShapeJobData* job, unsigned section);
// Appends the section outputs to the target in layout order and frees the record.
void CombineTiledPolygonPaths(TiledShapeJobData* job);

// The target receives the source's paths tiled for the record once the fence completes
// (at once when there is no job system). Polygon colliders pass 3 and 0.0025.
void ScheduleTiledPolygonPaths(JobWaitHandle& fence, const SpriteTilingProperty& property, int32_t minimumPathSize,
                               const Polygon2D& source, Polygon2D& target, float tolerance);

// Region 0..8 of a point for the box mapping: a point on the side of a missing border falls
// into the middle row or column.
int32_t ClassifySliceRegion(const Vector2f& point, const Vector2f& lowerLines, const Vector2f& upperLines, const Vector2f& rectMin,
                            const Vector2f& rectMax);
// The box (minimum x, minimum y, maximum x, maximum y) mapped through the tiling: one quad
// when it stretches with the sprite, one quad per tile when it covers part of a tiled band.
void TileBoxPath(TiledShapeJobData* job);
void TiledBoxPathJob(TiledShapeJobData* job);
void ScheduleTiledBoxPath(JobWaitHandle& fence, const SpriteTilingProperty& property, const float corners[4], Polygon2D& target,
                          float tolerance);
