/*
 * Finds the colliders under a pointer by casting a camera ray through the 3D or 2D physics world
 * and appends a result for each hit. PhysicsQueryCache holds the query functions as pointers that
 * are null when the engine lacks the native, and both Raycast methods test them before calling.
 * ScreenRay turns the pointer into a ray and a length, get_effectiveMask limits the layers, and
 * m_MaxHits chooses between a new result array and a kept buffer. The 3D raycaster sorts its hits
 * by distance; the 2D one leaves them as returned.
 */
#include "ui/events/PhysicsRaycasters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/math/Mathf.h"
#include "api/rendering/Renderer.h"
#include "cilnat/RuntimeApi.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// These wrappers give each query one plain function with the signature the cache calls it by, so
// its address can be stored as an untyped pointer.
bool SingleRay3DQuery(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
{
    return Physics::Raycast(ray, hit, maxDistance, layerMask);
}
Ref<PhysicsQueryCache::Hits3D> AllHits3DQuery(Ray ray, float maxDistance, int32_t layerMask)
{
    return Physics::RaycastAll(ray, maxDistance, layerMask);
}
RaycastHit2D SingleRay2DQuery(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Physics2D::Raycast(origin, direction, distance, layerMask);
}
Ref<PhysicsQueryCache::Hits2D> AllHits2DQuery(Ray ray, float distance, int32_t layerMask)
{
    return Physics2D::GetRayIntersectionAll(ray, distance, layerMask);
}
} // namespace

// The script API's queries exist in this build; each is bound only when the engine registered
// the native it reaches, so that without a physics module nothing raises at every pointer.
PhysicsQueryCache::PhysicsQueryCache() { BindQueries(&RuntimeResolveInternalCall); }

void PhysicsQueryCache::BindQueries(void* (*resolveNative)(const char* name))
{
    auto BindWhenRegistered = [resolveNative](const char* native, void* query) { return resolveNative(native) != nullptr ? query : nullptr; };
    m_SingleRay3D = BindWhenRegistered("TolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast", reinterpret_cast<void*>(&SingleRay3DQuery));
    m_AllHits3D = BindWhenRegistered("TolvaEngine.Physics::INTERNAL_CALL_RaycastAll", reinterpret_cast<void*>(&AllHits3DQuery));
    m_SingleRay2D = BindWhenRegistered("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", reinterpret_cast<void*>(&SingleRay2DQuery));
    m_AllHits2D =
        BindWhenRegistered("TolvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", reinterpret_cast<void*>(&AllHits2DQuery));
    // Built on the all-hits query, so it depends on the same native as m_AllHits2D.
    m_AllHitsInto2D = BindWhenRegistered("TolvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                                         reinterpret_cast<void*>(&FillFromAllHits<RaycastHit2D, &AllHits2DQuery>));
    m_AllHitsInto3D = BindWhenRegistered("TolvaEngine.Physics::INTERNAL_CALL_RaycastAll",
                                         reinterpret_cast<void*>(&FillFromAllHits<RaycastHit, &AllHits3DQuery>));
}

Ref<PhysicsQueryCache> PhysicsQueryCache::get_shared()
{
    // Created on first use. The constructor resolves the natives, so the physics modules should be
    // registered by then.
    if (s_Shared.Get().Get() == nullptr)
        s_Shared = cilnat::NewObject<PhysicsQueryCache>();
    return s_Shared.Get();
}

// ---- 3D --------------------------------------------------------------------------------------

Ref<Camera> PhysicsRaycaster::get_raycastCamera()
{
    if (m_CameraCache == nullptr)
        m_CameraCache = GetComponent<Camera>();
    // The main camera is not cached, so a change of main camera takes effect at the next call.
    return m_CameraCache != nullptr ? m_CameraCache : Camera::get_main();
}

int32_t PhysicsRaycaster::get_cameraDepth()
{
    Ref<Camera> cam = get_raycastCamera();
    // The camera's depth loses its fraction here: 1.7 becomes 1.
    return cam != nullptr ? int32_t(cam->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_effectiveMask()
{
    Ref<Camera> cam = get_raycastCamera();
    // A layer can be hit when both the camera's culling mask and the layer mask include it: 0b0111
    // & 0b0101 gives 0b0101. Without a camera, -1 leaves all bits set.
    return cam != nullptr ? (cam->get_cullingMask() & m_LayerMask.m_Mask) : -1;
}

Ray PhysicsRaycaster::ScreenRay(const Ref<PointerEventInfo>& record, float& distance)
{
    // Must not be called without a camera: the result is used untested, and both Raycast methods
    // return early when there is none.
    Ref<Camera> cam = get_raycastCamera();
    Ray ray = cam->ScreenPointToRay(Vector3(record->position.x, record->position.y, 0.0f));
    distance = RayLength(cam->get_nearClipPlane(), cam->get_farClipPlane(), ray.get_direction().z);
    return ray;
}

float PhysicsRaycaster::RayLength(float nearClip, float farClip, float directionZ)
{
    // Stretches the clip range to the slant of the ray: near 0.3 and far 1000 give 999.7 for a z
    // of 1 and 1999.4 for 0.5. The absolute value keeps the length positive for a ray towards -Z;
    // a z near 0 yields infinity instead of a division by zero.
    return Mathf::Approximately(0.0f, directionZ) ? std::numeric_limits<float>::infinity() : std::fabs((farClip - nearClip) / directionZ);
}

void PhysicsRaycaster::Raycast(Ref<PointerEventInfo> record, Ref<ResultList> results)
{
    Ref<Camera> cam = get_raycastCamera();
    if (cam == nullptr || !cam->get_pixelRect().Contains(record->position))
        return;
    float distance = 0.0f;
    const Ray ray = ScreenRay(record, distance);
    Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_shared();
    int32_t count = 0;
    // Zero asks for all hits in a new array; any other value has the query fill a buffer instead.
    if (m_MaxHits == 0)
    {
        if (queries->allHits3D() == nullptr)
            return;
        m_HitBuffer = queries->allHits3D()(ray, distance, get_effectiveMask());
        count = m_HitBuffer.Get() != nullptr ? m_HitBuffer->Length() : 0;
    }
    else
    {
        if (queries->allHitsInto3D() == nullptr)
            return;
        if (m_HitBufferSize != m_MaxHits)
        {
            m_HitBuffer = Hits3D::New(m_MaxHits);
            m_HitBufferSize = m_MaxHits;
        }
        count = queries->allHitsInto3D()(ray, m_HitBuffer, distance, get_effectiveMask());
    }
    if (count == 0)
        return;
    RaycastHit* hits = m_HitBuffer->begin();
    // Just the first count elements belong to this query; a kept buffer can be longer and hold
    // older hits behind them.
    if (count > 1)
        std::sort(hits, hits + count, [](const RaycastHit& a, const RaycastHit& b) { return a.get_distance() < b.get_distance(); });
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit& hit = hits[i];
        RaycastResult result;
        result.set_gameObject(hit.get_collider()->get_gameObject());
        result.raycaster = Ref<RaycasterBase>(this);
        result.distance = hit.get_distance();
        // Taken after the sort, so nearer hits get lower indexes.
        result.index = float(results->Count());
        result.worldPosition = hit.get_point();
        result.worldNormal = hit.get_normal();
        result.screenPosition = record->position;
        results->Add(result);
    }
}

// ---- 2D --------------------------------------------------------------------------------------

void Physics2DRaycaster::Raycast(Ref<PointerEventInfo> record, Ref<ResultList> results)
{
    Ref<Camera> cam = get_raycastCamera();
    if (cam == nullptr)
        return;
    float distance = 0.0f;
    const Ray ray = ScreenRay(record, distance);
    Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_shared();
    int32_t count = 0;
    if (m_MaxHits == 0)
    {
        if (queries->allHits2D() == nullptr)
            return;
        m_HitBuffer2D = queries->allHits2D()(ray, distance, get_effectiveMask());
        count = m_HitBuffer2D.Get() != nullptr ? m_HitBuffer2D->Length() : 0;
    }
    else
    {
        if (queries->allHitsInto2D() == nullptr)
            return;
        if (m_HitBufferSize != m_MaxHits)
        {
            m_HitBuffer2D = Hits2D::New(m_MaxHits);
            m_HitBufferSize = m_MaxHits;
        }
        count = queries->allHitsInto2D()(ray, m_HitBuffer2D, distance, get_effectiveMask());
    }
    // The query's order is kept: the event system's sort orders the hits.
    const Vector3 camPosition = cam->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit2D hit = (*m_HitBuffer2D)[i];
        Ref<GameObject> obj = hit.get_collider()->get_gameObject();
        Ref<SpriteRenderer> renderer = obj->GetComponent<SpriteRenderer>();
        const Vector2 point = hit.get_point();
        const Vector2 normal = hit.get_normal();
        RaycastResult result;
        result.set_gameObject(obj);
        result.raycaster = Ref<RaycasterBase>(this);
        // Measured from the camera to the hit point on the z = 0 plane, not taken from the hit. A
        // camera at (0, 0, -10) and a point (3, 4) give the square root of 125, about 11.18.
        result.distance = Vector3::Distance(camPosition, Vector3(point.x, point.y, 0.0f));
        result.index = float(results->Count());
        // Objects without a SpriteRenderer count as layer 0, order 0.
        result.sortingLayer = renderer != nullptr ? renderer->get_sortingLayerID() : 0;
        result.sortingOrder = renderer != nullptr ? renderer->get_sortingOrder() : 0;
        result.worldPosition = Vector3(point.x, point.y, 0.0f);
        result.worldNormal = Vector3(normal.x, normal.y, 0.0f);
        result.screenPosition = record->position;
        results->Add(result);
    }
}
} // namespace TolvaEngine::UI
