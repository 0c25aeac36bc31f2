// Fuzz target: CRN blobs. The info query, opening, every level of every face into buffers of
// exactly the level's size (so an overrun is caught by the address sanitizer), and the
// texture-side decrunch with the blob's own sizes (up to 1024 x 1024).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "graphics/crunch/CrunchDecoder.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/DecrunchTextureData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // A copy of exactly the input's size, so reads past it are caught.
    const std::vector<uint8_t> blob(data, data + size);
    const uint32_t length = uint32_t(blob.size());
    crnd::CrnTextureInfo info = {};
    info.m_struct_size = crnd::kTextureInfoSize;
    if (!crnd::crnd_read_texture_info(blob.data(), length, &info))
        return 0;
    if (crnd::crnd_unpack_context context = crnd::crnd_open(blob.data(), length))
    {
        if (info.m_width <= 1024 && info.m_height <= 1024 && info.m_faces >= 1 && info.m_faces <= 6)
        {
            for (uint32_t level = 0; level < info.m_levels && level < 16; ++level)
            {
                const uint32_t w = std::max(1u, info.m_width >> level), h = std::max(1u, info.m_height >> level);
                const uint32_t pitch = (w + 3) / 4 * info.m_bytes_per_block;
                const uint32_t levelSize = std::max(pitch * ((h + 3) / 4), 8u);
                std::vector<std::vector<uint8_t>> faces(info.m_faces, std::vector<uint8_t>(levelSize));
                void* destinations[6] = {};
                for (uint32_t face = 0; face < info.m_faces; ++face)
                    destinations[face] = faces[face].data();
                crnd::crnd_decode_level(context, destinations, levelSize, 0, level);
            }
        }
        crnd::crnd_close(context);
    }
    if (info.m_width > 0 && info.m_width <= 1024 && info.m_height > 0 && info.m_height <= 1024)
    {
        uint32_t decodedSize = length;
        int32_t format = info.m_format >= 10 ? kTexFormatETC_RGB4Crunched : kTexFormatDXT1Crunched;
        const int32_t images = info.m_faces == 6 ? 6 : 1;
        if (uint8_t* decoded = DecrunchTextureData(blob.data(), decodedSize, format, int32_t(std::max(info.m_levels, 1u)),
                                                   int32_t(info.m_width), int32_t(info.m_height), images, kMemTempAlloc))
            TOLVA_FREE(kMemTempAlloc, decoded);
    }
    return 0;
}
