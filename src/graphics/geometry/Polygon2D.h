#pragma once
// Closed outlines as paths of 2-D points: the points of a polygon collider, the shape the box
// collider and the collider tiling write, and the form in which a sprite's physics outline
// reaches 2D physics. A path's last point joins its first; a path may be empty.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/Vector2f.h"

class Sprite;

inline constexpr const char* kPolygonPathIndexMessage = "Failed setting path. Index is out of bounds.";

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;

    size_t GetPathCount() const { return paths.size(); }
    // New paths are empty; paths past the count are freed; the others keep their points.
    void SetPathCount(size_t count);
    // Replaces one path's points. Index 0 creates the first path when there is none; a
    // negative index or one past the end is refused with kPolygonPathIndexMessage and false.
    bool SetPath(int32_t index, const Vector2f* points, size_t count);
    // Frees every path and the path list.
    void Clear() { std::vector<Path>().swap(paths); }
    // Every point with a non-finite coordinate becomes (0, 0); counts do not change.
    void RemoveNonFinitePoints();
    // One path of `sides` points round `center`, the first straight above it, running
    // counter-clockwise: (cx - rx sin t, cy + ry cos t), t advancing by 2 pi / sides in single
    // precision. A negative count is refused with an error and leaves one empty path.
    void CreateRegularPolygon(int32_t sides, const Vector2f& radius, const Vector2f& center);
    // One path (the first keeps its points) with the unit box's four corners appended.
    void ResetToUnitBox();
    // The sprite's stored physics shape, or one generated from its texture, moved by offset.
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, int32_t alphaThreshold, int32_t holes, float detail);

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(paths, "m_Paths");
    }

    std::vector<Path> paths;
};
