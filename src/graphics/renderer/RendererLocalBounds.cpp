/*
 * Answers bounds queries about a game object's renderer through a replaceable function pointer.
 * Both bounds queries call the installed function and differ only in the spriteFirst flag; the
 * static batch query reads the renderer directly.
 */
#include "graphics/renderer/RendererLocalBounds.h"

#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererBounds.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"

namespace
{
bool EngineRendererLocalBounds(const GameObject& go, bool spriteFirst, AABB& bounds)
{
    if (spriteFirst)
        if (const SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>())
        {
            const int32_t spriteID = renderer->GetSprite();
            // ID 0 is not looked up. A sprite renderer without a sprite, or whose ID resolves to
            // none, falls through to the generic bounds.
            if (const Sprite* sprite = spriteID != 0 ? dynamic_instanceID_cast<Sprite>(spriteID) : nullptr)
            {
                bounds = sprite->GetBounds(Vector2f(0.0f, 0.0f), renderer->GetFlipX(), renderer->GetFlipY());
                return true;
            }
        }
    // The collider sits on the renderer's transform: its bounds in that transform's space.
    return GetRendererBoundsInTransformSpace(go, bounds);
}

// Never null: it starts at the engine's lookup and the setter replaces null with it, so the
// queries call it unchecked.
RendererLocalBoundsFunction gRendererBounds = &EngineRendererLocalBounds;
} // namespace

void SetRendererLocalBoundsFunction(RendererLocalBoundsFunction function)
{
    gRendererBounds = function != nullptr ? function : &EngineRendererLocalBounds;
}

bool GetRendererLocalBounds(const GameObject& go, AABB& bounds) { return gRendererBounds(go, false, bounds); }

bool GetSpriteOrRendererBounds(const GameObject& go, AABB& bounds) { return gRendererBounds(go, true, bounds); }

bool IsRendererPartOfStaticBatch(const GameObject& go)
{
    // Not routed through the replaceable function, so an installed lookup has no effect here.
    const Renderer* renderer = static_cast<const Renderer*>(go.QueryComponentByType(TypeOf<Renderer>()));
    return renderer != nullptr && renderer->GetStaticBatchSubMeshCount() != 0;
}
