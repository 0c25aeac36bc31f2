// The colliders' tiling extension, the outline record they read and the sprite services
// they call.
#include <cmath>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "graphics/geometry/Polygon2D.h"
#include "graphics/geometry/TiledColliderPaths.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/colliders/ColliderTilingExtension.h"
#include "physics2d/colliders/SpriteServices2D.h"

namespace
{
// Tiled collider points closer than this are merged.
constexpr float kTiledPointTolerance = 0.0025f;
// Polygon outlines keep paths of at least a triangle.
constexpr int32_t kTiledMinimumPathSize = 3;

const SpriteRenderer* FindSpriteRenderer(const GameObject& go) { return go.QueryComponent<SpriteRenderer>(); }

bool EngineTilingProperty(const GameObject& go, SpriteTilingProperty& out)
{
    const SpriteRenderer* renderer = FindSpriteRenderer(go);
    if (renderer == nullptr)
        return false;
    out = renderer->MakeTilingProperty();
    return true;
}

// Packs the two opposite corners as x, y, x, y. The detail argument is ignored in favour of the
// fixed point tolerance, and the wait means `out` is complete on return.
void EngineTiledBox(const SpriteTilingProperty& tiling, const Vector2f& corner0, const Vector2f& corner2, Polygon2D& out, float)
{
    const float box[4] = {corner0.x, corner0.y, corner2.x, corner2.y};
    JobWaitHandle fence;
    ScheduleTiledBoxPath(fence, tiling, box, out, kTiledPointTolerance);
    WaitForJobCompletion(fence);
}

// Ignores both the layout mode and the detail; a replacement service still receives them.
void EngineTiledPolygon(const SpriteTilingProperty& tiling, int, const Polygon2D& source, Polygon2D& out, float)
{
    JobWaitHandle fence;
    ScheduleTiledPolygonPaths(fence, tiling, kTiledMinimumPathSize, source, out, kTiledPointTolerance);
    WaitForJobCompletion(fence);
}

// The sprite's stored physics shape, or one traced from its texture as a polygon collider's
// reset asks for it.
bool EngineSpriteOutline(const GameObject& go, Polygon2D& out)
{
    const SpriteRenderer* renderer = FindSpriteRenderer(go);
    // No renderer, sprite ID 0 and an ID that yields no Sprite all end in the same false, with
    // `out` untouched.
    const int32_t spriteID = renderer != nullptr ? renderer->GetSprite() : 0;
    const Sprite* sprite = spriteID != 0 ? dynamic_instanceID_cast<Sprite>(spriteID) : nullptr;
    if (sprite == nullptr)
        return false;
    out.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f), 200, 1, 0.25f);
    return true;
}

const SpriteServices2D kEngineSpriteServices = {&EngineTilingProperty, &EngineTiledBox, &EngineTiledPolygon, &EngineSpriteOutline};

// Starts at the engine's table and may be swapped or set to null. The outline jobs read it again
// when they run, so it must not change while an outline is being generated.
const SpriteServices2D* gSpriteServices = &kEngineSpriteServices;

// The sprite module's polygon layout that follows the whole tiled or sliced area.
constexpr int kTiledPolygonLayoutMode = 3;

// Arguments packed for a job function that takes a single pointer. It points at the caller's
// tiling and polygon and itself lives on the caller's stack, which holds because RunAndWait
// returns after the job has finished.
struct ColliderOutlineJob
{
    const SpriteTilingProperty* tiling;
    Vector2f corner0;
    Vector2f corner2;
    Polygon2D* out;
    float detail;
};

struct PolygonOutlineJob
{
    const SpriteTilingProperty* tiling;
    const Polygon2D* source;
    Polygon2D* out;
    float detail;
};

// Relies on GenerateTiledColliderOutline having checked the table and this entry for null. With
// the engine's services the call schedules a further job and waits for it, so a wait can happen
// inside a job.
void RunColliderOutlineJob(void* data)
{
    ColliderOutlineJob& job = *static_cast<ColliderOutlineJob*>(data);
    gSpriteServices->generateTiledColliderOutline(*job.tiling, job.corner0, job.corner2, *job.out, job.detail);
}

void RunPolygonOutlineJob(void* data)
{
    PolygonOutlineJob& job = *static_cast<PolygonOutlineJob*>(data);
    gSpriteServices->generateTiledPolygonOutline(*job.tiling, kTiledPolygonLayoutMode, *job.source, *job.out, job.detail);
}

// Runs the job on the job system and waits for it at once; on the calling thread when
// there is no job system.
void RunAndWait(JobFunc function, void* data)
{
    if (GetJobQueue() == nullptr)
    {
        function(data);
        return;
    }
    JobWaitHandle fence;
    SubmitJob(fence, function, data);
    WaitForJobCompletion(fence);
}
} // namespace

// Keeps the pointer without copying the table, so the table must outlive its use here. With null,
// the two outline generators and RefreshTilingFromRenderer return false.
void SetSpriteServices2D(const SpriteServices2D* services) { gSpriteServices = services; }
const SpriteServices2D* GetEngineSpriteServices2D() { return &kEngineSpriteServices; }
const SpriteServices2D* GetSpriteServices2D() { return gSpriteServices; }

bool GenerateTiledColliderOutline(const SpriteTilingProperty& tiling, const Vector2f& corner0, const Vector2f& corner2,
                                  Polygon2D& out, float detail)
{
    // Cleared before the service check, so a false return leaves an empty outline and not a stale
    // one. True means the service ran, not that it produced any path.
    out.Clear();
    if (gSpriteServices == nullptr || gSpriteServices->generateTiledColliderOutline == nullptr)
        return false;
    ColliderOutlineJob job{&tiling, corner0, corner2, &out, detail};
    RunAndWait(&RunColliderOutlineJob, &job);
    return true;
}

// `source` and `out` must be different polygons, because `out` is cleared before the job reads
// `source`.
bool GenerateTiledPolygonOutline(const SpriteTilingProperty& tiling, const Polygon2D& source, Polygon2D& out, float detail)
{
    out.Clear();
    if (gSpriteServices == nullptr || gSpriteServices->generateTiledPolygonOutline == nullptr)
        return false;
    PolygonOutlineJob job{&tiling, &source, &out, detail};
    RunAndWait(&RunPolygonOutlineJob, &job);
    return true;
}

// ---------------------------------------------------------------------------------------
void ColliderTilingExtension::OnSpriteTilingPropertyChange(const SpriteTilingProperty& property)
{
    if (property == m_SpriteTilingProperty)
        return;
    // Stored before the hook runs, so OnTilingChanged sees the new value and a repeat of the same
    // property stops at the comparison above.
    m_SpriteTilingProperty = property;
    OnTilingChanged();
}

// Pulls the tiling from the renderer, where OnSpriteTilingPropertyChange has it pushed in. It does
// not call OnTilingChanged: true tells the caller that the stored value changed, and false covers
// both an unchanged value and having nothing to read, in which case the old value stays.
bool ColliderTilingExtension::RefreshTilingFromRenderer(const GameObject* go)
{
    SpriteTilingProperty current;
    if (go == nullptr || gSpriteServices == nullptr || gSpriteServices->getTilingProperty == nullptr ||
        !gSpriteServices->getTilingProperty(*go, current))
        return false;
    if (current == m_SpriteTilingProperty)
        return false;
    m_SpriteTilingProperty = current;
    return true;
}
