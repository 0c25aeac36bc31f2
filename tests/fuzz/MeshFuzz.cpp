// Fuzz target: a mesh read from arbitrary bytes by the stream reader (both shapes) and by the
// converting reader against the uncompressed, the compressed and the version-5 layouts (in
// both byte orders); the same bytes read as a compressed mesh and decoded, as a packed float
// array and unpacked, and as a compressed rotation curve and decompressed. Every mesh a read
// leaves is then walked: triangles, bounds and every vertex of every channel.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "MeshFuzzShared.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

struct Trees
{
    TypeTree plain, compressed, old;
};

const Trees& GetTrees()
{
    static const Trees* trees = [] {
        Trees* built = new Trees();
        Mesh* plain = meshfuzz::NewSeedMesh(0, 0);
        Mesh* compressed = meshfuzz::NewSeedMesh(2, 0);
        meshfuzz::MeshView view{plain};
        GenerateTypeTree(view, built->plain);
        view.object = compressed;
        GenerateTypeTree(view, built->compressed);
        meshfuzz::OldMesh old;
        GenerateTypeTree(old, built->old);
        DestroySingleObject(plain);
        DestroySingleObject(compressed);
        return built;
    }();
    return *trees;
}

// Reads what a loaded mesh's users read.
void WalkMesh(Mesh& mesh)
{
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh.GetAllTriangles(triangles);
    if (!triangles.empty() && *std::max_element(triangles.begin(), triangles.end()) >= mesh.GetVertexCount())
        abort();
    mesh.RecalculateBounds();
    const VertexData& vd = mesh.GetVertexData();
    volatile uint8_t sum = 0;
    for (int c = 0; c < kShaderChannelCount && vd.GetDataPtr() != nullptr; ++c)
    {
        if (!vd.HasChannel(c) || vd.GetVertexCount() == 0)
            continue;
        uint64_t stride = 0;
        const uint8_t* p = VertexData::ChannelAddress(vd, c, vd.GetVertexCount() - 1, stride);
        sum = uint8_t(sum + p[vd.channels[c].CalcSize() - 1]);
    }
    if (mesh.GetVertexCount() <= (1u << 20))
    {
        // Written in full by the extraction: no zero-filling first.
        const std::unique_ptr<float[]> floats(new float[size_t(mesh.GetVertexCount()) * 4]);
        mesh.ExtractColorsAsFloats(floats.get());
    }
    const dynamic_array<BoneWeights4, 16>& skin = mesh.GetSharedMeshData().m_Skin;
    if (!skin.empty())
        sum = uint8_t(sum + uint8_t(skin.back().boneIndex[3]));
}

void ReadMesh(const std::vector<uint8_t>& bytes, const TypeTree* tree, uint32_t flags)
{
    Mesh* mesh = meshfuzz::NewMesh();
    meshfuzz::MeshView view{mesh};
    if (tree == nullptr)
        ReadFromBytes(view, bytes, flags);
    else
        ReadFromBytesConverting(view, *tree, bytes, flags);
    WalkMesh(*mesh);
    DestroySingleObject(mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    InitializeObjectModel(&RegisterGraphicsClasses);
    GetTrees();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data, data + size);
    const Trees& trees = GetTrees();
    ReadMesh(bytes, nullptr, 0);
    ReadMesh(bytes, nullptr, kTransferSkipOwnerLinks);
    for (uint32_t flags : {0u, uint32_t(kTransferSwapBytes)})
    {
        ReadMesh(bytes, &trees.plain, flags);
        ReadMesh(bytes, &trees.compressed, flags);
        ReadMesh(bytes, &trees.old, flags);
    }
    {
        CompressedMesh compressed;
        ReadFromBytes(compressed, bytes);
        Mesh* mesh = meshfuzz::NewMesh();
        compressed.Decompress(*mesh);
        WalkMesh(*mesh);
        DestroySingleObject(mesh);
    }
    {
        PackedFloatVector packed;
        ReadFromBytes(packed, bytes);
        const uint32_t perChunk = size > 0 ? uint32_t(data[0] % 5) + 1 : 1;
        // Room for the items only when the data holds them: a refused unpack must write
        // nothing, and the small buffer lets the address checks catch one that does.
        // Left unfilled: the unpack writes every item it accepts.
        const bool complete = packed.IsComplete();
        const std::unique_ptr<float[]> out(new float[size_t(complete ? std::min<uint32_t>(packed.m_NumItems, 1u << 20) : 0) + 8]);
        if (packed.m_NumItems <= (1u << 20))
            packed.UnpackFloats(out.get(), perChunk, perChunk * 4, 0, -1);
    }
    {
        CompressedAnimationCurve curve;
        ReadFromBytes(curve, bytes);
        QuaternionCurve rotations;
        curve.DecompressQuatCurve(rotations);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
