// Immediate-mode drawing of the device base: every device runs these bodies.
#include <cstring>

#include "core/logging/Log.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/VertexDeclaration.h"

namespace
{
// ImmediateVertex copies the whole vertex with this stride whatever the channel mask, so unused
// channels still take up space.
constexpr uint32_t kVertexStride = sizeof(ImmediateVertexData);
// Vertex channel format code of 32-bit floats.
constexpr uint8_t kChannelFormatFloat = 0;

// The 88-byte layout restricted to the channels of the mask.
VertexChannelsLayout ImmediateChannelsLayout(int32_t channelMask)
{
    struct Channel
    {
        uint8_t offset;
        uint8_t dimension;
    };
    // Offset in bytes and number of floats per channel. Each offset is the previous one plus 4
    // bytes per float: the four-float channel at 24 ends at 40, and the last used one at 76 ends
    // at 88. These must stay in step with ImmediateVertexData. The final entry has dimension 0 and
    // is skipped even if its mask bit is set.
    static const Channel kChannels[kShaderChannelCount] = {
        {0, 3}, {12, 3}, {24, 4}, {40, 3}, {52, 3}, {64, 3}, {76, 3}, {0, 0},
    };
    ChannelInfo channels[kShaderChannelCount];
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((channelMask & (1 << i)) == 0 || kChannels[i].dimension == 0)
            continue;
        channels[i].stream = 0;
        channels[i].offset = kChannels[i].offset;
        channels[i].format = kChannelFormatFloat;
        channels[i].dimension = kChannels[i].dimension;
    }
    static_assert(sizeof(channels) == sizeof(VertexChannelsLayout), "eight channel records make a layout");
    VertexChannelsLayout layout;
    std::memcpy(layout.words, channels, sizeof(channels));
    return layout;
}
}

// Incomplete primitives are rounded away: 7 vertices make 2 triangles. The strip cases test the
// count first because the unsigned subtraction would wrap to a huge number for too few vertices.
uint32_t GetImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t vertexCount)
{
    switch (type)
    {
        case kPrimitiveTriangles: return vertexCount / 3;
        case kPrimitiveTriangleStrip: return vertexCount >= 2 ? vertexCount - 2 : 0;
        case kPrimitiveQuads: return vertexCount / 4;
        case kPrimitiveLines: return vertexCount / 2;
        case kPrimitiveLineStrip: return vertexCount >= 1 ? vertexCount - 1 : 0;
        case kPrimitivePoints: return vertexCount;
        default: return 0;
    }
}

// Used both by ImmediateBegin and by the refill in ImmediateVertex. The refill runs after Close,
// yet reads primitiveType here and channelMask at the next end, so Close must leave both alone.
bool GfxDevice::BeginImmediateChunk()
{
    DynamicVBOChunkHandle chunk;
    if (!GetDynamicVBO().GetChunkWithIndexSize(kVertexStride, ImmediateModeState::kChunkVertices, 0, 0,
                                               m_Immediate.primitiveType, &chunk) ||
        chunk.vbPtr == nullptr)
    {
        m_Immediate.Close();
        return false;
    }
    m_Immediate.chunk = chunk;
    m_Immediate.writePointer = static_cast<uint8_t*>(chunk.vbPtr);
    m_Immediate.vertexCount = 0;
    return true;
}

// Releases the chunk on every path, including a missing vertex shader or too few vertices for one
// primitive; only the draw is skipped then.
void GfxDevice::EndImmediateChunk()
{
    const uint32_t vertexCount = m_Immediate.vertexCount;
    const uint32_t primitives = GetImmediatePrimitiveCount(m_Immediate.primitiveType, vertexCount);
    bool error = false;
    if (!m_Immediate.noShaderCheck && !IsShaderActive(kShaderVertex))
    {
        ErrorString("GL.End requires material.SetPass before!");
        error = true;
    }
    DynamicVBO& vbo = GetDynamicVBO();
    VertexDeclaration* declaration = GetVertexDeclaration(ImmediateChannelsLayout(m_Immediate.channelMask));
    vbo.ReleaseChunk(m_Immediate.chunk, vertexCount, 0);
    if (primitives > 0 && !error)
        vbo.DrawChunk(m_Immediate.chunk, uint32_t(m_Immediate.channelMask), uint32_t(m_Immediate.channelMask), declaration,
                      nullptr, 0);
    m_Immediate.Close();
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, int32_t channelMask)
{
    // A Begin inside an open one is ignored, so the running type, mask and vertices are kept.
    if (m_Immediate.writePointer != nullptr)
        return;
    m_Immediate.channelMask = channelMask == -1 ? ImmediateModeState::kAllChannels : channelMask;
    m_Immediate.primitiveType = type;
    m_Immediate.noShaderCheck = false;
    BeginImmediateChunk();
    // Attributes set during an earlier Begin/End pair do not leak into this one.
    m_Immediate.ResetCurrentVertex();
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.current.normal = Vector3f(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.current.color = ColorRGBAf{r, g, b, a};
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (Vector3f& texCoord : m_Immediate.current.texCoords)
        texCoord = Vector3f(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    // Units outside 0 to 3 are ignored rather than written past the array.
    if (unit >= 0 && unit < 4)
        m_Immediate.current.texCoords[unit] = Vector3f(x, y, z);
}

// Stores a snapshot of the current attributes with this position, so normal, colour and texture
// coordinates must be set before the vertex they belong to. They stay in force for later vertices
// until changed.
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeState& state = m_Immediate;
    if (state.writePointer == nullptr)
        return;
    state.current.position = Vector3f(x, y, z);
    std::memcpy(state.writePointer, &state.current, kVertexStride);
    state.writePointer += kVertexStride;
    ++state.vertexCount;
    if (state.vertexCount < ImmediateModeState::kChunkVertices - 1)
        return;
    const bool strip = state.primitiveType == kPrimitiveTriangleStrip;
    // One vertex before the chunk fills, a strip remembers it. The next call overwrites current
    // with the last vertex, so by then both vertices needed for the carry-over are at hand.
    if (state.vertexCount == ImmediateModeState::kChunkVertices - 1)
    {
        if (strip)
            state.saved = state.current;
        return;
    }
    // The chunk is full: draw it and go on in a fresh one of the same type. The current
    // vertex's attributes carry on; a strip carries its last two vertices over.
    EndImmediateChunk();
    // If no new chunk is available, writePointer stays null and the remaining vertices are dropped
    // until the next Begin.
    if (!BeginImmediateChunk() || !strip)
        return;
    // For a chunk of N vertices, the new one starts with numbers N-2 and N-1 counted from zero, so
    // the next vertex completes the triangle that spans the boundary.
    std::memcpy(state.writePointer, &state.saved, kVertexStride);
    std::memcpy(state.writePointer + kVertexStride, &state.current, kVertexStride);
    state.writePointer += 2 * kVertexStride;
    // The two copies bypass the normal counting above, so the count is set by hand.
    state.vertexCount = 2;
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate.writePointer != nullptr)
        EndImmediateChunk();
}
