#pragma once
// The serialized form of a vertex block: "m_CurrentChannels", "m_VertexCount", the eight
// "ChannelInfo" records in "m_Channels" and the block itself as "m_DataSize" (typeless
// bytes). Streams and strides are never stored; a read rebuilds them from the records. Here,
// above the transfer protocol, so the core record stays free of it; included by the code
// that transfers meshes and sprite data.
#include "core/containers/dynamic_array.h"
#include "core/vertexdata/VertexData.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferFlags.h"

template<>
struct SerializeTraits<ChannelInfo>
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = false;
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = sizeof(ChannelInfo);
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& info, TransferFunction& transfer)
    {
        transfer.Transfer(info.stream, "stream");
        transfer.Transfer(info.offset, "offset");
        transfer.Transfer(info.format, "format");
        transfer.Transfer(info.dimension, "dimension");
    }
};

// The channel records of a read or a write: at most what a file holds, in temporary memory.
class SerializedChannelRecords : public dynamic_array<ChannelInfo>
{
public:
    SerializedChannelRecords() : dynamic_array<ChannelInfo>(kMemTempAlloc) {}
};

template<>
struct SerializeTraits<SerializedChannelRecords> : SerializeTraitsContainer<SerializedChannelRecords, ChannelInfo>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "vector"; }
    template<class TransferFunction>
    static void Transfer(SerializedChannelRecords& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, true, 0);
    }
};

template<>
struct SerializeTraits<VertexData>
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = false;
    static constexpr bool kBulkCopyable = false;
    static constexpr uint64_t kMinStreamSize = 1;
    static const char* GetTypeString() { return "VertexData"; }

    template<class TransferFunction>
    static void Transfer(VertexData& vertexData, TransferFunction& transfer)
    {
        int32_t currentChannels = int32_t(vertexData.GetChannelMask());
        uint32_t vertexCount = vertexData.GetVertexCount();
        transfer.Transfer(currentChannels, "m_CurrentChannels", kMetaHideInEditor);
        transfer.Transfer(vertexCount, "m_VertexCount", kMetaHideInEditor);

        SerializedChannelRecords records;
        if constexpr (!TransferFunction::kIsReading)
            records.assign(vertexData.channels, vertexData.channels + kShaderChannelCount);
        transfer.Transfer(records, "m_Channels", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsReading)
            vertexData.SetFromStoredChannels(uint32_t(currentChannels), vertexCount, records.data(), int32_t(records.size()));

        int32_t byteCount = 0;
        if constexpr (!TransferFunction::kIsReading)
        {
            if (vertexData.GetDataPtr() != nullptr)
                byteCount = int32_t(vertexData.GetDataSize());
        }
        transfer.TransferTypelessSize(byteCount, "m_DataSize", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsReading)
        {
            // The converting reader keeps the block when the file has no bytes at all.
            bool present = true;
            if constexpr (TransferFunction::kIsConverting)
                present = transfer.DidReadLastTransfer();
            if (present)
            {
                uint8_t* destination = vertexData.AllocateStoredData(uint64_t(byteCount < 0 ? 0 : byteCount));
                transfer.TransferTypelessBytes(byteCount, destination);
            }
        }
        else
        {
            transfer.TransferTypelessBytes(byteCount, vertexData.GetDataPtr());
        }
    }
};
