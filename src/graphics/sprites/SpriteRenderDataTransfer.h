#pragma once
// The serialized form of SpriteRenderData (version 2): the two texture references, the mesh
// as submeshes, index bytes and a vertex block, then fourteen 4-byte values. Data of
// version 1 or older without "m_SubMeshes" holds "vertices" (SpriteVertex records) and
// 16-bit "indices" instead; the converting reader turns them into the mesh. Included by
// the code that transfers sprites.
#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "gfx/mesh/SubMeshTransfer.h"
#include "graphics/sprites/SpriteRenderData.h"
#include "objects/transfer/VertexDataTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

// One vertex of the old form: "pos", and "uv" only in data of version 1.
struct SpriteVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv");
    }
};

template<class TransferFunction>
void SpriteRenderData::TransferOldForm(TransferFunction& transfer)
{
    dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    if (vertices.empty() || indices.empty() || m_Data == nullptr)
        return;
    SharedMeshData& data = *m_Data;
    SharedMeshData::ResizeIndices(data, uint32_t(indices.size()));
    SharedMeshData::ResizeVertices(data, uint32_t(vertices.size()));
    data.m_IndexFormat = SharedMeshData::kIndexFormat16;
    std::memcpy(data.m_IndexBuffer.data(), indices.data(), indices.size() * sizeof(uint16_t));
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(data.GetVertexData(), kShaderChannelVertex, 0);
    StrideIterator<Vector2f> uv = VertexData::MakeStrideIterator<Vector2f>(data.GetVertexData(), kShaderChannelTexCoord0, 0);
    for (const SpriteVertex& vertex : vertices)
    {
        *position = vertex.pos;
        *uv = vertex.uv;
        ++position;
        ++uv;
    }
    SubMesh subMesh;
    subMesh.indexCount = uint32_t(indices.size());
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = uint32_t(vertices.size());
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(subMesh);
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    if constexpr (TransferFunction::kIsReading)
        UnshareData();

    // A released record (only its owner's destructor follows) transfers an empty mesh.
    SharedMeshData empty(kMemTempAlloc);
    SharedMeshData& data = m_Data != nullptr ? *m_Data : empty;
    TransferAlignedArray(transfer, data.m_SubMeshes, "m_SubMeshes", kMetaHideInEditor);
    bool oldForm = false;
    if constexpr (TransferFunction::kIsConverting)
        oldForm = !transfer.DidReadLastTransfer() && transfer.IsVersionSmallerOrEqual(1);
    if constexpr (TransferFunction::kIsConverting)
    {
        if (oldForm)
            TransferOldForm(transfer);
    }
    if (!oldForm)
    {
        TransferAlignedArray(transfer, data.m_IndexBuffer, "m_IndexBuffer", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsReading)
            data.m_IndexFormat = SharedMeshData::kIndexFormat16;
        transfer.Transfer(data.GetVertexData(), "m_VertexData", kMetaHideInEditor);
        transfer.Align();
    }

    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");

    if constexpr (TransferFunction::kIsReading)
        CheckMesh();
}
