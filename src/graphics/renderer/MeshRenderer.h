#pragma once
// MeshRenderer (class 23, renderer type 1): draws the mesh its MeshFilter hands it with the
// materials of its Renderer part. It caches the mesh (and an optional mesh whose vertex
// streams are drawn along), sits on both meshes' user lists so it hears of their changes,
// keeps its local bounds equal to the mesh's (or its static-batch range's) and refreshes its
// world matrix and bounds through the renderer update manager. Main thread only.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/Renderer.h"

class Mesh;
struct RendererUpdateJobData;
struct TransformAccess;

inline constexpr int32_t kMeshRendererClassID = 23;

class MeshRenderer : public Renderer
{
    TOLVA_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // Stores the reference (nothing serializes it here) and refreshes the cache.
    void SetSharedMesh(int32_t meshInstanceID);
    int32_t GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(int32_t meshInstanceID);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalMesh; }

    // Resolves both references, moves the user nodes to the meshes now named (a new mesh
    // clears the static-batch range), then refreshes the local bounds.
    void UpdateCachedMesh();
    // Local bounds from the cached mesh or its static-batch range; all zero without a mesh.
    void UpdateLocalBounds();
    // Forgets the cached mesh or additional-streams mesh that is being destroyed (a mesh that
    // goes unlinks its users itself; the other mesh stays cached).
    void ForgetCachedMesh(const Mesh* mesh);
    // ---- BaseRenderer slots
    // A node for drawing the renderer outside culling, with a draw record holding the mesh's
    // data; -1 without a mesh. Pending GPU changes of the mesh are uploaded first.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry) override;

    // The cached mesh's instance ID while the renderer is statically batched, else 0.
    int32_t GetStaticBatchMeshID() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    IntrusiveListNode<Object> m_MeshNode;
    IntrusiveListNode<Object> m_AdditionalMeshNode;
    ObjectReferenceField<Mesh> m_Mesh;
    ObjectReferenceField<Mesh> m_AdditionalVertexStreams;
};

// The update function of renderer type 1: world matrix from the transform (the static-batch
// root's for a batched renderer) and world bounds from the local bounds.
void UpdateMeshRendererTransforms(RendererUpdateJobData* data, uint32_t firstIndex, const TransformAccess* transforms,
                                  uint64_t systemMask, uint32_t count);
