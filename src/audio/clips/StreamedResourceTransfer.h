#pragma once
// The serialized form of a clip's resource range: the file, the offset and the size, each
// node marked with meta flag 1.
#include "files/async/AsyncReadManager.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<>
struct SerializeTraits<StreamedResource> : SerializeTraitsRecord<StreamedResource>
{
    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    static void Transfer(StreamedResource& resource, TransferFunction& transfer)
    {
        transfer.Transfer(resource.m_Source, "m_Source", 1);
        transfer.Transfer(resource.m_Offset, "m_Offset", 1);
        transfer.Transfer(resource.m_Size, "m_Size", 1);
    }
};
