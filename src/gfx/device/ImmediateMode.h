#pragma once
// The device's immediate-mode state: primitives drawn vertex by vertex straight into chunks of
// the device's DynamicVBO. One stream of 88-byte vertices: position, normal, colour and four
// texture coordinates; a chunk holds 768 of them and is drawn when it fills or at the end.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Vector3f.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

struct ImmediateVertexData
{
    Vector3f position;
    Vector3f normal;
    ColorRGBAf color;
    Vector3f texCoords[4];
};
static_assert(sizeof(ImmediateVertexData) == 88, "an immediate-mode vertex is 88 bytes");

struct ImmediateModeState
{
    static constexpr uint32_t kChunkVertices = 768;
    // Every channel the layout has: position, normal, colour, texture coordinates 0 to 3.
    static constexpr int32_t kAllChannels = 127;

    int32_t channelMask = 0;
    // Where the next vertex goes; null while no primitive is open.
    uint8_t* writePointer = nullptr;
    DynamicVBOChunkHandle chunk;
    ImmediateVertexData current;
    // The strip vertex before a full chunk's last, carried into the next chunk.
    ImmediateVertexData saved;
    GfxPrimitiveType primitiveType = kPrimitiveTriangles;
    uint32_t vertexCount = 0;
    bool noShaderCheck = false;

    // Position and normal 0, colour white, texture coordinates 0.
    void ResetCurrentVertex()
    {
        current = ImmediateVertexData();
        current.color = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    }
    // Forgets an open primitive without drawing it (its chunk is gone with the buffer).
    void Close()
    {
        writePointer = nullptr;
        chunk = DynamicVBOChunkHandle();
        vertexCount = 0;
    }
};

// Primitives of a vertex count: triangles n/3, strip n-2, quads n/4, lines n/2, line strip
// n-1, points n; 0 for other types and counts too small.
uint32_t GetImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t vertexCount);
