#pragma once
// The vertices of a mesh or sprite mesh: up to eight shader channels, each with its own
// component format and dimension, packed into up to four interleaved streams inside one
// allocated block. A record either owns its block or is a view of caller memory (a view is
// never freed). Layouts are always computed from the channel set, the stream assignment and
// the formats; stored offsets are never trusted.
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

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

// Channel sets: bit n is channel n.
enum ShaderChannelMask : uint32_t
{
    kShaderChannelMaskVertex = 1u << kShaderChannelVertex,
    kShaderChannelMaskNormal = 1u << kShaderChannelNormal,
    kShaderChannelMaskColor = 1u << kShaderChannelColor,
    kShaderChannelMaskTexCoord0 = 1u << kShaderChannelTexCoord0,
    kShaderChannelMaskTexCoord1 = 1u << kShaderChannelTexCoord1,
    kShaderChannelMaskTexCoord2 = 1u << kShaderChannelTexCoord2,
    kShaderChannelMaskTexCoord3 = 1u << kShaderChannelTexCoord3,
    kShaderChannelMaskTangent = 1u << kShaderChannelTangent,
    kShaderChannelMaskTexCoords = 0x78u,
    // Colour and the four texture coordinates: the channels batching copies untransformed.
    kShaderChannelMaskCopied = 0x7Cu,
    kShaderChannelMaskAll = 0xFFu,
};

// Component formats; the number is what files store.
enum VertexChannelFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatColor = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

inline constexpr int kMaxVertexStreams = 4;
inline constexpr int kMaxVertexChannelDimension = 4;
// The largest vertex block a layout may describe.
inline constexpr uint64_t kMaxVertexDataSize = uint64_t(2) << 30;
// How far a stored block may fall short of its layout and still be read (zero-filled).
inline constexpr uint64_t kMaxVertexDataShortfall = uint64_t(16) << 20;

// Bytes per component of a format (0 for a number outside the table).
uint32_t GetVertexFormatSize(uint32_t format);

// Format then dimension of one channel.
struct ChannelFormatPair
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};

struct ChannelInfo
{
    uint8_t stream = 0;    // the stream (0 to 3) that holds the channel
    uint8_t offset = 0;    // byte offset of the value inside one vertex of that stream
    uint8_t format = 0;    // VertexChannelFormat
    uint8_t dimension = 0; // number of components; 0 = the channel is absent
    bool IsValid() const { return dimension != 0; }
    // Bytes one vertex's value takes, kept in 8 bits like the layout's offsets.
    uint8_t CalcSize() const { return uint8_t(GetVertexFormatSize(format) * dimension); }
    bool operator==(const ChannelInfo&) const = default;
};
static_assert(sizeof(ChannelInfo) == 4, "a channel record is four bytes");

// The eight channel records in channel order: the key of the shared vertex formats.
struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator==(const VertexChannelLayout&) const = default;
};
static_assert(sizeof(VertexChannelLayout) == 32, "a channel layout is 32 bytes");

struct StreamInfo
{
    uint32_t offset = 0;      // byte offset of the stream's first vertex inside the block
    uint8_t stride = 0;       // bytes per vertex
    uint32_t channelMask = 0; // the channels this stream holds
    bool operator==(const StreamInfo&) const = default;
};
typedef StreamInfo VertexStream;

// Position, normal, colour, four texture coordinates and tangent with their usual formats.
extern const ChannelFormatPair kDefaultChannelFormats[kShaderChannelCount];
// Every channel in stream 0.
extern const uint32_t kSingleStreamChannelMasks[kMaxVertexStreams];
// Position, normal and tangent in stream 0; colour and texture coordinates in stream 1.
extern const uint32_t kSplitStreamChannelMasks[kMaxVertexStreams];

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
    uint8_t* data = nullptr; // null when the record holds no block

    VertexData() = default;
    // A new block with the source's vertex count, streams and formats holding the channels of
    // the mask that the source has; the values are copied.
    VertexData(const VertexData& source, uint32_t channelMask, MemLabelId label);
    // An owning record copies its block; a view copies as a view of the same memory.
    VertexData(const VertexData& other);
    VertexData(VertexData&& other) noexcept;
    VertexData& operator=(const VertexData&) = delete;
    VertexData& operator=(VertexData&& other) noexcept;
    ~VertexData();

    // Sets the channel records, streams, sizes, current channels and vertex count for the
    // wanted channels ((current & ~remove) | add); added channels take their format from
    // pairs, kept ones keep theirs. Touches neither the block nor its pointer. A layout past
    // kMaxVertexDataSize is refused with an error and leaves the record as it was.
    bool ComputeLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                       const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair pairs[kShaderChannelCount]);
    // ComputeLayout, then brings the block to the new layout keeping the values of the
    // channels that survive; new vertices and new channels read as zero bytes.
    bool Reshape(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                 const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair pairs[kShaderChannelCount]);
    // Frees the block and keeps the layout.
    void ReleaseData();
    // Describes caller memory as one channel in stream 0 at offset 0; never freed.
    void InitAsChannelView(void* memory, uint32_t vertexCount, ShaderChannel channel, ChannelFormatPair pair);

    void GetChannelFormats(ChannelFormatPair out[kShaderChannelCount]) const;
    void GetStreamChannelMasks(uint32_t out[kMaxVertexStreams]) const;
    const VertexChannelLayout& GetChannelLayout() const { return *reinterpret_cast<const VertexChannelLayout*>(channels); }

    // Colour bytes become 0xFF, every other channel 0, for the vertices of the range.
    void InitChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Reverses the bytes of every Float and Float16 component; other formats stay as stored.
    void SwapEndianness();
    void Swap(VertexData& other);

    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsBatchable() const { return m_Batchable; }
    bool OwnsData() const { return m_OwnsData; }
    uint8_t* GetDataPtr() const { return data; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }
    void SetMemLabel(MemLabelId label) { m_MemLabel = label; }
    uint8_t* GetChannelDataPtr(int channel) const;

    // ---- Reading the stored form (used by the transfer routine)
    // Takes the stored "m_CurrentChannels", "m_VertexCount" and channel records and rebuilds
    // the streams. Unknown record counts and records naming a stream, format or dimension
    // outside their tables are refused: error, no channels.
    void SetFromStoredChannels(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* records,
                               int32_t recordCount);
    // Frees the old block and makes a zero-filled one for the stored size; a stored size
    // smaller than the layout is logged and the block made as large as the layout, so every
    // channel access stays inside it. A shortfall past kMaxVertexDataShortfall drops the
    // channels instead. Returns where the stored bytes go (null for size 0).
    uint8_t* AllocateStoredData(uint64_t storedSize);

    // Channel -1, no storage, or an absent channel: {null, 1}.
    template<typename T>
    static StrideIterator<T> MakeStrideIterator(const VertexData& vertexData, int32_t channel, uint64_t vertexIndex)
    {
        StrideIterator<T> it;
        const uint8_t* address = ChannelAddress(vertexData, channel, vertexIndex, it.stride);
        it.pointer = reinterpret_cast<T*>(const_cast<uint8_t*>(address));
        return it;
    }

    // The address of a channel's value of one vertex and the stream stride. A channel number
    // outside the table or a stream index outside the stream table counts as absent.
    static const uint8_t* ChannelAddress(const VertexData& vertexData, int32_t channel, uint64_t vertexIndex,
                                         uint64_t& stride);

private:
    void FreeData();
    static uint8_t* AllocateBlock(uint64_t dataSize);
    void UpdateBatchable();

    uint32_t m_VertexSize = 0;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool m_Batchable = true;
    bool m_OwnsData = false;
    MemLabelId m_MemLabel = kMemVertexData;
};

// Running offsets of the channels of the mask in channel order; returns the summed size.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormatPair pairs[kShaderChannelCount],
                               uint8_t* offsets);
// Single-stream records for the channels of the mask; records of other channels are left.
uint32_t MakeVertexLayoutFromChannelMask(uint32_t channelMask, const ChannelFormatPair pairs[kShaderChannelCount],
                                         VertexChannelLayout& layout);
uint32_t MakeVertexLayoutFromChannelMasks(uint32_t primaryChannels, const ChannelFormatPair primaryPairs[kShaderChannelCount],
                                          uint32_t otherChannels, const ChannelFormatPair otherPairs[kShaderChannelCount],
                                          VertexChannelLayout& layout);

// Writes each channel of the mask from the source layout into the destination layout for
// vertices 0 to count - 1, converting format and dimension. Unsupported pairs are logged
// and leave their destination channel untouched.
void CopyConvertChannelData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo sourceStreams[kMaxVertexStreams],
                            const ChannelInfo sourceChannels[kShaderChannelCount], const uint8_t* source,
                            const StreamInfo destinationStreams[kMaxVertexStreams],
                            const ChannelInfo destinationChannels[kShaderChannelCount], uint8_t* destination);
void CopyConvertChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);
// The rule of the batching-capable flag: position, normal and tangent absent or Float, and
// the texture coordinates summing to a multiple of 4 bytes.
bool IsVertexDataBatchable(const ChannelInfo channels[kShaderChannelCount], uint32_t channelMask);
