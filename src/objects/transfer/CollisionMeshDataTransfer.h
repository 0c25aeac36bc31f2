#pragma once
// The serialized form of the collision holder, at the very end of the mesh's transfer right
// after "m_MeshUsageFlags": "m_BakedConvexCollisionMesh" then
// "m_BakedTriangleCollisionMesh", each a "vector" of "UInt8" (meta flag 1) aligned after its
// array. The bytes are kept only while the mesh is read. Here, above the transfer protocol, so
// the core holder stays free of it; included by the mesh code.
#include "core/containers/dynamic_array.h"
#include "core/meshcollision/CollisionMeshData.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferFlags.h"

// The temporary byte arrays of a read.
class BakedCollisionBytes : public dynamic_array<uint8_t>
{
public:
    BakedCollisionBytes() : dynamic_array<uint8_t>(kMemTempAlloc) {}
};

template<>
struct SerializeTraits<BakedCollisionBytes> : SerializeTraitsContainer<BakedCollisionBytes, uint8_t>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("vector");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(BakedCollisionBytes& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, true, 0);
    }
};

template<class TransferFunction>
void CollisionMeshData::Transfer(TransferFunction& transfer, Mesh*)
{
    BakedCollisionBytes convex;
    BakedCollisionBytes triangle;
    // The writer stores both arrays empty: cooked data is made by the build tools only.
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMetaHideInEditor);
    transfer.Transfer(triangle, "m_BakedTriangleCollisionMesh", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        CreateFromBakedData(convex.data(), convex.size(), triangle.data(), triangle.size());
}
