// Fuzz target: a vertex block and a submesh read from arbitrary bytes by the stream reader
// and by the converting reader (in both byte orders). Every channel a read accepts must lie
// inside the block it made; the address sanitizer checks the touch of its last byte.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "gfx/mesh/SubMeshTransfer.h"
#include "objects/transfer/VertexDataTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

// The first and last byte of every vertex of every channel.
void TouchChannels(const VertexData& vd)
{
    if (vd.GetDataPtr() == nullptr)
        return;
    volatile uint8_t sum = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vd.HasChannel(c))
            continue;
        const uint32_t size = vd.channels[c].CalcSize();
        const StreamInfo& stream = vd.streams[vd.channels[c].stream];
        const uint64_t end = stream.offset + vd.channels[c].offset + uint64_t(vd.GetVertexCount() - 1) * stream.stride + size;
        if (vd.GetVertexCount() != 0 && (size == 0 || end > vd.GetDataSize()))
            abort();
        if (vd.GetVertexCount() != 0)
            sum = uint8_t(sum + vd.GetDataPtr()[end - 1] + vd.GetDataPtr()[stream.offset + vd.channels[c].offset]);
    }
}

struct Pair
{
    VertexData vertexData;
    SubMesh subMesh;
    static const char* GetTypeString() { return "Pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Transfer(subMesh, "m_SubMesh");
    }
};

const TypeTree& PairTree()
{
    static const TypeTree* tree = [] {
        Pair pair;
        TypeTree* built = new TypeTree();
        GenerateTypeTree(pair, *built);
        return built;
    }();
    return *tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    PairTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data, data + size);
    {
        Pair pair;
        ReadFromBytes(pair, bytes);
        TouchChannels(pair.vertexData);
        // A second read into the same record replaces its block.
        ReadFromBytes(pair, bytes);
        TouchChannels(pair.vertexData);
        for (uint32_t flags : {0u, uint32_t(kTransferSwapBytes)})
        {
            Pair converted;
            ReadFromBytesConverting(converted, PairTree(), bytes, flags);
            converted.vertexData.SwapEndianness();
            TouchChannels(converted.vertexData);
        }
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
