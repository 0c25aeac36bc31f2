#pragma once
// The one accessor through which mesh, sprite and UI code reads or writes a single vertex
// channel of a vertex block as a strided array. The vertex block itself (its allocation,
// layout choice and upload) belongs to the mesh code; here is only what the accessor reads.
#include <cstddef>
#include <cstdint>

// Channel numbers.
enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

inline constexpr int kMaxVertexStreams = 4;

struct ChannelInfo
{
    uint8_t stream = 0;    // index into the stream table
    uint8_t offset = 0;    // byte offset of the value inside one vertex of that stream
    uint8_t format = 0;    // vertex format; 0 is 32-bit float
    uint8_t dimension = 0; // number of components; 0 = the channel is absent
    bool IsValid() const { return dimension != 0; }
};

struct StreamInfo
{
    uint32_t offset = 0; // byte offset of the stream inside the data block
    uint8_t stride = 0;  // bytes per vertex
};

// A pointer to one vertex's value and the byte distance to the next vertex's value. Walk from
// a begin iterator (vertex 0) to an end iterator (vertex count) by adding the stride.
template<typename T>
struct StrideIterator
{
    T* pointer = nullptr;
    uint64_t stride = 0;

    T& operator*() const { return *pointer; }
    T* operator->() const { return pointer; }
    StrideIterator& operator++()
    {
        pointer = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pointer) + stride);
        return *this;
    }
    bool operator==(const StrideIterator& o) const { return pointer == o.pointer; }
    bool operator!=(const StrideIterator& o) const { return pointer != o.pointer; }
};

class VertexData
{
public:
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* data = nullptr; // null when the vertex data holds no storage

    // Channel -1, no storage, or an absent channel: {null, 1}. No format check here (the
    // mesh's own begin/end do that).
    template<typename T>
    static StrideIterator<T> MakeStrideIterator(const VertexData& vertexData, int32_t channel, uint64_t vertexIndex)
    {
        StrideIterator<T> it;
        const uint8_t* address = ChannelAddress(vertexData, channel, vertexIndex, it.stride);
        it.pointer = reinterpret_cast<T*>(const_cast<uint8_t*>(address));
        return it;
    }

    // The address of a channel's value of one vertex and the stream stride (shared by every
    // element type). A channel number outside the table or a stream index outside the
    // stream table counts as an absent channel.
    static const uint8_t* ChannelAddress(const VertexData& vertexData, int32_t channel, uint64_t vertexIndex, uint64_t& stride);
};
