#pragma once
// A mesh as an immediate draw: uploads the mesh's changed geometry when a draw asks for its
// buffers, then draws one submesh's range from them. GUIText and the immediate-mode GUI draw
// cached text meshes this way, the deferred lights their volume meshes, outside any renderer;
// the GI meta pass draws a renderer's mesh together with the renderer's additional
// vertex-streams mesh, whose streams follow the mesh's own.
#include <cstdint>

#include "gfx/mesh/MeshBuffers.h"
#include "graphics/textures/ImmediateDraws.h"

class Mesh;

class MeshImmediateDraw final : public ImmediateDrawMesh
{
public:
    explicit MeshImmediateDraw(Mesh& mesh, Mesh* additionalStreams = nullptr) : m_Mesh(mesh), m_Additional(additionalStreams) {}
    ~MeshImmediateDraw() = default;

    int32_t GetSubMeshCount() const override;
    bool HasIndexData() const override;
    bool PrepareBuffers(GfxDevice& device, uint32_t channels) override;
    DrawBuffersRange GetSubMeshRange(int32_t subMesh) const override;
    void DrawBuffers(GfxDevice& device, const DrawBuffersRange& range) override;

private:
    Mesh& m_Mesh;
    Mesh* m_Additional;
    MeshDrawBuffers m_Buffers;
};
