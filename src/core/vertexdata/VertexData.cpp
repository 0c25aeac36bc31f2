/*
 * Works out how vertex channels are packed into interleaved streams, and allocates, reshapes,
 * converts and frees the block that holds their values. ComputeLayout writes only the records and
 * sizes, so a caller such as Reshape must then bring the block into line with m_DataSize. When a
 * stored record is read, SetFromStoredChannels has to run before AllocateStoredData, which
 * compares the stored size with the m_DataSize just computed. The data pointer and m_OwnsData
 * belong together: FreeData releases memory only when the flag is set, so a view merely lets go of
 * its pointer.
 */
#include "core/vertexdata/VertexData.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// Blocks carry 16 spare bytes at 32-byte alignment, so vector loads may read past the end.
constexpr uint64_t kBlockPadding = 16;
constexpr size_t kBlockAlignment = 32;

// Indexed by VertexChannelFormat, so the order must follow the enum. An entry left out at the end
// would silently become 0, and channels of that format would take no room.
constexpr uint8_t kFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

// Adds 15 and clears the low four bits: 0 stays 0, 16 stays 16 and 17 becomes 32.
uint64_t AlignTo16(uint64_t value)
{
    return (value + 15) & ~uint64_t(15);
}
} // namespace

const ChannelFormatPair kDefaultChannelFormats[kShaderChannelCount] = {
    {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatColor, 4}, {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4},
};
// Each row gives the channel set of one stream. 0x83 is bits 0, 1 and 7, and 0x7C is bits 2 to 6,
// so the split table covers all eight channels with none named twice.
const uint32_t kSingleStreamChannelMasks[kMaxVertexStreams] = {0xFF, 0, 0, 0};
const uint32_t kSplitStreamChannelMasks[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};

uint32_t GetVertexFormatSize(uint32_t format)
{
    return format < kVertexFormatCount ? kFormatSizes[format] : 0;
}

// Colour has no say in the result. The texture coordinates are judged by their sum and not one by
// one: two Float16 components give 4 bytes and pass, three give 6 and fail, yet two channels of 2
// bytes each pass together.
bool IsVertexDataBatchable(const ChannelInfo channels[kShaderChannelCount], uint32_t channelMask)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        if ((channelMask & (1u << channel)) != 0 && channels[channel].format != kVertexFormatFloat)
            return false;
    }
    uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) != 0)
            texCoordBytes += channels[channel].CalcSize();
    }
    return texCoordBytes % 4 == 0;
}

// The record starts empty, so every requested channel the source has counts as added and takes the
// source's format through pairs. If the allocation fails, the layout is set but data stays null,
// so callers have to check the pointer.
VertexData::VertexData(const VertexData& source, uint32_t channelMask, MemLabelId label) : m_MemLabel(label)
{
    uint32_t masks[kMaxVertexStreams];
    ChannelFormatPair pairs[kShaderChannelCount];
    source.GetStreamChannelMasks(masks);
    source.GetChannelFormats(pairs);
    if (!ComputeLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, masks, pairs))
        return;
    data = AllocateBlock(m_DataSize);
    m_OwnsData = data != nullptr;
    // A source without a block still yields an owned block here, with every value zero.
    if (data == nullptr || source.data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(data, source.data, size_t(m_DataSize));
    else
        CopyConvertChannelData(source.m_VertexCount, m_CurrentChannels, source.streams, source.channels, source.data, streams,
                               channels, data);
}

// Copying an owner goes through the filtering constructor with all of the owner's channels.
// Anything else, including a record with no block, is copied field by field with m_OwnsData left
// false, so a copied view is valid only as long as the caller's memory is.
VertexData::VertexData(const VertexData& other)
{
    if (other.m_OwnsData)
    {
        new (this) VertexData(other, other.m_CurrentChannels, other.m_MemLabel);
        return;
    }
    std::memcpy(channels, other.channels, sizeof(channels));
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams[s] = other.streams[s];
    data = other.data;
    m_VertexSize = other.m_VertexSize;
    m_CurrentChannels = other.m_CurrentChannels;
    m_VertexCount = other.m_VertexCount;
    m_DataSize = other.m_DataSize;
    m_Batchable = other.m_Batchable;
    m_MemLabel = other.m_MemLabel;
}

// The members already hold their defaults when the swap runs, so the source is left as an empty
// record that owns nothing.
VertexData::VertexData(VertexData&& other) noexcept
{
    Swap(other);
}

VertexData& VertexData::operator=(VertexData&& other) noexcept
{
    if (this != &other)
    {
        // The temporary takes the source's contents, leaving the source empty. After the swap it
        // holds this record's old block and frees it at the end of the scope.
        VertexData moved(std::move(other));
        Swap(moved);
    }
    return *this;
}

VertexData::~VertexData()
{
    FreeData();
}

// Clears the pointer and the flag even for a view, so calling it again does nothing. The layout
// and m_DataSize stay as they were.
void VertexData::FreeData()
{
    if (m_OwnsData && data != nullptr)
        TOLVA_FREE(kMemVertexData, data);
    data = nullptr;
    m_OwnsData = false;
}

// Zeroes the padding as well as the data. Reshape and AllocateStoredData rely on this for
// vertices, channels and missing bytes that nothing is copied into. A size of 0 still gives a real
// block of 16 bytes, and null means out of memory.
uint8_t* VertexData::AllocateBlock(uint64_t dataSize)
{
    const uint64_t bytes = dataSize + kBlockPadding;
    void* block = MemoryAllocate(size_t(bytes), kBlockAlignment, kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory,
                                 __FILE__, __LINE__);
    if (block != nullptr)
        std::memset(block, 0, size_t(bytes));
    return static_cast<uint8_t*>(block);
}

void VertexData::UpdateBatchable()
{
    m_Batchable = IsVertexDataBatchable(channels, m_CurrentChannels);
}

bool VertexData::ComputeLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                               const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair pairs[kShaderChannelCount])
{
    // Removal is applied before addition, so a channel in both sets stays and takes its new format
    // from pairs.
    const uint32_t wanted = ((m_CurrentChannels & ~removeChannels) | addChannels) & kShaderChannelMaskAll;
    ChannelInfo newChannels[kShaderChannelCount];
    // All work is done on local copies, so a layout refused below leaves the record untouched.
    std::memcpy(newChannels, channels, sizeof(newChannels));
    StreamInfo newStreams[kMaxVertexStreams];
    uint32_t current = 0;
    uint32_t vertexSize = 0;
    uint64_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = newStreams[s];
        // A channel named by two streams goes to the lower one, because current already holds it
        // when the later stream is reached. A wanted channel that no stream names is dropped from
        // the result.
        stream.channelMask = wanted & streamMasks[s] & ~current;
        if (stream.channelMask == 0)
            continue;
        current |= stream.channelMask;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = newChannels[c];
            info.stream = uint8_t(s);
            // Channels are packed in channel order without gaps, so the stride so far is the next
            // channel's offset. Eight channels of four Float components make 128 bytes, which
            // still fits the 8-bit fields.
            info.offset = stream.stride;
            if ((addChannels & (1u << c)) != 0)
            {
                info.format = pairs[c].format;
                info.dimension = pairs[c].dimension;
            }
            stream.stride = uint8_t(stream.stride + info.CalcSize());
        }
        // Each used stream starts on a 16-byte boundary, but the end of the last one is not
        // rounded. With 5 vertices and strides of 24 and 12, stream 0 takes 120 bytes, stream 1
        // starts at 128 and the data size is 188.
        offset = AlignTo16(offset);
        // The clamp keeps the cast from wrapping. A clamped offset never reaches the record, since
        // a total that large is refused below.
        stream.offset = uint32_t(std::min<uint64_t>(offset, UINT32_MAX));
        // Count times stride in 64 bits: a stored count cannot wrap the block size.
        offset += uint64_t(vertexCount) * stream.stride;
        vertexSize += stream.stride;
    }
    if (offset > kMaxVertexDataSize)
    {
        ErrorStringMsg("Vertex data layout of %llu bytes (%u vertices of %u bytes) exceeds the limit of %llu bytes",
                       (unsigned long long)offset, vertexCount, vertexSize, (unsigned long long)kMaxVertexDataSize);
        return false;
    }
    // Absent channels go back to an all-zero record. Otherwise a removed channel would still pass
    // IsValid, and ChannelAddress would hand out an address for it.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((current & (1u << c)) == 0)
            newChannels[c] = ChannelInfo();
    }
    std::memcpy(channels, newChannels, sizeof(channels));
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams[s] = newStreams[s];
    m_CurrentChannels = current;
    m_VertexCount = vertexCount;
    m_VertexSize = vertexSize;
    m_DataSize = offset;
    // Must follow the updates above, because it reads both the channel records and
    // m_CurrentChannels.
    UpdateBatchable();
    return true;
}

bool VertexData::Reshape(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                         const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair pairs[kShaderChannelCount])
{
    // ComputeLayout overwrites the records, so the old layout is saved first: the copy below needs
    // it to find the values in the old block.
    ChannelInfo oldChannels[kShaderChannelCount];
    std::memcpy(oldChannels, channels, sizeof(oldChannels));
    StreamInfo oldStreams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
        oldStreams[s] = streams[s];
    const uint32_t oldChannelMask = m_CurrentChannels;
    const uint32_t oldVertexCount = m_VertexCount;
    const uint64_t oldDataSize = m_DataSize;
    if (!ComputeLayout(vertexCount, addChannels, removeChannels, streamMasks, pairs))
        return false;

    // The channels and formats stay in the record without a block, so a later Reshape to a nonzero
    // count starts from zeroed memory.
    if (vertexCount == 0)
    {
        FreeData();
        return true;
    }
    // Channel records are four plain bytes and can be compared as memory. StreamInfo has padding
    // after its stride, so it is compared field by field. The stream offsets count too: if a new
    // vertex count moves a later stream, the block has to be rebuilt.
    bool sameLayout = std::memcmp(oldChannels, channels, sizeof(oldChannels)) == 0;
    for (int s = 0; s < kMaxVertexStreams && sameLayout; ++s)
        sameLayout = oldStreams[s] == streams[s];
    // Only an owned block may be resized in place. A view falls through to the copy below, after
    // which the record owns a block of its own and the caller's memory is left alone.
    if (data != nullptr && m_OwnsData && sameLayout)
    {
        if (m_DataSize != oldDataSize)
        {
            void* grown = MemoryReallocate(data, size_t(m_DataSize + kBlockPadding), kBlockAlignment, kMemVertexData,
                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (grown == nullptr)
            {
                FreeData();
                return false;
            }
            data = static_cast<uint8_t*>(grown);
            // Growing clears everything from the old end through the new padding: from 120 to 144
            // bytes, that is bytes 120 to 159. Shrinking clears just the 16 bytes after the new
            // end, which held vertex values until now.
            if (m_DataSize > oldDataSize)
                std::memset(data + oldDataSize, 0, size_t(m_DataSize + kBlockPadding - oldDataSize));
            else
                std::memset(data + m_DataSize, 0, size_t(kBlockPadding));
        }
        return true;
    }
    uint8_t* block = AllocateBlock(m_DataSize);
    if (data != nullptr && block != nullptr)
    {
        // Copies only the vertices and channels that both layouts have, so nothing is read past
        // the old data or written past the new.
        CopyConvertChannelData(std::min(vertexCount, oldVertexCount), oldChannelMask & m_CurrentChannels, oldStreams,
                               oldChannels, data, streams, channels, block);
    }
    // Has to come after the copy, which reads the old block. If the new allocation failed, the old
    // values are gone as well, and the record keeps its new layout with null data.
    FreeData();
    data = block;
    m_OwnsData = block != nullptr;
    return block != nullptr;
}

void VertexData::ReleaseData()
{
    FreeData();
}

// Any block held before is freed first, and a channel number out of range leaves an empty record.
// The memory must hold vertexCount times the stride, for example 1200 bytes for 100 vertices of
// three Floats, and must outlive the view.
void VertexData::InitAsChannelView(void* memory, uint32_t vertexCount, ShaderChannel channel, ChannelFormatPair pair)
{
    FreeData();
    *this = VertexData();
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    channels[channel] = ChannelInfo{0, 0, pair.format, pair.dimension};
    streams[0].channelMask = 1u << channel;
    streams[0].stride = channels[channel].CalcSize();
    m_CurrentChannels = 1u << channel;
    m_VertexSize = streams[0].stride;
    m_VertexCount = vertexCount;
    m_DataSize = uint64_t(vertexCount) * streams[0].stride;
    data = static_cast<uint8_t*>(memory);
    m_OwnsData = false;
    UpdateBatchable();
}

void VertexData::GetChannelFormats(ChannelFormatPair out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = ChannelFormatPair{channels[c].format, channels[c].dimension};
}

void VertexData::GetStreamChannelMasks(uint32_t out[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = streams[s].channelMask;
}

// Gives the address of vertex 0's value, or null when the channel is absent or there is no block.
// The pointer is writable even though the method is const.
uint8_t* VertexData::GetChannelDataPtr(int channel) const
{
    uint64_t stride = 0;
    return const_cast<uint8_t*>(ChannelAddress(*this, channel, 0, stride));
}

void VertexData::InitChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (data == nullptr || firstVertex >= m_VertexCount)
        return;
    // Clamping by subtraction avoids overflow in firstVertex + vertexCount, and the check above
    // keeps the subtraction from wrapping. With 100 vertices and a start of 90, any larger count
    // becomes 10.
    vertexCount = std::min(vertexCount, m_VertexCount - firstVertex);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & m_CurrentChannels & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = channels[c];
        const StreamInfo& stream = streams[info.stream];
        uint8_t* p = data + stream.offset + info.offset + uint64_t(firstVertex) * stream.stride;
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t v = 0; v < vertexCount; ++v, p += stream.stride)
            std::memset(p, value, info.CalcSize());
    }
}

// Works in place, on a view's memory too, and a second call restores the original bytes.
void VertexData::SwapEndianness()
{
    if (data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = streams[s];
        if (stream.stride == 0 || m_VertexCount == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = data + stream.offset + uint64_t(v) * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& info = channels[c];
                const uint32_t size = GetVertexFormatSize(info.format);
                if (info.format != kVertexFormatFloat && info.format != kVertexFormatFloat16)
                    continue;
                uint8_t* component = vertex + info.offset;
                for (int k = 0; k < info.dimension; ++k, component += size)
                {
                    // Swaps the outer bytes inwards: 0 with 3 and 1 with 2 for Float, just 0 with
                    // 1 for Float16.
                    for (uint32_t i = 0; i < size / 2; ++i)
                        std::swap(component[i], component[size - 1 - i]);
                }
            }
        }
    }
}

// Moving depends on this exchanging every member, so a new field has to be added here and to the
// view branch of the copy constructor. If data moved without m_OwnsData, a block would be leaked
// or caller memory freed.
void VertexData::Swap(VertexData& other)
{
    std::swap(channels, other.channels);
    std::swap(streams, other.streams);
    std::swap(data, other.data);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    std::swap(m_OwnsData, other.m_OwnsData);
    std::swap(m_MemLabel, other.m_MemLabel);
}

// Touches the layout only; the block is replaced afterwards by AllocateStoredData. Stored channel
// offsets are ignored, since ComputeLayout works them out again from stream, format and dimension.
void VertexData::SetFromStoredChannels(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* records,
                                       int32_t recordCount)
{
    ChannelInfo stored[kShaderChannelCount] = {};
    bool valid = true;
    // With no records the channel mask alone describes the vertex. For example, 0x2F keeps 0x0F
    // and turns bit 5 into 0x80, giving 0x8F.
    if (recordCount == 0)
    {
        // Files before channel records: bits 0 to 4 stay, the old tangent bit 5 becomes bit 7.
        currentChannels = (currentChannels & 0x1F) | ((currentChannels & 0x20) != 0 ? uint32_t(kShaderChannelMaskTangent) : 0u);
    }
    else if (recordCount == 6)
    {
        // In the six-record form the last record is the tangent, so it moves from index 5 to
        // channel 7. Texture coordinates 2 and 3 stay absent.
        for (int c = 0; c < 5; ++c)
            stored[c] = records[c];
        stored[kShaderChannelTangent] = records[5];
        // The size table counts Color as one byte per component, so four components are set,
        // whatever the record said, to make a 4-byte colour.
        if (stored[kShaderChannelColor].format == kVertexFormatColor)
            stored[kShaderChannelColor].dimension = 4;
    }
    else if (recordCount == kShaderChannelCount)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
            stored[c] = records[c];
    }
    else
    {
        ErrorString("Unknown shader channel count");
        valid = false;
    }
    // Stored records index the stream, format and size tables: refuse any outside them.
    for (int c = 0; c < kShaderChannelCount && valid; ++c)
    {
        // Records with dimension 0 are not checked because the code below never uses their stream
        // or format.
        const ChannelInfo& info = stored[c];
        if (info.dimension != 0 &&
            (info.stream >= kMaxVertexStreams || info.format >= kVertexFormatCount || info.dimension > kMaxVertexChannelDimension))
        {
            ErrorStringMsg("Invalid vertex channel record (channel %d: stream %d, format %d, dimension %d)", c, info.stream,
                           info.format, info.dimension);
            valid = false;
        }
    }
    // One bad record discards all of them. With the mask cleared too, the layout below ends up
    // with no channels, though it keeps the vertex count.
    if (!valid)
    {
        for (ChannelInfo& info : stored)
            info = ChannelInfo();
        currentChannels = 0;
    }

    uint32_t masks[kMaxVertexStreams] = {0, 0, 0, 0};
    ChannelFormatPair pairs[kShaderChannelCount];
    uint32_t bits = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        pairs[c] = ChannelFormatPair{stored[c].format, stored[c].dimension};
        if (stored[c].dimension != 0)
        {
            masks[stored[c].stream] |= 1u << c;
            bits |= 1u << c;
        }
    }
    // The layout is recomputed from scratch; whatever the record held before is dropped.
    for (ChannelInfo& info : channels)
        info = ChannelInfo();
    m_CurrentChannels = 0;
    // The records decide the channels as soon as one has a component, and the stored mask is then
    // ignored. Only without such a record does the mask apply, with default formats in a single
    // stream.
    bool laidOut;
    if (bits != 0)
        laidOut = ComputeLayout(vertexCount, bits, ~bits, masks, pairs);
    else
        laidOut = ComputeLayout(vertexCount, currentChannels, ~currentChannels, kSingleStreamChannelMasks,
                                kDefaultChannelFormats);
    // A refused layout leaves the old streams, sizes and vertex count in place while the channels
    // are already cleared. An empty layout, which cannot exceed the limit, brings them back into
    // agreement.
    if (!laidOut)
        ComputeLayout(0, 0, kShaderChannelMaskAll, kSingleStreamChannelMasks, kDefaultChannelFormats);
}

uint8_t* VertexData::AllocateStoredData(uint64_t storedSize)
{
    FreeData();
    uint64_t blockSize = storedSize;
    // The first test keeps the unsigned subtraction from wrapping. A layout of 40 MiB with 1 MiB
    // stored falls 39 MiB short and is dropped, while one that is 10 MiB short is filled up with
    // zeros.
    if (storedSize < m_DataSize && m_DataSize - storedSize > kMaxVertexDataShortfall)
    {
        // A few stored bytes cannot make a huge zero-filled block: the layout is dropped.
        ErrorStringMsg("Vertex data holds %llu bytes but its layout needs %llu; its channels are ignored",
                       (unsigned long long)storedSize, (unsigned long long)m_DataSize);
        // This sets m_DataSize to 0, so the next test fails and the block is sized for the stored
        // bytes alone. The caller still has somewhere to read them into.
        ComputeLayout(0, 0, kShaderChannelMaskAll, kSingleStreamChannelMasks, kDefaultChannelFormats);
    }
    if (storedSize < m_DataSize)
    {
        ErrorStringMsg("Vertex data holds %llu bytes but its layout needs %llu; the missing bytes read as zero",
                       (unsigned long long)storedSize, (unsigned long long)m_DataSize);
        blockSize = m_DataSize;
    }
    // When more bytes are stored than the layout needs, the extra ones are kept and counted in the
    // data size.
    m_DataSize = blockSize;
    data = AllocateBlock(blockSize);
    m_OwnsData = data != nullptr;
    // Null stands for both a failed allocation and nothing to read. In the second case the record
    // still owns its zeroed block.
    if (data == nullptr || storedSize == 0)
        return nullptr;
    return data;
}

// For an absent channel the begin and end iterators are both null and compare equal, so a loop
// over them runs zero times. The vertex index is not checked against the count, since an end
// iterator needs the address one past the last vertex.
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
    // With a stream offset of 128, a channel offset of 4 and a stride of 12, vertex 3 lies at 128
    // + 4 + 36 = 168.
    return vertexData.data + base + vertexIndex * stride;
}

// Offsets may be null when only the size is wanted, and entries of channels outside the mask are
// not written. Position as three Floats, a 4-byte colour and two Floats of texture coordinates get
// offsets 0, 12 and 16 and a size of 24.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormatPair pairs[kShaderChannelCount], uint8_t* offsets)
{
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = uint8_t(size);
        size += GetVertexFormatSize(pairs[c].format) * pairs[c].dimension;
    }
    return size;
}

// A channel in both sets takes its format from the primary pairs. VertexChannelLayout compares all
// eight records, so a layout passed in with old contents keeps them for the other channels and may
// not match an otherwise equal one.
uint32_t MakeVertexLayoutFromChannelMasks(uint32_t primaryChannels, const ChannelFormatPair primaryPairs[kShaderChannelCount],
                                          uint32_t otherChannels, const ChannelFormatPair otherPairs[kShaderChannelCount],
                                          VertexChannelLayout& layout)
{
    const uint32_t all = primaryChannels | otherChannels;
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((all & (1u << c)) == 0)
            continue;
        const ChannelFormatPair& pair = (primaryChannels & (1u << c)) != 0 ? primaryPairs[c] : otherPairs[c];
        layout.channels[c] = ChannelInfo{0, uint8_t(size), pair.format, pair.dimension};
        size += GetVertexFormatSize(pair.format) * pair.dimension;
    }
    return size;
}

uint32_t MakeVertexLayoutFromChannelMask(uint32_t channelMask, const ChannelFormatPair pairs[kShaderChannelCount],
                                         VertexChannelLayout& layout)
{
    // The second set is empty, so its pairs are never read and are passed only to fill the
    // parameter.
    return MakeVertexLayoutFromChannelMasks(channelMask, pairs, 0, pairs, layout);
}
