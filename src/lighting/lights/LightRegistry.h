#pragma once
// The scene-wide list of lights that cameras cull. Each entry holds one reference on a light's
// shared data and the scene-culling mask of the light's game object (all bits without a
// scene). No light component is registered on this platform, so only what is added here is
// culled; the list starts empty.
#include <cstdint>
#include <vector>

struct SharedLightData;

class LightRegistry
{
public:
    struct Entry
    {
        SharedLightData* light = nullptr;
        uint64_t sceneMask = ~0ull;
        int32_t handle = 0;
    };

    static LightRegistry& Get();

    LightRegistry() = default;
    ~LightRegistry();
    LightRegistry(const LightRegistry&) = delete;
    LightRegistry& operator=(const LightRegistry&) = delete;

    // Takes a reference; returns the handle that removes the light again.
    int32_t Add(SharedLightData& light, uint64_t sceneMask = ~0ull);
    // Drops the entry's reference; false for an unknown handle.
    bool Remove(int32_t handle);
    // Replaces the entry's record (a light that copied its data on write); the registry
    // moves its reference to the new record.
    bool Replace(int32_t handle, SharedLightData& light);
    void Clear();

    // The light registered for the object of this instance ID (the light's owner); null for 0
    // and for objects no registered light belongs to.
    SharedLightData* FindByOwner(int32_t ownerInstanceID) const;
    // The brightest directional light (FindBrightestLight over every registered directional
    // light, whether visible or not); null when there is none.
    SharedLightData* FindMainLight() const;
    // The sun of a scene whose render settings name the object of this instance ID: its light
    // when registered, else the main light.
    SharedLightData* FindSun(int32_t sunInstanceID) const;

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    int32_t GetCount() const { return int32_t(m_Entries.size()); }

private:
    std::vector<Entry> m_Entries;
    int32_t m_NextHandle = 1;
};
