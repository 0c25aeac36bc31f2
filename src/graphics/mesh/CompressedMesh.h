#pragma once
// The quantised form of a mesh's geometry, written in place of its vertex data and index
// bytes when the mesh's compression level is 1 to 3: positions, texture coordinates,
// normals and tangents (x and y plus the sign of z), colours, indices and bone weights, each
// in a bit-packed array. Made by the mesh's stream writer, decoded by its readers and never
// kept with the mesh.
#include <cstdint>

#include "core/curves/PackedBitVector.h"

class Mesh;

// Bit sizes of one compression level.
struct MeshCompressionSettings
{
    int positionBits;
    int normalBits;
    int uvBits;
    int colorBits;
};

// Levels 1 to 3; a level above 3 takes level 3's sizes.
MeshCompressionSettings GetMeshCompressionSettings(int level);

class CompressedMesh
{
public:
    // Fills this (empty) record from the mesh, whose indices are read as 16-bit values.
    void Compress(const Mesh& mesh, const MeshCompressionSettings& settings);
    // Rebuilds the mesh's indices (16-bit), vertex data and skin. A record that fails its
    // checks logs "Corrupt compressed mesh" and leaves the mesh as it was; false then.
    bool Decompress(Mesh& mesh) const;
    // The counts test: positions a multiple of 3, normals, tangents, their signs and the
    // colours sized by the vertex count.
    bool IsConsistent() const;

    // Present texture-coordinate channels (bit k = channel k) and their dimensions.
    uint32_t GetUVChannels(uint32_t vertexCount, int dimensions[4]) const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    // Everything decoding reads beyond the counts: whole data bytes, the texture-coordinate
    // items, bone weights for at most the vertex count with every bone index present, and
    // indices below the vertex count (and within 16 bits).
    bool IsDecodable() const;
};
