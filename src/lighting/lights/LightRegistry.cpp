/*
 * Holds the registered lights, each as one counted reference on a record that others may share,
 * and keeps those records in step with the transforms they follow. The transform-change dispatch
 * marks moved transforms; RefreshChangedLights collects them and hands every entry that follows
 * one to OnTransformChanged. A refresh unshares the record first, which can put another record in
 * the entry, so a pointer taken before it has to be read again from the entry.
 */
#include "lighting/lights/LightRegistry.h"

#include <algorithm>

#include "lighting/lights/SharedLightData.h"
#include "objects/base/Object.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

namespace
{
// Position, rotation and scale: the light's matrices follow the first two, and a scale
// change is taken as a change of its pose too.
constexpr uint32_t kLightTransformInterests = (1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale);

Transform* FindTransform(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<Transform>(instanceID) : nullptr;
}
} // namespace

LightRegistry& LightRegistry::Get()
{
    static LightRegistry registry;
    return registry;
}

LightRegistry::~LightRegistry()
{
    // Clear goes first: withdrawing a light's interest needs the system index, which
    // ReleaseTransformSystem resets to -1.
    Clear();
    ReleaseTransformSystem();
}

int32_t LightRegistry::Add(SharedLightData& light, uint64_t sceneMask, int32_t transformInstanceID)
{
    light.AddRef();
    // Handles count up from 1 and are not reused after Remove or Clear, so an old handle does not
    // match a later light.
    const int32_t handle = m_NextHandle++;
    m_Entries.push_back({&light, sceneMask, handle, transformInstanceID});
    if (transformInstanceID != 0)
    {
        // Registration waits for the first light with a transform, and is repeated when the
        // current dispatch is no longer the one registered with.
        if (GetOwnDispatch() == nullptr)
        {
            m_Dispatch = GetTransformChangeDispatchPtr();
            m_TransformSystem = m_Dispatch != nullptr ? m_Dispatch->RegisterSystem(kLightTransformInterests) : -1;
        }
        SetTransformInterest(m_Entries.back(), true);
        OnTransformChanged(m_Entries.back());
    }
    return handle;
}

TransformChangeDispatch* LightRegistry::GetOwnDispatch() const
{
    // Only the dispatch the system was registered with: a later one may have given the same
    // index to another system.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    return dispatch != nullptr && dispatch == m_Dispatch && m_TransformSystem >= 0 ? dispatch : nullptr;
}

void LightRegistry::SetTransformInterest(const Entry& entry, bool interested) const
{
    TransformChangeDispatch* dispatch = GetOwnDispatch();
    const Transform* transform = FindTransform(entry.transformInstanceID);
    if (dispatch == nullptr || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(access.hierarchy, access.index, m_TransformSystem, interested);
}

void LightRegistry::ReleaseTransformSystem()
{
    if (TransformChangeDispatch* dispatch = GetOwnDispatch())
        dispatch->UnregisterSystem(m_TransformSystem);
    m_Dispatch = nullptr;
    m_TransformSystem = -1;
}

void LightRegistry::UnshareData(Entry& entry) { UnshareLightData(entry.light); }

void LightRegistry::OnTransformChanged(Entry& entry)
{
    const Transform* transform = FindTransform(entry.transformInstanceID);
    if (transform == nullptr)
        return;
    UnshareData(entry);
    // Read after the unshare, which may have replaced entry.light; a reference taken earlier could
    // write to a record others share.
    SharedLightData& light = *entry.light;
    light.UpdateMatrices(transform->GetPosition(), transform->GetRotation());
    light.PrecalcDerived();
    PlaceHaloAndFlare(light);
}

void LightRegistry::RefreshSharedData(Entry& entry)
{
    UnshareData(entry);
    SharedLightData& light = *entry.light;
    light.hasCookie = light.cookie != nullptr;
    light.PrecalcDerived();
    UpdateHalo(entry);
    UpdateFlare(entry);
}

void LightRegistry::UpdateHalosAndFlares(bool halos, bool flares)
{
    // UpdateFlare may refresh other entries on the way, but that swaps their records and leaves
    // the vector's size alone, so the loop stays valid.
    for (Entry& entry : m_Entries)
    {
        if (halos)
            UpdateHalo(entry);
        if (flares)
            UpdateFlare(entry);
    }
}

void LightRegistry::RefreshAllLights()
{
    for (Entry& entry : m_Entries)
        RefreshSharedData(entry);
}

const LightRegistry::Entry* LightRegistry::FindEntry(const SharedLightData& light) const
{
    for (const Entry& entry : m_Entries)
        if (entry.light == &light)
            return &entry;
    return nullptr;
}

bool LightRegistry::IsLightTransformCurrent(const SharedLightData& light) const
{
    const Entry* entry = FindEntry(light);
    if (entry == nullptr)
        return false;
    const Transform* transform = FindTransform(entry->transformInstanceID);
    if (transform == nullptr || GetOwnDispatch() == nullptr)
        return true;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return true;
    // One bit per system: for system 3 the bit is 8, so a mask of 10 means a pending change and a
    // mask of 2 means none. The 64-bit one allows indices above 31.
    return (access.hierarchy->changeMasks[access.index] & (uint64_t(1) << m_TransformSystem)) == 0;
}

void LightRegistry::RefreshChangedLights()
{
    TransformChangeDispatch* dispatch = GetOwnDispatch();
    if (dispatch == nullptr)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // This clears the marks of all lights at once, so each returned transform has to be handled in
    // this loop or its change is lost.
    dispatch->GetAndClearChangedTransforms(m_TransformSystem, changed);
    for (const TransformAccess& access : changed)
    {
        const Transform* transform = access.hierarchy->transforms[access.index];
        if (transform == nullptr)
            continue;
        const int32_t id = transform->GetInstanceID();
        for (Entry& entry : m_Entries)
            if (entry.transformInstanceID == id)
                OnTransformChanged(entry);
    }
}

// An unregistered light counts as not current and triggers the refresh too. The refresh covers
// every changed light and may drop the registry's reference on this record, so the caller should
// go on with the entry's pointer.
void LightRegistry::ApplyPendingTransformChange(const SharedLightData& light)
{
    if (!IsLightTransformCurrent(light))
        RefreshChangedLights();
}

bool LightRegistry::Remove(int32_t handle)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [handle](const Entry& e) { return e.handle == handle; });
    if (found == m_Entries.end())
        return false;
    // Kept aside because erase destroys the entry; the reference is dropped last, as
    // ReleaseHaloAndFlare still writes to the record.
    SharedLightData* light = found->light;
    if (found->transformInstanceID != 0)
        SetTransformInterest(*found, false);
    ReleaseHaloAndFlare(*light);
    m_Entries.erase(found);
    light->Release();
    return true;
}

bool LightRegistry::Replace(int32_t handle, SharedLightData& light)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [handle](const Entry& e) { return e.handle == handle; });
    if (found == m_Entries.end())
        return false;
    // Taking the new reference first keeps a record alive that replaces itself: its count goes 1,
    // 2, 1 instead of reaching 0.
    light.AddRef();
    SharedLightData* old = found->light;
    found->light = &light;
    old->Release();
    return true;
}

void LightRegistry::Clear()
{
    std::vector<Entry> entries;
    entries.swap(m_Entries);
    for (Entry& entry : entries)
    {
        if (entry.transformInstanceID != 0)
            SetTransformInterest(entry, false);
        ReleaseHaloAndFlare(*entry.light);
        entry.light->Release();
    }
}

SharedLightData* LightRegistry::FindByOwner(int32_t ownerInstanceID) const
{
    // 0 marks a light without an owner; searching for it would return the first such light.
    if (ownerInstanceID == 0)
        return nullptr;
    for (const Entry& entry : m_Entries)
        if (entry.light->ownerInstanceID == ownerInstanceID)
            return entry.light;
    return nullptr;
}

SharedLightData* LightRegistry::FindMainLight(bool visibleOnly)
{
    std::vector<const SharedLightData*> directional;
    for (const Entry& entry : m_Entries)
    {
        if (entry.light->type != kLightDirectional)
            continue;
        if (visibleOnly)
        {
            // May replace entry.light, hence the visibility test and the push below read it again.
            ApplyPendingTransformChange(*entry.light);
            if (!IsLightVisible(*entry.light, 0xFFFFFFFFu))
                continue;
        }
        directional.push_back(entry.light);
    }
    // The result indexes the directional list, not m_Entries, and is negative when nothing
    // qualifies.
    const int32_t brightest = FindBrightestLight(directional.data(), int32_t(directional.size()));
    return brightest >= 0 ? const_cast<SharedLightData*>(directional[size_t(brightest)]) : nullptr;
}

SharedLightData* LightRegistry::FindSun(int32_t sunInstanceID)
{
    SharedLightData* sun = FindByOwner(sunInstanceID);
    return sun != nullptr ? sun : FindMainLight();
}
