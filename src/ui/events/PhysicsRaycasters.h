#pragma once
// TolvaEngine.UI physics raycasters: PhysicsRaycaster hits 3D colliders and Physics2DRaycaster
// 2D colliders along the ray of their camera. PhysicsQueryCache binds the physics queries at run
// time, so that without a physics module the raycasters find nothing instead of failing.
#include <algorithm>

#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/physics/Physics.h"
#include "api/physics2d/Physics2D.h"
#include "ui/events/RaycasterBase.h"

namespace TolvaEngine::UI
{
// The physics queries the UI uses, each bound when its module's query exists and its native is
// registered, or left null. One shared instance, built on first use and never rebuilt.
class PhysicsQueryCache : public System::Object
{
    CIL_CLASS(PhysicsQueryCache, System::Object)
public:
    using Hits3D = cilnat::Array<RaycastHit>;
    using Hits2D = cilnat::Array<RaycastHit2D>;
    using SingleRay3D = bool (*)(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask);
    using AllHits3D = cilnat::Ref<Hits3D> (*)(Ray ray, float maxDistance, int32_t layerMask);
    using SingleRay2D = RaycastHit2D (*)(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    using AllHits2D = cilnat::Ref<Hits2D> (*)(Ray ray, float distance, int32_t layerMask);
    using AllHitsInto2D = int32_t (*)(Ray ray, cilnat::Ref<Hits2D> buffer, float distance, int32_t layerMask);
    using AllHitsInto3D = int32_t (*)(Ray ray, cilnat::Ref<Hits3D> buffer, float distance, int32_t layerMask);

    // The bound queries, null when unbound; read through the typed accessors below.
    CIL_FIELD(public, void*, m_SingleRay3D);
    CIL_FIELD(public, void*, m_AllHits3D);
    CIL_FIELD(public, void*, m_SingleRay2D);
    CIL_FIELD(public, void*, m_AllHits2D);
    // The buffer-filling queries, made from the all-hits queries: the script API has no
    // buffer-filling ray query of its own.
    CIL_FIELD(public, void*, m_AllHitsInto2D);
    CIL_FIELD(public, void*, m_AllHitsInto3D);
    CIL_STATIC_FIELD(private, cilnat::Ref<PhysicsQueryCache>, s_Shared);

public:
    // Binds each query whose native the resolver finds.
    PhysicsQueryCache();
    void BindQueries(void* (*resolveNative)(const char* name));
    CIL_STATIC_METHOD(public, cilnat::Ref<PhysicsQueryCache>, get_shared, ());
    CIL_PROPERTY(shared, get_shared, );

    // Tested, never called: whether the graphic raycaster's blocking queries may run.
    SingleRay3D singleRay3D() const { return reinterpret_cast<SingleRay3D>(m_SingleRay3D); }
    AllHits3D allHits3D() const { return reinterpret_cast<AllHits3D>(m_AllHits3D); }
    SingleRay2D singleRay2D() const { return reinterpret_cast<SingleRay2D>(m_SingleRay2D); }
    AllHits2D allHits2D() const { return reinterpret_cast<AllHits2D>(m_AllHits2D); }
    AllHitsInto2D allHitsInto2D() const { return reinterpret_cast<AllHitsInto2D>(m_AllHitsInto2D); }
    AllHitsInto3D allHitsInto3D() const { return reinterpret_cast<AllHitsInto3D>(m_AllHitsInto3D); }

    // A buffer-filling query over an all-hits query: copies as many of its hits as the buffer
    // holds, in the order the query gave them, and returns that count.
    template <typename Hit, cilnat::Ref<cilnat::Array<Hit>> (*AllHits)(Ray, float, int32_t)>
    static int32_t FillFromAllHits(Ray ray, cilnat::Ref<cilnat::Array<Hit>> buffer, float distance, int32_t layerMask)
    {
        if (buffer.Get() == nullptr)
            return 0;
        const cilnat::Ref<cilnat::Array<Hit>> all = AllHits(ray, distance, layerMask);
        const int32_t count = all.Get() != nullptr ? std::min(all->Length(), buffer->Length()) : 0;
        for (int32_t i = 0; i < count; ++i)
            (*buffer)[i] = (*all)[i];
        return count;
    }
};

class PhysicsRaycaster : public RaycasterBase
{
    CIL_CLASS(PhysicsRaycaster, RaycasterBase)
public:
    using Hits3D = PhysicsQueryCache::Hits3D;

    CIL_RUNTIME_FIELD(protected, cilnat::Ref<Camera>, m_CameraCache);
    CIL_FIELD(protected, LayerMask, m_LayerMask, TolvaEngine::SerializeField) = LayerMask{-1};
    CIL_FIELD(protected, int32_t, m_MaxHits, TolvaEngine::SerializeField) = 0;
    CIL_RUNTIME_FIELD(protected, int32_t, m_HitBufferSize) = 0;
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<Hits3D>, m_HitBuffer);

public:
    PhysicsRaycaster() {}
    // The object's camera, else the main camera.
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Camera>, get_raycastCamera, ());
    CIL_VIRTUAL_METHOD(public, int32_t, get_cameraDepth, ());
    CIL_VIRTUAL_METHOD(public, int32_t, get_effectiveMask, ());
    CIL_METHOD(public, int32_t, get_layerMask, ()) { return m_LayerMask.m_Mask; }
    CIL_METHOD(public, void, set_layerMask, (int32_t value)) { m_LayerMask.m_Mask = value; }
    CIL_METHOD(public, int32_t, get_maxHits, ()) { return m_MaxHits; }
    CIL_METHOD(public, void, set_maxHits, (int32_t value)) { m_MaxHits = value; }
    CIL_PROPERTY(cameraDepth, get_cameraDepth, );
    CIL_PROPERTY(effectiveMask, get_effectiveMask, );
    CIL_PROPERTY(layerMask, get_layerMask, set_layerMask);
    CIL_PROPERTY(maxHits, get_maxHits, set_maxHits);
    CIL_OVERRIDE_METHOD(public, void, Raycast, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<ResultList> results));

    // The camera's ray through the record's position, and its length to the far clip plane.
    Ray ScreenRay(const cilnat::Ref<PointerEventInfo>& record, float& distance);
    // The length of a ray with that view-axis component from the near to the far clip plane:
    // +infinity for a ray parallel to the image plane.
    static float RayLength(float nearClip, float farClip, float directionZ);
};

class Physics2DRaycaster : public PhysicsRaycaster
{
    CIL_CLASS(Physics2DRaycaster, PhysicsRaycaster)
public:
    using Hits2D = PhysicsQueryCache::Hits2D;
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Hits2D>, m_HitBuffer2D);

public:
    Physics2DRaycaster() {}
    CIL_OVERRIDE_METHOD(public, void, Raycast, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<ResultList> results));
};
} // namespace TolvaEngine::UI
