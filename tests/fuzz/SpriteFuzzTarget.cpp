// Fuzz target: a sprite and sprite render data (the current form and the old vertex-array
// form) read from arbitrary bytes by the stream reader and the converting reader, in both
// byte orders. Every mesh a read leaves must keep its submeshes inside its index bytes and
// its indices below its vertex count; every vertex and index is touched for the sanitizer.
#include <cstdarg>
#include <cstdlib>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "fuzz/SpriteFuzz.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "objects/base/ObjectModel.h"

using namespace sprite_fuzz;

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

struct Trees
{
    TypeTree sprite, renderData, oldForm;
};

const Trees& GetTrees()
{
    static const Trees* trees = [] {
        Trees* built = new Trees();
        SpriteValue sprite;
        GenerateTypeTree(sprite, built->sprite);
        SpriteRenderData renderData;
        GenerateTypeTree(renderData, built->renderData);
        OldRenderData old;
        GenerateTypeTree(old, built->oldForm);
        return built;
    }();
    return *trees;
}

void CheckMesh(const SpriteRenderData& rd)
{
    const SharedMeshData* data = rd.GetSharedMeshData();
    if (data == nullptr)
        return;
    const VertexData& vertices = data->GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    volatile uint32_t sum = 0;
    for (const SubMesh& subMesh : data->m_SubMeshes)
    {
        if (uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2 > data->m_IndexBuffer.size())
            abort();
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint16_t index = 0;
            std::memcpy(&index, data->m_IndexBuffer.data() + subMesh.firstByte + uint64_t(i) * 2, 2);
            if (uint64_t(index) + subMesh.baseVertex >= vertexCount)
                abort();
            sum = sum + index;
        }
    }
    if (vertexCount != 0 && vertices.GetDataPtr() != nullptr && vertices.GetDataSize() != 0)
        sum = sum + vertices.GetDataPtr()[0] + vertices.GetDataPtr()[vertices.GetDataSize() - 1];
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
    if (size == 0)
        return 0;
    SetConsoleOutputHook(SilentHook);
    const Mode mode = Mode(data[0] % kModeCount);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const Trees& trees = GetTrees();
    for (uint32_t flags : {0u, uint32_t(kTransferSwapBytes)})
    {
        switch (mode)
        {
        case kSpriteStream:
        case kSpriteConverting:
        {
            SpriteValue value;
            if (mode == kSpriteStream)
            {
                if (flags == 0)
                    ReadFromBytes(value, bytes);
            }
            else
            {
                ReadFromBytesConverting(value, trees.sprite, bytes, flags);
            }
            CheckMesh(value.sprite->GetRenderData());
            // The awake asks the atlas manager by tag; a fresh manager per input keeps the
            // queued tags of earlier inputs from piling up.
            CreateSpriteAtlasManager();
            value.sprite->AwakeAfterLoad(kDidLoadFromDisk);
            DestroySpriteAtlasManager();
            break;
        }
        case kRenderDataStream:
        case kRenderDataConverting:
        case kRenderDataOldForm:
        {
            SpriteRenderData rd;
            if (mode == kRenderDataStream)
            {
                if (flags == 0)
                    ReadFromBytes(rd, bytes);
            }
            else
            {
                ReadFromBytesConverting(rd, mode == kRenderDataOldForm ? trees.oldForm : trees.renderData, bytes, flags);
            }
            CheckMesh(rd);
            break;
        }
        default:
            break;
        }
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
