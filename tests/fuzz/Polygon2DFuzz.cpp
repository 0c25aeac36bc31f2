// Fuzz target: a polygon's paths read from arbitrary bytes by the stream reader and by the
// converting reader with the polygon's own tree; what is read must write back and read the
// same, and every point must survive the non-finite clean-up as finite.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "graphics/geometry/Polygon2D.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentPolygonHook(int, const char*, va_list)
{
    return 0;
}

void Check(Polygon2D& polygon)
{
    std::vector<uint8_t> written;
    if (!WriteToBytes(polygon, written))
        abort();
    Polygon2D again;
    if (!ReadFromBytes(again, written) || again.paths != polygon.paths)
    {
        // NaN points never compare equal; compare the bytes instead.
        std::vector<uint8_t> rewritten;
        if (!WriteToBytes(again, rewritten) || rewritten != written)
            abort();
    }
    polygon.RemoveNonFinitePoints();
    for (const Polygon2D::Path& path : polygon.paths)
        for (const Vector2f& p : path)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentPolygonHook);
    const std::vector<uint8_t> bytes(data, data + size);
    Polygon2D streamed;
    if (ReadFromBytes(streamed, bytes))
        Check(streamed);
    static TypeTree tree;
    if (tree.m_Nodes.empty())
    {
        Polygon2D sample;
        GenerateTypeTree(sample, tree);
    }
    Polygon2D converted;
    if (ReadFromBytesConverting(converted, tree, bytes))
        Check(converted);
    return 0;
}
