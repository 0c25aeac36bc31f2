/*
 * Refreshes the transform data of a game object's renderer and then carries its local box through
 * a matrix to give the box that callers receive.
 */
#include "graphics/renderer/RendererBounds.h"

#include "core/math/Intersection.h"
#include "core/math/Matrix4x4f.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

bool GetRendererBoundsInTransformSpace(const GameObject& gameObject, AABB& out)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByType(TypeOf<Renderer>()));
    if (renderer == nullptr)
    {
        out = kZeroAABB;
        return false;
    }
    // The transform data may be stale until the next frame's update: refresh it first.
    renderer->UpdateTransformDataNow();
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    // Only a box with all three extents zero counts as empty; a flat one, such as a quad with a
    // single zero extent, goes on.
    if (info.localBounds.extent == Vector3f(0, 0, 0))
    {
        out = kZeroAABB;
        return false;
    }
    Matrix4x4f toTransform = info.worldMatrix;
    // The product is written to toTransform but read from info.worldMatrix, so the output is not
    // also an input.
    if (const Transform* transform = renderer->GetStaticBatchTransform())
        MultiplyMatrices4x4(transform->GetWorldToLocalMatrix(), info.worldMatrix, toTransform);
    TransformAABB(info.localBounds, toTransform, out);
    return true;
}
