#pragma once
// The scene-wide list of lights that cameras cull. Each entry holds one reference on a light's
// shared data, the scene-culling mask of the light's game object (all bits without a scene)
// and the Transform the light follows (none: the record's matrices are the caller's). No
// light component is registered on this platform, so only what is added here is culled; the
// list starts empty.
// The light system watches the followed transforms through the transform-change dispatch;
// a light whose transform moved is refreshed (copied on write, new matrices and derived
// values) before culling or the global illumination reads it.
// A registered light also keeps its entries in the halo list and the lens flare list while it
// qualifies for them (a light counts as active and enabled when it has no owner, or when its
// owner is an active game object or an enabled component of an active game object).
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
    void ApplyPendingTransformChange(const SharedLightData& light);

    // Copy on write of the entry's record: a record shared with others is replaced by a copy
    // that the entry's reference moves to.
    static void UnshareData(Entry& entry);
    // Unshare, matrices from the followed transform without scale, then colour and derived
    // values; the light's halo and flare move with it. Nothing without a transform.
    static void OnTransformChanged(Entry& entry);
    // Unshare, the cookie flag, the derived colour data, then the halo and the flare.
    void RefreshSharedData(Entry& entry);
    // With the draw-halo flag on an active and enabled light, its halo (taken when missing):
    // colour = the light's colour times the gamma-encoded halo strength of the render settings,
    // size = the strength times the range (area lights: the larger extent), the owner's layer
    // bit. Otherwise the halo is deleted.
    static void UpdateHalo(Entry& entry);
    // With a flare asset that resolves on an active and enabled light, its lens flare entry
    // (taken when missing) after any pending transform change: the light's colour, direction
    // or position, the render settings' flare strength and fade speed, the owner's layer bit;
    // the visibility ray ignores layers 1 and 2. Otherwise the entry is given up.
    void UpdateFlare(Entry& entry);
    // The halos (halos) and the flares (flares) of every light, after the render settings
    // changed their values.
    void UpdateHalosAndFlares(bool halos, bool flares);
    // RefreshSharedData on every light (after the graphics settings' light colour flags changed).
    void RefreshAllLights();
    // The light system's index in the transform-change dispatch (-1: not registered).
    int32_t GetTransformSystem() const { return m_TransformSystem; }

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    int32_t GetCount() const { return int32_t(m_Entries.size()); }

private:
    const Entry* FindEntry(const SharedLightData& light) const;
    // The dispatch the light system is registered with, when it is still the current one.
    TransformChangeDispatch* GetOwnDispatch() const;
    void SetTransformInterest(const Entry& entry, bool interested) const;
    void ReleaseTransformSystem();
    // The halo and flare entries follow the light's record (they hold no transform, which may
    // go away before the light does).
    static void PlaceHaloAndFlare(const SharedLightData& light);
    // Deletes the light's halo (halo) and gives up its flare entry (flare).
    static void ReleaseHaloAndFlare(SharedLightData& light, bool halo = true, bool flare = true);

    std::vector<Entry> m_Entries;
    int32_t m_NextHandle = 1;
    TransformChangeDispatch* m_Dispatch = nullptr;
    int32_t m_TransformSystem = -1;
};
