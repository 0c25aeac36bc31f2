/*
 * Maps a shader pass's channel mask to one of four statically registered vertex formats, so a
 * lookup is only bit tests and an array access.
 */
#include "gfx/batching/SpriteVertexFormats.h"

#include "gfx/mesh/VertexFormat.h"

namespace
{
// Registered in table order before main; resolved by StaticVertexFormat::InitializeAll.
StaticVertexFormat gSpriteVertexFormats[4] = {StaticVertexFormat(kSpriteVertexFormatMasks[0]),
                                              StaticVertexFormat(kSpriteVertexFormatMasks[1]),
                                              StaticVertexFormat(kSpriteVertexFormatMasks[2]),
                                              StaticVertexFormat(kSpriteVertexFormatMasks[3])};
constexpr uint32_t kSpriteNormalBit = 1u << 1;
constexpr uint32_t kSpriteTangentBit = 1u << 7;
} // namespace

int GetSpriteVertexFormatIndex(uint32_t channelMask)
{
    // Must follow the order of kSpriteVertexFormatMasks: 141 has only the tangent bit and gives 2,
    // 143 has both and gives 2 + 1 = 3.
    return ((channelMask & kSpriteTangentBit) != 0 ? 2 : 0) + ((channelMask & kSpriteNormalBit) != 0 ? 1 : 0);
}

StaticVertexFormat& GetSpriteVertexFormat(uint32_t channelMask)
{
    return gSpriteVertexFormats[GetSpriteVertexFormatIndex(channelMask)];
}
