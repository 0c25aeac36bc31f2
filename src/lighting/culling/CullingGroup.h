#pragma once
// Culling groups: scripts hand the engine an array of bounding spheres and learn, per camera,
// which are visible and into which distance band each falls. Every camera cull runs all
// active groups on jobs, waits, and reports the changes of the groups that target that
// camera as events to their managed objects.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "objects/base/Object.h"

class OcclusionQueries;
struct CullingParameters;

// State byte of a sphere: bit 7 visible, bits 0-6 the distance band.
inline constexpr uint8_t kCullingGroupVisibleBit = 0x80;
inline constexpr uint8_t kCullingGroupBandMask = 0x7F;

struct CullingGroupEventRecord
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEventRecord) == 8, "culling group events are 8 bytes");

class CullingGroup
{
public:
    CullingGroup();
    // Leaves the active list and releases both managed references.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Joins the end of the active list or leaves it; nothing when already so.
    void SetActive(bool active);
    bool IsActive() const { return m_ActiveIndex >= 0; }
    int32_t GetActiveIndex() const { return m_ActiveIndex; }

    // The caller's spheres (x, y, z, radius), not owned; the states are resized to match.
    void SetSpheres(const Vector4f* spheres, int32_t count);
    // Band distances in increasing order (kept squared); none switches bands off.
    void SetBandDistances(const float* distances, int32_t count);

    const Vector4f* GetSpheres() const { return m_Spheres; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    uint8_t* GetStates() { return m_CurrentStates.data(); }
    const uint8_t* GetStates() const { return m_CurrentStates.data(); }
    const uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }
    const dynamic_array<Vector4f>& GetBandThresholds() const { return m_BandThresholds; }
    int32_t GetBandCount() const { return m_BandCount; }
    // Distances are measured from the transform's world position when it resolves, else
    // from the position.
    Vector3f GetReferencePoint() const;

    ScriptingGCHandle managedObject;
    // The instance ID of the camera whose culling reports this group's events.
    int32_t targetCamera = 0;
    Vector3f referencePosition;
    int32_t referenceTransform = 0;
    // When false, a sphere beyond the last band loses its visible bit.
    bool beyondLastBand = false;
    ScriptingGCHandle secondReference;

private:
    friend class CullingGroupDispatch;
    int32_t m_ActiveIndex = -1;
    const Vector4f* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_CurrentStates{kMemCulling};
    dynamic_array<uint8_t> m_PreviousStates{kMemCulling};
    dynamic_array<Vector4f> m_BandThresholds{kMemCulling};
    int32_t m_BandCount = 0;
};

// The groups taking part in culling, in activation order.
const dynamic_array<CullingGroup*>& GetActiveCullingGroups();

// Hands a group's events to its managed object (the count may be 0).
typedef void (*CullingGroupEventSender)(CullingGroup& group, const CullingGroupEventRecord* events, int32_t count);
// Null: events go nowhere.
void SetCullingGroupEventSender(CullingGroupEventSender sender);

// Culls every active group for the camera on jobs (after the dependency), waits, then sends
// the events of the groups that target the camera. occlusion may be null. Returns the number
// of jobs it ran.
int32_t CullCullingGroups(const CullingParameters& parameters, int32_t cameraInstanceID, OcclusionQueries* occlusion,
                          JobWaitHandle dependency = JobWaitHandle());

// What the finalizer of an undisposed managed group logs before the group is destroyed.
inline constexpr char kCullingGroupNotDisposedMessage[] =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.";
// The managed Dispose and finalizer paths: destroy the group (null does nothing); the
// finalizer form logs the message first.
void DestroyCullingGroup(CullingGroup* group);
void DestroyUndisposedCullingGroup(CullingGroup* group);
CullingGroup* CreateCullingGroup();
