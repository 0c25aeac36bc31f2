#pragma once
// The mesh of a sprite drawn at a size of its own (sliced or tiled draw mode): the sprite's
// rectangle is cut along its border into a 3 × 3 grid; corner cells keep their size, edge and
// centre cells are stretched (sliced) or filled with repeated tiles (tiled). The layout and
// the counts are worked out on the main thread, the vertices and indices are written by a
// job on the caller's fence.
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"

class SharedMeshData;
class Sprite;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

inline constexpr uint32_t kMaxSlicedVertexCount = 0xFFFE;
inline constexpr uint32_t kMaxSlicedIndexCount = 0x2FFFC;
inline constexpr const char* kSlicedSizeTooBigMessage =
    "Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices";
inline constexpr const char* kSlicedCapacityMessage = "Only allocated %d,%d but needs %d, %d for Sprite tiling generation";

// One cell of the grid: index = column + 3 × row (0 lower left, 4 centre, 8 upper right).
// Source values are world units from the rectangle's lower-left corner; destination values
// place the cell in the renderer's local space.
struct SliceSection
{
    int32_t index = 0;
    Vector2f sourcePosition{0, 0};
    Vector2f sourceSize{0, 0};
    Vector2f destinationPosition{0, 0};
    Vector2f destinationSize{0, 0};
};

struct alignas(16) SlicedGeometryJobData
{
    float uvRect[4];            // UV(ll).u, UV(ll).v, UV(ur).u, UV(ur).v
    float adaptiveThreshold[4]; // the same value in four lanes
    Vector2f rectSize;          // world units
    SharedMeshData* target;     // one reference, released by the job
    int32_t drawMode;
    int32_t sectionCount;
    bool adaptive;
    SliceSection sections[9];
};

// Up to nine sections, bottom row first, each row left to right; cells without area are
// left out. size may have negative components (mirrored about the origin's pivot).
void ComputeSliceSections(const Vector4f& border, const Vector2f& rectSize, const Vector2f& origin, const Vector2f& size,
                          SliceSection* sections, int32_t& sectionCount);

// Tiles of one axis of a section and their size: one tile of the destination size when
// sliced; in tiled mode the fractional count of source-size tiles (continuous) or a whole
// count of stretched tiles (adaptive, a remainder above sourceSize × threshold adds one).
void ComputeSliceAxisTiles(float destinationSize, float sourceSize, int32_t drawMode, bool adaptive, float threshold, float& tiles,
                           float& tileSize);

// What the fill will write.
void CountSlicedGeometry(float threshold, int32_t drawMode, bool adaptive, const SliceSection* sections,
                         int32_t sectionCount, uint64_t& indexCount, uint64_t& vertexCount);

// Writes the quads of the job record into its target's vertices and indices.
void FillSlicedGeometry(const SlicedGeometryJobData& job);
// The job function: fill, release the target, free the record.
void SlicedGeometryJob(void* jobData);

// mesh: made unique for writing by the caller, passing its reference on. True when the fill
// was scheduled on the fence (wait on it before reading); false when one quad over the whole
// draw rectangle was written at once.
bool GenerateSlicedSpriteGeometry(JobWaitHandle& fence, SharedMeshData* mesh, const Vector2f& size, int32_t drawMode,
                                  bool adaptive, const Sprite& sprite, float adaptiveThreshold);
