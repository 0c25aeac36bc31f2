/*
 * Keeps heap-allocated records in the texture ID map as pointer-sized integers; a record belongs
 * to the map from EnterTextureRecordGLES until ForgetTextureRecordGLES frees it.
 */
#include "gles/TextureRecordGLES.h"

#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"

TextureRecordGLES* FindTextureRecordGLES(TextureID texture)
{
    return reinterpret_cast<TextureRecordGLES*>(TextureIdMapGet(texture));
}

TextureRecordGLES* NewTextureRecordGLES()
{
    return TOLVA_NEW(TextureRecordGLES, kMemGfxDevice)();
}

TextureRecordGLES* EnterTextureRecordGLES(TextureID texture, TextureRecordGLES* record)
{
    // The map's answer wins: when it is not the record passed in, that one is freed, so callers
    // must go on with the returned pointer.
    TextureRecordGLES* held = reinterpret_cast<TextureRecordGLES*>(TextureIdMapSet(texture, intptr_t(record)));
    if (held != record)
        TOLVA_DELETE(record, kMemGfxDevice);
    return held;
}

TextureRecordGLES* FindOrCreateTextureRecord(TextureID texture)
{
    if (TextureRecordGLES* record = FindTextureRecordGLES(texture))
        return record;
    if (!texture.IsValid())
        return nullptr;
    return EnterTextureRecordGLES(texture, NewTextureRecordGLES());
}

void ForgetTextureRecordGLES(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // Taken out of the map first, so no lookup can find a freed record.
    TextureIdMapRemove(texture);
    TOLVA_DELETE(record, kMemGfxDevice);
}
