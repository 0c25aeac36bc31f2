#pragma once
// What the batching code needs of a mesh's vertex data: for each of the eight channels where
// it lives (stream, byte offset, format, dimension), each stream's stride and data, and the
// submesh ranges (topologies are GfxPrimitiveType values). The mesh code fills it; the batching code only reads it.
#include <cstdint>

#include "core/vertexdata/VertexData.h"
#include "gfx/device/GfxDeviceTypes.h"

enum VertexChannel : int32_t
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord3 = 6,
    kVertexChannelTangent = 7,
    kVertexChannelCount = 8,
};

enum VertexChannelMask : uint32_t
{
    kVertexChannelMaskPosition = 1u << kVertexChannelPosition,
    kVertexChannelMaskNormal = 1u << kVertexChannelNormal,
    kVertexChannelMaskTangent = 1u << kVertexChannelTangent,
    // Colour and the four texture coordinates: the channels copied without a transform.
    kVertexChannelMaskCopied = 0x7Cu,
};

enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatUNorm8 = 2,
    kVertexFormatSNorm8 = 3,
    kVertexFormatUNorm16 = 4,
    kVertexFormatSNorm16 = 5,
    kVertexFormatUInt8 = 6,
    kVertexFormatSInt8 = 7,
    kVertexFormatUInt16 = 8,
    kVertexFormatSInt16 = 9,
    kVertexFormatUInt32 = 10,
    kVertexFormatSInt32 = 11,
    kVertexFormatCount = 12,
};

// Bytes per component of a vertex format (0 for an unknown one).
uint32_t GetVertexFormatSize(uint8_t format);

// Bytes one vertex's value of the channel takes (0 for an absent channel).
inline uint32_t ChannelByteSize(const ChannelInfo& channel) { return GetVertexFormatSize(channel.format) * channel.dimension; }

struct MeshChannelLayout
{
    static constexpr int kMaxStreams = 4;

    ChannelInfo channels[kVertexChannelCount];
    uint32_t streamStrides[kMaxStreams] = {0, 0, 0, 0};
    const uint8_t* streamData[kMaxStreams] = {nullptr, nullptr, nullptr, nullptr};
};

// A submesh: its index range and the vertex range it uses.
struct SubMeshRange
{
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};
