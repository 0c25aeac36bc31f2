#pragma once
// The scene-wide list of lights that cameras cull. Each entry holds one reference on a light's
// shared data, the scene-culling mask of the light's game object (all bits without a scene)
// and the Transform the light follows (none: the record's matrices are the caller's). No
// light component is registered on this platform, so only what is added here is culled; the
// list starts empty.
// The light system watches the followed transforms through the transform-change dispatch;
// a light whose transform moved is refreshed (copied on write, new matrices and derived
// values) before culling or the global illumination reads it.
#include <cstdint>
#include <vector>

struct SharedLightData;
class TransformChangeDispatch;

class LightRegistry
{
public:
    struct Entry
    {
        SharedLightData* light = nullptr;
        uint64_t sceneMask = ~0ull;
        int32_t handle = 0;
        // Instance ID of the followed Transform (0: none).
        int32_t transformInstanceID = 0;
    };

    static LightRegistry& Get();

    LightRegistry() = default;
    ~LightRegistry();
    LightRegistry(const LightRegistry&) = delete;
    LightRegistry& operator=(const LightRegistry&) = delete;

    // Takes a reference; returns the handle that removes the light again. With a transform the
    // light's record is refreshed from it at once and whenever the transform changes.
    int32_t Add(SharedLightData& light, uint64_t sceneMask = ~0ull, int32_t transformInstanceID = 0);
    // Drops the entry's reference; false for an unknown handle.
    bool Remove(int32_t handle);
    // Replaces the entry's record (a light that copied its data on write); the registry
    // moves its reference to the new record.
    bool Replace(int32_t handle, SharedLightData& light);
    void Clear();

    // The light registered for the object of this instance ID (the light's owner); null for 0
    // and for objects no registered light belongs to.
    SharedLightData* FindByOwner(int32_t ownerInstanceID) const;
    // The brightest directional light (FindBrightestLight over the registered directional
    // lights; with visibleOnly, only those that, refreshed first, are visible to every culling
    // mask); null when there is none.
    SharedLightData* FindMainLight(bool visibleOnly = false);
    // The sun of a scene whose render settings name the object of this instance ID: its light
    // when registered, else the main light.
    SharedLightData* FindSun(int32_t sunInstanceID);

    // False for a light that is not registered; otherwise true unless its transform has a
    // change pending for the light system.
    bool IsLightTransformCurrent(const SharedLightData& light) const;
    // Refreshes every light whose transform changed since the last call.
    void RefreshChangedLights();
    // RefreshChangedLights when the light's transform is not current.
    void RefreshLightBeforeUse(const SharedLightData& light);
    // The light system's index in the transform-change dispatch (-1: not registered).
    int32_t GetTransformSystem() const { return m_TransformSystem; }

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    int32_t GetCount() const { return int32_t(m_Entries.size()); }

private:
    const Entry* FindEntry(const SharedLightData& light) const;
    // The dispatch the light system is registered with, when it is still the current one.
    TransformChangeDispatch* GetOwnDispatch() const;
    void SetTransformInterest(const Entry& entry, bool interested) const;
    // Copy on write, matrices from the transform without scale, then colour and derived values.
    static void RefreshLight(Entry& entry);
    void ReleaseTransformSystem();

    std::vector<Entry> m_Entries;
    int32_t m_NextHandle = 1;
    TransformChangeDispatch* m_Dispatch = nullptr;
    int32_t m_TransformSystem = -1;
};
