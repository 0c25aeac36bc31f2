// The colliders' tiling extension, the outline record they read and the sprite services
// they call.
#include <cmath>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/colliders/ColliderTilingExtension.h"
#include "graphics/geometry/Polygon2D.h"
#include "physics2d/colliders/SpriteServices2D.h"

namespace
{
const SpriteServices2D* gSpriteServices = nullptr;

// The sprite module's polygon layout that follows the whole tiled or sliced area.
constexpr int kTiledPolygonLayoutMode = 3;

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

void SetSpriteServices2D(const SpriteServices2D* services) { gSpriteServices = services; }
const SpriteServices2D* GetSpriteServices2D() { return gSpriteServices; }

bool GenerateTiledColliderOutline2D(const SpriteTilingProperty& tiling, const Vector2f& corner0, const Vector2f& corner2,
                                    Polygon2D& out, float detail)
{
    out.Clear();
    if (gSpriteServices == nullptr || gSpriteServices->generateTiledColliderOutline == nullptr)
        return false;
    ColliderOutlineJob job{&tiling, corner0, corner2, &out, detail};
    RunAndWait(&RunColliderOutlineJob, &job);
    return true;
}

bool GenerateTiledPolygonOutline2D(const SpriteTilingProperty& tiling, const Polygon2D& source, Polygon2D& out, float detail)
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
    m_SpriteTilingProperty = property;
    OnTilingChanged();
}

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
