// The mesh's serialized form (version 8): submeshes, blend shapes, bind poses and bone
// hashes, the compression level and flags, then the geometry in one of two shapes (the
// mesh's own index format, indices, skin and vertex data, or placeholders and a compressed
// mesh), bounds, usage flags and the baked collision arrays.
#include "graphics/mesh/MeshTransfer.h"

#include <cstring>

#include "core/logging/Log.h"
#include "objects/transfer/CollisionMeshDataTransfer.h"
#include "objects/transfer/ObjectTransfer.h"

namespace
{
// Old files' per-channel arrays, each copied into its channel through a view of the
// array, so channels of another format are converted rather than overrun.
template<class T>
void CopyOldChannelArray(VertexData& vertices, int channel, const dynamic_array<T>& values, ChannelFormatPair format)
{
    // The shorter side limits the copy: eight UVs for ten vertices fill the first eight vertices
    // and leave the last two untouched.
    const uint32_t count = std::min<uint32_t>(uint32_t(values.size()), vertices.GetVertexCount());
    if (count == 0 || !vertices.HasChannel(channel) || vertices.GetDataPtr() == nullptr)
        return;
    VertexData view;
    // The view points at the array's own memory, which must outlive the copy. The const_cast
    // serves the view's pointer parameter; the array is the source of the copy below.
    view.InitAsChannelView(const_cast<T*>(values.data()), count, ShaderChannel(channel), format);
    CopyConvertChannels(count, 1u << channel, view, vertices);
}
} // namespace

// Decides the shape for the writing side. All three conditions must hold: a compression level is
// set, the transfer does not skip owner links, and the indices are not 32-bit. A reader cannot ask
// this, because the index format is stored inside the uncompressed shape itself.
bool Mesh::WritesCompressedShape(uint32_t transferFlags) const
{
    return m_MeshCompression != 0 && (transferFlags & kTransferSkipOwnerLinks) == 0 &&
           m_SharedData->m_IndexFormat != SharedMeshData::kIndexFormat32;
}

// Reads the separate arrays of old files and rebuilds the vertex data from them. All arrays are
// read before anything is sized, since the positions give the vertex count and the presence of the
// others gives the channel mask.
template<class TransferFunction>
void Mesh::TransferOldVertexArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    const uint32_t n = uint32_t(positions.size());
    // For example, 24 positions with normals and one UV array give a count of 24 and the vertex,
    // normal and first UV bits.
    uint32_t mask = n > 0 ? uint32_t(kShaderChannelMaskVertex) : 0u;
    if (!normals.empty())
        mask |= kShaderChannelMaskNormal;
    if (!colors.empty())
        mask |= kShaderChannelMaskColor;
    if (!uv.empty())
        mask |= kShaderChannelMaskTexCoord0;
    if (!uv1.empty())
        mask |= kShaderChannelMaskTexCoord1;
    if (!tangents.empty())
        mask |= kShaderChannelMaskTangent;
    // Vertex data that already has this count and these channels is filled in place; otherwise it
    // is resized in the mesh's current stream layout, before the copies, which skip absent
    // channels.
    if (n != GetVertexCount() || mask != GetChannelMask())
    {
        uint32_t streams[kMaxVertexStreams];
        GetStreamsLayout(streams);
        ResizeVertices(n, mask, mask, kDefaultChannelFormats, streams);
    }
    VertexData& vertices = m_SharedData->GetVertexData();
    CopyOldChannelArray(vertices, kShaderChannelVertex, positions, ChannelFormatPair{kVertexFormatFloat, 3});
    CopyOldChannelArray(vertices, kShaderChannelNormal, normals, ChannelFormatPair{kVertexFormatFloat, 3});
    CopyOldChannelArray(vertices, kShaderChannelColor, colors, ChannelFormatPair{kVertexFormatColor, 4});
    CopyOldChannelArray(vertices, kShaderChannelTexCoord0, uv, ChannelFormatPair{kVertexFormatFloat, 2});
    CopyOldChannelArray(vertices, kShaderChannelTexCoord1, uv1, ChannelFormatPair{kVertexFormatFloat, 2});
    CopyOldChannelArray(vertices, kShaderChannelTangent, tangents, ChannelFormatPair{kVertexFormatFloat, 4});
}

// Moves the geometry in one of the two shapes. Both shapes name an index buffer, skin, vertex data
// and compressed mesh, so the caller has to settle compressedShape first, and reader and writer
// must agree on it.
template<class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool compressedShape)
{
    SharedMeshData& data = *m_SharedData;
    if (!compressedShape)
    {
        transfer.Transfer(data.m_IndexFormat, "m_IndexFormat", kMetaHideInEditor);
        TransferAlignedArray(transfer, data.m_IndexBuffer, "m_IndexBuffer", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsConverting)
        {
            // Swapping depends on the field having been read: indices left over from before the
            // transfer are in native order already, and a swap would scramble them.
            if (transfer.ConvertEndianess() && transfer.DidReadLastTransfer())
                ByteSwapIndices();
        }
        TransferAlignedArray(transfer, data.m_Skin, "m_Skin", kMetaHideInEditor);
        bool oldArrays = false;
        // Versions up to 5 hold separate vertex arrays, later ones the single vertex data record.
        // Back ends that do not convert leave this false and use the current form.
        if constexpr (TransferFunction::kIsConverting)
            oldArrays = transfer.IsVersionSmallerOrEqual(5);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (oldArrays)
                TransferOldVertexArrays(transfer);
        }
        if (!oldArrays)
        {
            transfer.Transfer(data.GetVertexData(), "m_VertexData", kMetaHideInEditor);
            if constexpr (TransferFunction::kIsConverting)
            {
                // The same rule as for the indices: swap just what this transfer has read.
                if (transfer.ConvertEndianess() && transfer.DidReadLastTransfer())
                    data.GetVertexData().SwapEndianness();
            }
        }
    }
    else
    {
        // Placeholders: read and dropped, written empty.
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneWeights4, 16> skin(kMemTempAlloc);
        VertexData vertexData;
        TransferAlignedArray(transfer, indexBuffer, "m_IndexBuffer", kMetaHideInEditor);
        TransferAlignedArray(transfer, skin, "m_Skin", kMetaHideInEditor);
        transfer.Transfer(vertexData, "m_VertexData", kMetaHideInEditor);
    }
    transfer.Align();

    CompressedMesh compressed;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Compression needs the finished mesh data, so it runs right before the record is written.
        // In the uncompressed shape the record goes out as constructed, which keeps the field in
        // the stream.
        if (compressedShape)
            compressed.Compress(*this, GetMeshCompressionSettings(m_MeshCompression));
    }
    transfer.Transfer(compressed, "m_CompressedMesh", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
    {
        // A converting read may not find the field. Decompressing the unread record would then
        // replace the mesh's geometry with nothing that came from the file, so it is skipped.
        bool present = true;
        if constexpr (TransferFunction::kIsConverting)
            present = transfer.DidReadLastTransfer();
        if (compressedShape && present)
            compressed.Decompress(*this);
    }
}

// Moves the mesh's fields in a fixed order that a stream without names depends on. The compression
// level comes before the geometry because it tells the reader which shape follows, and the loaded
// geometry is checked after all fields are in.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // Every transfer works on a private block: a copy sharing it keeps the old one.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    if constexpr (TransferFunction::kIsRemapping)
    {
        // No references of its own; the vertex data is the only record visited.
        VertexData empty;
        // In the compressed shape an empty record stands in, matching the placeholder that
        // TransferGeometry writes for the vertex data.
        transfer.Transfer(WritesCompressedShape(transfer.GetFlags()) ? empty : data.GetVertexData(), "m_VertexData",
                          kMetaHideInEditor);
        return;
    }
    TransferAlignedArray(transfer, data.m_SubMeshes, "m_SubMeshes", kMetaHideInEditor);
    transfer.Transfer(m_Shapes, "m_Shapes", kMetaHideInEditor);
    TransferAlignedArray(transfer, data.m_BindPoses, "m_BindPose", kMetaHideInEditor);
    TransferAlignedArray(transfer, m_BoneNameHashes, "m_BoneNameHashes", kMetaHideInEditor);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMetaHideInEditor);

    bool compressedShape = false;
    // A local copy lets the written level differ from the mesh's setting: a mesh at level 2 with
    // 32-bit indices writes 0 and still has level 2 afterwards.
    uint8_t compression = m_MeshCompression;
    if constexpr (!TransferFunction::kIsReading)
    {
        compressedShape = WritesCompressedShape(transfer.GetFlags());
        if (m_MeshCompression != 0 && (transfer.GetFlags() & kTransferSkipOwnerLinks) == 0 && !compressedShape)
        {
            // The compressed form holds 16-bit indices only.
            compression = 0;
            // The level is set to 0 for other non-reading passes too, so they describe the same
            // shape, but the warning is kept to real writes.
            if constexpr (TransferFunction::kIsWriting)
                WarningStringMsg("Mesh '%s' has 32-bit indices, which the compressed form cannot hold; it is written uncompressed",
                                 GetName());
        }
    }
    transfer.Transfer(compression, "m_MeshCompression", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
    {
        m_MeshCompression = compression;
        // The shape follows from the level just read, not from the mesh's present index format. A
        // writer that had to fall back stored 0, which leads here to the uncompressed shape.
        compressedShape = compression != 0 && (transfer.GetFlags() & kTransferSkipOwnerLinks) == 0;
    }
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaHideInEditor);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaHideInEditor);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaHideInEditor);
    // Closes the run of small fields before the geometry; reader and writer have to align at the
    // same points.
    transfer.Align();
    TransferGeometry(transfer, compressedShape);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaHideInEditor);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaHideInEditor);
    m_CollisionMeshData.Transfer(transfer, this);
    if constexpr (TransferFunction::kIsReading)
    {
        // Device buffers made before the read no longer match, so both kinds are marked for the
        // next upload.
        m_DirtyFlags |= kDirtyVertexStreams | kDirtyIndexBuffer;
        CheckLoadedGeometry();
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Mesh)
