#pragma once
// The four vertex formats of single sprite draws: position, colour and first texture
// coordinates, with or without normals and tangents. They register at program load and get
// their resolved formats at graphics start-up (null before it and after shutdown).
#include <cstdint>

class StaticVertexFormat;

// Channel masks (bit i = shader channel i: 0 position, 1 normal, 2 colour, 3 first texture
// coordinates, 7 tangent) of formats 0..3.
inline constexpr uint32_t kSpriteVertexFormatMasks[4] = {13, 15, 141, 143};

// The format for the channels a shader pass needs: index = 2 x tangent + normal. Every other
// bit is ignored (position, colour and first texture coordinates are always in the format).
int GetSpriteVertexFormatIndex(uint32_t channelMask);
StaticVertexFormat& GetSpriteVertexFormat(uint32_t channelMask);
