/*
 * Wraps one process-wide double cache behind free functions that reach it through an atomic
 * pointer. CreateTextureIdMap must run before entries can be stored; without a map, lookups give 0
 * and removals give false. An ID's native texture is replaced by removing the entry and then
 * setting it, since setting alone keeps the old one.
 */
#include "gfx/caches/TextureIdMap.h"

#include "gfx/caches/GfxDoubleCache.h"

namespace
{
typedef GfxDoubleCache<TextureID, intptr_t> TextureIdMap;

// Published with a release store; every operation reads it with an acquiring load.
std::atomic<TextureIdMap*> gTextureIdMap{nullptr};

TextureIdMap* LoadMap()
{
    return gTextureIdMap.load(std::memory_order_acquire);
}
}

void CreateTextureIdMap()
{
    if (LoadMap() != nullptr)
        return;
    gTextureIdMap.store(TOLVA_NEW(TextureIdMap, kMemRenderer)(), std::memory_order_release);
}

void DestroyTextureIdMap()
{
    // Clearing the pointer before the delete makes later calls find no map, but a call that
    // already loaded it must have finished.
    TextureIdMap* map = gTextureIdMap.exchange(nullptr, std::memory_order_acq_rel);
    DeleteLabelled(map, kMemRenderer);
}

bool IsTextureIdMapCreated()
{
    return LoadMap() != nullptr;
}

intptr_t TextureIdMapGet(TextureID texture)
{
    TextureIdMap* map = LoadMap();
    return map != nullptr ? map->Get(texture, 0) : 0;
}

intptr_t TextureIdMapSet(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMap* map = LoadMap();
    if (map == nullptr)
    {
        ErrorString("The texture ID map does not exist: the native texture is not registered");
        return 0;
    }
    return map->Set(texture, nativeTexture);
}

bool TextureIdMapRemove(TextureID texture)
{
    TextureIdMap* map = LoadMap();
    return map != nullptr && map->Remove(texture);
}
