#pragma once
// What the batching code reads of a mesh's vertex block: a view of its VertexData with the
// eight channel records, each stream's stride and the address of its first vertex. Plain
// memory, so a batch command can carry it; it never owns the bytes it points at.
#include <cstdint>

#include "core/vertexdata/VertexData.h"

struct MeshChannelLayout
{
    static constexpr int kMaxStreams = kMaxVertexStreams;

    ChannelInfo channels[kShaderChannelCount];
    uint32_t streamStrides[kMaxStreams] = {0, 0, 0, 0};
    const uint8_t* streamData[kMaxStreams] = {nullptr, nullptr, nullptr, nullptr};

    // The view of a vertex block (streams without data point nowhere).
    static MeshChannelLayout FromVertexData(const VertexData& vertexData)
    {
        MeshChannelLayout layout;
        for (int c = 0; c < kShaderChannelCount; ++c)
            layout.channels[c] = vertexData.channels[c];
        for (int s = 0; s < kMaxStreams; ++s)
        {
            layout.streamStrides[s] = vertexData.streams[s].stride;
            layout.streamData[s] = vertexData.data != nullptr && vertexData.streams[s].stride != 0
                                       ? vertexData.data + vertexData.streams[s].offset
                                       : nullptr;
        }
        return layout;
    }
};

// Bytes one vertex's value of the channel takes (0 for an absent channel).
inline uint32_t ChannelByteSize(const ChannelInfo& channel)
{
    return channel.CalcSize();
}
