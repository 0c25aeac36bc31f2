// Fuzz target: the box, circle and edge colliders read from arbitrary bytes by the stream
// reader and by the converting reader with their own trees stamped as versions 1 and 2 (so
// the older centre field is read into the offset), then checked.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"

namespace
{
int SilentCollider2DHook(int, const char*, va_list)
{
    return 0;
}

// Rejects infinities as well as NaN in either component.
bool Finite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void CheckCollider(Collider2D& collider)
{
    collider.CheckConsistency();
    // The result is gathered in ok and tested once at the end. A NaN density fails both
    // comparisons and so counts as bad.
    bool ok = collider.GetDensity() >= 0.0f && collider.GetDensity() <= Collider2D::kMaxDensity && Finite(collider.GetOffset());
    if (collider.Is<BoxCollider2D>())
    {
        const BoxCollider2D& box = static_cast<BoxCollider2D&>(collider);
        // The size has a lower limit but no fixed upper one, hence the separate finite test:
        // infinity would pass the comparison with kMinSize.
        ok = ok && box.GetSize().x >= BoxCollider2D::kMinSize && box.GetSize().y >= BoxCollider2D::kMinSize && Finite(box.GetSize()) &&
             box.GetEdgeRadius() >= 0.0f && box.GetEdgeRadius() <= 1000000.0f;
    }
    else if (collider.Is<CircleCollider2D>())
    {
        const float r = static_cast<CircleCollider2D&>(collider).GetRadius();
        // A circle must also come out of the consistency check with its composite flag off,
        // whatever the bytes said.
        ok = ok && r >= 0.0001f && r <= 1000000.0f && !collider.GetUsedByComposite();
    }
    else
    {
        // The cast relies on the target producing just three classes. A fourth one added to the
        // type list needs its own branch before this one.
        const EdgeCollider2D& edge = static_cast<EdgeCollider2D&>(collider);
        ok = ok && edge.GetEdgeRadius() >= 0.0f && edge.GetEdgeRadius() <= 1000000.0f;
        for (const Vector2f& p : edge.GetPoints())
            ok = ok && Finite(p);
    }
    if (!ok)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysics2DClasses(); });
        started = true;
    }
    // Leaves before the hook is set, so every path that sets it also reaches the line that clears
    // it.
    if (size == 0)
        return 0;
    SetConsoleOutputHook(SilentCollider2DHook);
    // The first byte picks the class.
    const RuntimeTypeInfo* types[] = {TypeOf<BoxCollider2D>(), TypeOf<CircleCollider2D>(), TypeOf<EdgeCollider2D>()};
    // Wraps any byte onto the three types: 0 is the box, 4 % 3 = 1 the circle and 5 % 3 = 2 the
    // edge.
    const RuntimeTypeInfo* type = types[data[0] % 3];
    const std::vector<uint8_t> bytes(data + 1, data + size);

    Collider2D* collider = static_cast<Collider2D*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault));
    // The 2 is the highest version to stamp on the tree. The callback is handed a plain Object, so
    // it casts back to the collider base.
    ReadObjectEveryVersion(*collider, bytes, 2, [](Object& object) { CheckCollider(static_cast<Collider2D&>(object)); });
    DestroySingleObject(collider);
    SetConsoleOutputHook(nullptr);
    return 0;
}
