#pragma once
// The lights that can affect one camera's view (CulledLightList) and the culling that builds
// it (CullLights): the registry's lights are filtered, the local ones tested against the
// culling planes on jobs and given screen rectangles, and the list is assembled in the order
// the render loops read: directional lights (the main one first), on-screen spots, on-screen
// points, off-screen spots, off-screen points.
#include <cstdint>

#include "camera/lighting/LightingServices.h"
#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Plane.h"
#include "core/math/Rectf.h"
#include "core/math/Sphere.h"
#include "lighting/lights/SharedLightData.h"

struct ShadowedLight;

struct CulledLight
{
    // One reference held while the record is in a list.
    SharedLightData* light = nullptr;
    LightBakingOutput bakingOutput;
    // Left to the render loops.
    int32_t index = -1;
    bool mayCastVisibleShadows = false;
    bool onScreen = false;
    int32_t bakeMode = 0;
    uint32_t cullingMask = 0;
    bool nearPlaneCrossing = false;
    bool farPlaneCrossing = false;
    AABB bounds;
    // Per eye, in viewport units 0-1.
    Rectf screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    LightTextureParameters cookieParameters;
    int32_t renderMode = 0;
    int32_t type = 0;
    Sphere boundingSphere;
    Vector3f position;
    float range = 0.0f;
    float luminance = 0.0f;
    bool offScreen = false;
    // 1 for full strength.
    float fade = 1.0f;
};

enum CulledLightGroup : int32_t
{
    kCulledDirectional = 0,
    kCulledOnScreenSpot = 1,
    kCulledOnScreenPoint = 2,
    kCulledOffScreenSpot = 3,
    kCulledOffScreenPoint = 4,
    kCulledLightGroupCount = 5,
};

class CulledLightList
{
public:
    CulledLightList() = default;
    ~CulledLightList() { Clear(); }
    CulledLightList(const CulledLightList&) = delete;
    CulledLightList& operator=(const CulledLightList&) = delete;

    // Drops every record's reference, the counts and the flags.
    void Clear();
    // Takes a reference on the record's light.
    void Append(const CulledLight& light, CulledLightGroup group);

    int32_t GetCount() const { return int32_t(m_Lights.size()); }
    const CulledLight& operator[](int32_t i) const { return m_Lights[size_t(i)]; }
    const CulledLight* GetLights() const { return m_Lights.data(); }
    int32_t GetGroupCount(CulledLightGroup group) const { return m_Counts[group]; }
    // The index of the first record of the group.
    int32_t GetGroupStart(CulledLightGroup group) const;
    bool IsOffScreenIndex(int32_t index) const { return index >= GetGroupStart(kCulledOffScreenSpot); }

    // The render loops' records of the lights, made on first request (ToActiveLightRecords).
    dynamic_array<ActiveLight> activeLightRecords{kMemTempJobAlloc};
    // The caster culling of the lights that may cast visible shadows, in list order; a light's
    // record names its entry by shadowCullingIndex.
    dynamic_array<ShadowedLight*> shadowedLights{kMemTempJobAlloc};

    bool hasMainLight = false;
    bool directionalHasShadows = false;
    // A directional (resp. local) light baked as mixed with the shadow-mask mode.
    bool directionalShadowMask = false;
    bool localShadowMask = false;
    bool reserved = false;

private:
    dynamic_array<CulledLight> m_Lights{kMemTempJobAlloc};
    int32_t m_Counts[kCulledLightGroupCount] = {};
};

// What CullLights takes of the camera's culling and shadow-culling data.
struct LightCullingInput
{
    const Plane* cullingPlanes = nullptr;
    int32_t cullingPlaneCount = 0;
    uint32_t lightMask = 0xFFFFFFFFu;
    uint64_t sceneMask = ~0ull;
    Vector3f cameraPosition;
    Vector3f viewDirection{0, 0, 1};
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    // One matrix per eye (two with stereo).
    Matrix4x4f viewProjection[2];
    bool stereo = false;
    // The shadow-culling data's caster sphere, when it has one.
    bool hasReceiverSphere = false;
    Sphere receiverSphere;
    float receiverRadiusSquared = 0.0f;
};

// What every light-culling job and hook reads: the camera plane (normal = view direction,
// distance -(view direction · camera position)), the far distance, whether shadows are
// possible at all and the light mask.
struct LightCullingJobData
{
    Plane cameraPlane;
    float farDistance = 0.0f;
    bool shadowsPossible = false;
    uint32_t lightMask = 0;
};

// GlobalCallbacks::lightCullingExtension extends the culling: its callbacks append ready-made
// records of the light type here and add their number to the count.
struct ExtraCulledLights
{
    dynamic_array<CulledLight> records{kMemTempJobAlloc};
};

// Culls the registry's lights for one camera into out (cleared first). The visibility jobs run
// after the dependency; the call returns when the list is complete.
void CullLights(const LightCullingInput& input, CulledLightList& out, JobWaitHandle dependency = JobWaitHandle());

// The light reaches shadow casters the camera can see: without a receiver sphere, its bounds
// are not wholly behind the camera plane; with one, the bounds' centre lies inside it or the
// box reaches into it.
bool LightShadowCasterTest(const LightCullingInput& input, const Plane& cameraPlane, const AABB& lightBounds);
