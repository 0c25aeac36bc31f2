// What the mesh fuzz target and its corpus generator share: the meshes of the seeds and the
// version-5 layout of the old per-channel arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/mesh/MeshTransfer.h"

namespace meshfuzz
{
// A version-5 mesh: name and the old per-channel arrays.
struct OldMesh
{
    core::string name{kMemTempAlloc};
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
    }
};

// An engine object through its own transfer.
struct MeshView
{
    Mesh* object;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

inline Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A skinned quad with every channel kind, two submeshes and a bind pose, at a level.
inline Mesh* NewSeedMesh(uint8_t level, int32_t indexFormat)
{
    Mesh* mesh = NewMesh();
    mesh->GetSharedMeshData().m_IndexFormat = indexFormat;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    mesh->SetVertices(positions, 4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0, -1}, {1, 0, 0}};
    mesh->SetNormals(normals, 4);
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    mesh->SetTangents(tangents, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    mesh->SetColors32(colors, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUV(0, uv, 2, 4);
    const float uv3[12] = {0, 0, 0, 1, 0, 2, 1, 1, 3, 0, 1, 4};
    mesh->SetUV(1, uv3, 3, 4);
    MeshScripting::SetSubMeshCount(*mesh, 2);
    const int32_t first[6] = {0, 1, 2, 0, 2, 3};
    MeshScripting::SetIndices(*mesh, 0, 0, first, 6, true, 0);
    const int32_t second[4] = {0, 1, 2, 3};
    MeshScripting::SetIndices(*mesh, 1, 2, second, 4, true, 0);
    const BoneWeights4 skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                  {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
                                  {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}},
                                  {}};
    mesh->SetBoneWeights(skin, 4);
    Matrix4x4f pose;
    float* e = reinterpret_cast<float*>(&pose);
    for (int i = 0; i < 16; ++i)
        e[i] = float(i);
    mesh->SetBindposes(&pose, 1);
    mesh->SetMeshCompression(level);
    return mesh;
}
} // namespace meshfuzz
