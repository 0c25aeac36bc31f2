#pragma once
// Decoder of CRN blobs: entropy-coded DXT, BC4/BC5 and ETC block data built from shared
// endpoint and selector palettes. Self-contained: it uses only its memory hooks.
#include <cstddef>
#include <cstdint>

namespace crnd
{
constexpr uint32_t kTextureInfoSize = 40;

struct CrnTextureInfo
{
    uint32_t m_struct_size; // set to kTextureInfoSize by the caller
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_levels;
    uint32_t m_faces;
    uint32_t m_bytes_per_block;
    uint32_t m_userdata0;
    uint32_t m_userdata1;
    uint32_t m_format;
    uint32_t m_reserved;
};

// The reallocation hook behind every allocation: (block, size, out actual size, movable).
typedef void* (*crnd_realloc_func)(void* block, size_t size, size_t* actualSize, bool movable, void* userData);
void crnd_set_realloc_func(crnd_realloc_func function, void* userData);

void* crnd_malloc(size_t size, size_t* actualSize = nullptr);
void* crnd_realloc(void* block, size_t size, size_t* actualSize = nullptr, bool movable = true);
void crnd_free(void* block);

typedef void* crnd_unpack_context;

bool crnd_read_texture_info(const void* data, uint32_t size, CrnTextureInfo* info);
crnd_unpack_context crnd_open(const void* data, uint32_t size);
// Writes one level of every face; destinations holds one pointer per face of the blob (1 to 6).
bool crnd_decode_level(crnd_unpack_context context, void** destinations, uint32_t destinationSize, uint32_t rowPitch, uint32_t level);
bool crnd_close(crnd_unpack_context context);
} // namespace crnd
