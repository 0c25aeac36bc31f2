#pragma once
// The vertex attribute names GLSL programs read their channels through, in the older "_gles"
// scheme and the cross-compiled "in_" scheme, and their binding to locations before a link.
#include <cstdint>

struct GlslAttributeNameGLES
{
    const char* name;
    // Engine vertex channel: 0 position, 1 normal, 2 colour, 3 to 6 texture coordinates, 7 tangent.
    int32_t channel;
};

constexpr int32_t kGlslAttributeNameCount = 18;
extern const GlslAttributeNameGLES kGlslAttributeNameTable[kGlslAttributeNameCount];

// Binds every known name found in the vertex text (a plain substring search) before the link.
// Locations follow channels: each channel the text reads takes the next location, in channel
// order, and both names of one channel share it, so the locations match those the vertex
// declaration gives a draw's channels. False, after logging, when the text reads more channels
// than the device has attributes; the mask is written only on success.
bool BindGlslVertexAttributes(const char* vertexText, uint32_t program, uint32_t& outChannelMask);
