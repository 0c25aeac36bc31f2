#pragma once
// Closed outlines as paths of 2-D points: the points of a polygon collider and what the
// sprite module hands colliders through "OnSetPolygon2D".
#include <cstddef>
#include <vector>

#include "core/math/Vector2f.h"

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;

    size_t GetPathCount() const { return paths.size(); }
    // Index 0 creates the first path when there is none; past the end the path is refused
    // with "Failed setting path. Index is out of bounds." and false.
    bool SetPath(size_t index, const Vector2f* points, size_t count);
    void Clear() { paths.clear(); }
    // Every point with a non-finite coordinate becomes (0, 0).
    void ReplaceNonFinitePoints();
    // One path of `sides` points round `centre`, the first straight above it, running
    // counter-clockwise: (cx - sx sin t, cy + sy cos t) for t = k 2 pi / sides.
    void SetRegular(int sides, const Vector2f& scale, const Vector2f& centre);

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(paths, "m_Paths");
    }

    std::vector<Path> paths;
};
