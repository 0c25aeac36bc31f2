/*
 * Allocates and frees the byte block of the array-like textures; a new block is fully ready before
 * the old one is given up.
 */
#include "graphics/textures/PlainTextureData.h"

#include <cstring>

#include "core/memory/MemoryManager.h"

bool PlainTextureData::Allocate(uint64_t size, uint64_t spare, int32_t fill)
{
    const uint64_t total = size + spare;
    if (total == 0 || total > uint64_t(SIZE_MAX / 2))
        return false;
    uint8_t* data =
        static_cast<uint8_t*>(MemoryAllocate(size_t(total), 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data == nullptr)
        return false;
    if (fill >= 0 && fill <= 255)
        std::memset(data, fill, size_t(total));
    // The old block goes only now, so every failed return above leaves it intact.
    Free();
    m_Data = data;
    m_Size = size;
    return true;
}

void PlainTextureData::Free()
{
    if (m_Data != nullptr)
        TOLVA_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_Size = 0;
}
