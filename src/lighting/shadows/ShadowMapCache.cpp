/*
 * Keeps one shadow data record per key and holds the maps until Clear, which the destructor also
 * runs, returns them to the temporary render texture pool.
 */
#include "lighting/shadows/ShadowMapCache.h"

#include "graphics/rendertextures/RenderTextureHooks.h"

LightShadowMapCache::~LightShadowMapCache()
{
    Clear();
}

void LightShadowMapCache::Clear()
{
    // Emptied before the maps go back, so a pool that calls back into the cache sees none.
    EntryMap entries;
    entries.swap(m_Entries);
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    for (auto& entry : entries)
        if (entry.second.shadowMap != nullptr)
            pool.ReleaseTempBuffer(entry.second.shadowMap);
}

const CachedShadowData* LightShadowMapCache::Find(int32_t key) const
{
    const auto found = m_Entries.find(key);
    // Map nodes do not move, so this pointer survives later inserts and ends with Clear.
    return found != m_Entries.end() ? &found->second : nullptr;
}

bool LightShadowMapCache::Insert(int32_t key, const CachedShadowData& data)
{
    // On false the cache has not taken the new map and will not release it.
    return m_Entries.emplace(key, data).second;
}

bool LightShadowMapCache::ReplaceShadowMap(int32_t key, RenderTexture* map)
{
    const auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return false;
    found->second.shadowMap = map;
    return true;
}
