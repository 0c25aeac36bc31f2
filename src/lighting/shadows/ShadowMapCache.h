#pragma once
// A camera's shadow maps of the current frame: the forward loops look a light up before
// drawing its shadows and store what they drew, so later passes of the frame reuse the map.
// The camera clears the cache when its rendering ends, which gives every map back to the
// temporary render textures.
#include <cstdint>
#include <functional>
#include <map>

#include "camera/lighting/LightingServices.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemoryManager.h"

class RenderTexture;

// A light's shadow data as its shadows were drawn for the camera.
struct CachedShadowData
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    Vector4f lightShadowData;
    int32_t cascadeCount = 0;
    float splitDistances[5] = {};
    Vector4f splitSpheres[4];
    int32_t shadowType = 0;
};

class LightShadowMapCache final : public ShadowMapCache
{
public:
    LightShadowMapCache() = default;
    // Gives the maps back as Clear does.
    ~LightShadowMapCache() override;
    LightShadowMapCache(const LightShadowMapCache&) = delete;
    LightShadowMapCache& operator=(const LightShadowMapCache&) = delete;

    // Each entry's map goes back to the temporary render textures, then the entries go.
    void Clear() override;
    // The light's entry (key: the light's owner instance ID), or null.
    const CachedShadowData* Find(int32_t key) const;
    // Copies the data in; a light already present keeps its first entry (returns false).
    bool Insert(int32_t key, const CachedShadowData& data);
    // The light's map becomes another one (a map collected into the screen-space map gave the
    // first one back); false without an entry.
    bool ReplaceShadowMap(int32_t key, RenderTexture* map);
    int32_t GetCount() const { return int32_t(m_Entries.size()); }

    // The entries' nodes are shadow memory, so memory reports show the cache under shadows.
    typedef std::map<int32_t, CachedShadowData, std::less<int32_t>,
                     stl_allocator<std::pair<const int32_t, CachedShadowData>, kMemShadowId, 16>>
        EntryMap;

private:
    EntryMap m_Entries;
};
