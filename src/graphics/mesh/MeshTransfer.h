/*
 * Describes, field by field, how the mesh's records are named and ordered in serialized data.
 * Mesh::Transfer hands its arrays and records to a transfer back end, which finds the matching
 * SerializeTraits here and passes itself to the static Transfer. The same function serves reading
 * and writing, so the order of its calls is the format. Changing a name, an order or an Align
 * changes what existing data means.
 */
#pragma once
// The serialized forms of the mesh's records: bind-pose matrices ("e00" ... "e33", row by
// row, while memory is column-major), bone weights (moved as raw bytes by the stream
// back ends), the blend shapes and the compressed geometry. Included by the code that
// transfers meshes.
#include "core/math/Matrix4x4f.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/SubMeshTransfer.h"
#include "graphics/mesh/CompressedMesh.h"
#include "graphics/mesh/Mesh.h"
#include "objects/transfer/PackedBitVectorTransfer.h"
#include "objects/transfer/VertexDataTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsRecord<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        // Names run row by row, so the name index is 4 * row + column, while the element index
        // below is 4 * column + row. Row 1, column 2 is name 6, "e12", and element 9 in memory.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        float* elements = reinterpret_cast<float*>(&m);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(elements[4 * column + row], kNames[4 * row + column]);
    }
};
// The matrix is addressed as a flat float array above, which needs exactly sixteen floats without
// padding.
static_assert(sizeof(Matrix4x4f) == 64, "sixteen floats");

// Back ends that move this record as raw bytes bypass the calls below, so the fields must be
// listed in their memory order for both forms to agree.
template<>
struct SerializeTraits<BoneWeights4> : SerializeTraitsPlainRecord<BoneWeights4>
{
    static const char* GetTypeString() { return "BoneWeights4"; }
    template<class TransferFunction>
    static void Transfer(BoneWeights4& w, TransferFunction& transfer)
    {
        // The four weights come before the four bone indices, and each element has its own name
        // rather than forming an array.
        transfer.Transfer(w.weight[0], "weight[0]");
        transfer.Transfer(w.weight[1], "weight[1]");
        transfer.Transfer(w.weight[2], "weight[2]");
        transfer.Transfer(w.weight[3], "weight[3]");
        transfer.Transfer(w.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(w.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(w.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(w.boneIndex[3], "boneIndex[3]");
    }
};
// This catches a change of size, but not two fields that trade places; the order has to be kept by
// hand.
static_assert(sizeof(BoneWeights4) == 32, "the stream form of bone weights");

// A plain record like the bone weights: the listed order has to match the layout in memory, or the
// named form and the raw form would differ.
template<>
struct SerializeTraits<BlendShapeVertex> : SerializeTraitsPlainRecord<BlendShapeVertex>
{
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeVertex& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.vertex, "vertex");
        transfer.Transfer(v.normal, "normal");
        transfer.Transfer(v.tangent, "tangent");
        transfer.Transfer(v.index, "index");
    }
};
// Any added field or padding would shift each following vertex in a raw array, so the size is
// pinned at 40 bytes.
static_assert(sizeof(BlendShapeVertex) == 40, "the stream form of blend shape vertices");

template<>
struct SerializeTraits<MeshBlendShape> : SerializeTraitsRecord<MeshBlendShape>
{
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    static void Transfer(MeshBlendShape& s, TransferFunction& transfer)
    {
        transfer.Transfer(s.firstVertex, "firstVertex");
        transfer.Transfer(s.vertexCount, "vertexCount");
        transfer.Transfer(s.hasNormals, "hasNormals");
        transfer.Transfer(s.hasTangents, "hasTangents");
        // The two flags end the record, and aligning here puts the next shape of the array back on
        // a boundary. Readers and writers both run this call, so they skip and write the same
        // padding.
        transfer.Align();
    }
};

template<>
struct SerializeTraits<MeshBlendShapeChannel> : SerializeTraitsRecord<MeshBlendShapeChannel>
{
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    static void Transfer(MeshBlendShapeChannel& c, TransferFunction& transfer)
    {
        // The name and its hash are stored side by side; the hash is read back as stored and is
        // not computed here.
        transfer.Transfer(c.name, "name");
        transfer.Transfer(c.nameHash, "nameHash");
        transfer.Transfer(c.frameIndex, "frameIndex");
        transfer.Transfer(c.frameCount, "frameCount");
    }
};

// Stores the blend shapes as four parallel lists in a fixed order. No check is made here that the
// ranges in shapes and channels fit the other lists.
template<>
struct SerializeTraits<BlendShapeData> : SerializeTraitsRecord<BlendShapeData>
{
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeData& d, TransferFunction& transfer)
    {
        TransferAlignedArray(transfer, d.vertices, "vertices");
        TransferAlignedArray(transfer, d.shapes, "shapes");
        TransferAlignedArray(transfer, d.channels, "channels");
        // Spare capacity left by reading is given back. This is a request made on loading; writing
        // leaves the array's capacity alone.
        if constexpr (TransferFunction::kIsReading)
            d.channels.shrink_to_fit();
        TransferAlignedArray(transfer, d.fullWeights, "fullWeights");
    }
};

// The packed arrays are passed on still packed: Compress fills them before a write and Decompress
// unpacks them after a read, both called from Mesh::TransferGeometry.
template<>
struct SerializeTraits<CompressedMesh> : SerializeTraitsRecord<CompressedMesh>
{
    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    static void Transfer(CompressedMesh& m, TransferFunction& transfer)
    {
        transfer.Transfer(m.m_Vertices, "m_Vertices");
        transfer.Transfer(m.m_UV, "m_UV");
        transfer.Transfer(m.m_Normals, "m_Normals");
        transfer.Transfer(m.m_Tangents, "m_Tangents");
        transfer.Transfer(m.m_Weights, "m_Weights");
        transfer.Transfer(m.m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m.m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m.m_FloatColors, "m_FloatColors");
        transfer.Transfer(m.m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m.m_Triangles, "m_Triangles");
        // The UV layout information comes last, after the packed UVs it belongs to, so the UVs can
        // be unpacked only once the whole record is in.
        transfer.Transfer(m.m_UVInfo, "m_UVInfo");
    }
};
