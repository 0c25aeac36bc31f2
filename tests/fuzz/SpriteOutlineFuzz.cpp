// Fuzz target: sprite outlines traced from arbitrary RGBA pixels and sizes, then read back
// cleaned and triangulated. Every path must be a real outline: outer ones with positive
// traced area that stays positive once reduced and pushed out, holes negative, finite
// points; every triangle index must name a vertex.
// Input: width byte, height byte (each 1..64), alpha threshold, holes, dilation (0..7),
// reduction byte (255: automatic), round flag, then the pixels (missing bytes are zero).
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "graphics/sprites/SpriteOutline.h"

namespace
{
int SilentOutlineHook(int, const char*, va_list)
{
    return 0;
}

double TwiceArea(const std::vector<OutlineVertex>& points)
{
    double twice = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& a = points[i];
        const OutlineVertex& b = points[(i + 1) % points.size()];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return twice;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    SetConsoleOutputHook(SilentOutlineHook);
    const int32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    const uint32_t threshold = data[2];
    const int32_t holes = data[3] & 1;
    const int32_t dilation = data[4] % 8;
    const float reduction = data[5] == 255 ? -1.0f : float(data[5]) / 254.0f;
    const uint32_t round = data[6] & 1;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    std::memcpy(pixels.data(), data + 7, std::min(pixels.size(), size - 7));

    OutlineGenerator generator;
    generator.Generate(pixels.data(), width, height, threshold, holes, dilation, reduction, 1.0f);
    for (size_t i = 0; i < generator.GetPathCount(); ++i)
    {
        const OutlinePath& path = generator.GetPath(i);
        if (path.orientation == kOutlineOuter ? !(path.signedArea > 0.0f) : !(path.signedArea < 0.0f))
            abort();
        // The reduced trace pushed outward keeps an outer outline's orientation. (A hole is
        // pushed into itself and a small one may turn over; the nonzero fill then leaves its
        // surroundings covered, which is what the pushed outline means.)
        if (path.orientation == kOutlineOuter && TwiceArea(path.referencePoints) < 0.0)
            abort();
        const OutlinePath clean = generator.GetCleanPath(i);
        for (const OutlineVertex& v : clean.points)
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                abort();
    }
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    TriangulateOutline(generator, vertices, indices, round);
    if (indices.size() % 3 != 0)
        abort();
    for (uint16_t index : indices)
        if (index >= vertices.size())
            abort();
    Rectf rect;
    if (generator.GetRect(rect) != (generator.GetPathCount() != 0))
        abort();
    return 0;
}
