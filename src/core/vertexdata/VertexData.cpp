#include "core/vertexdata/VertexData.h"

const uint8_t* VertexData::ChannelAddress(const VertexData& vertexData, int32_t channel, uint64_t vertexIndex, uint64_t& stride)
{
    if (channel < 0 || channel >= kShaderChannelCount || vertexData.data == nullptr || !vertexData.channels[channel].IsValid() ||
        vertexData.channels[channel].stream >= kMaxVertexStreams)
    {
        stride = 1;
        return nullptr;
    }
    const ChannelInfo& info = vertexData.channels[channel];
    const StreamInfo& stream = vertexData.streams[info.stream];
    stride = stream.stride;
    // The stream offset and channel offset are summed in 32 bits, as the layout stores them.
    const uint32_t base = stream.offset + uint32_t(info.offset);
    return vertexData.data + base + vertexIndex * stride;
}
