/*
 * Keeps a mesh renderer's cached meshes, local bounds and world transform in step with the meshes
 * and transforms it depends on. Setters, loading and mesh messages lead to UpdateCachedMesh or
 * UpdateLocalBounds, which end by marking the transform data stale. UpdateMeshRendererTransforms,
 * registered for the renderer type at class initialisation, later turns the local box into world
 * matrix and bounds. The cached pointers are valid only because the renderer's nodes sit on the
 * meshes' user lists, so a mesh being deleted is forgotten before it goes. AddAsRenderNode is the
 * separate path for a single node with its own draw record.
 */
#include "graphics/renderer/MeshRenderer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/math/Intersection.h"
#include "core/memory/PageAllocator.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/mesh/VertexFormat.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderNodeData.h"
#include "graphics/renderer/MeshRenderNodes.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

MessageIdentifier kOnMeshFilterChanged("OnMeshFilterChanged");

namespace
{
// The layout of the normal alone, resolved with the other static layouts at graphics start-up
// so the shared format exists before the first frame asks for it.
StaticVertexFormat gMeshNormalVertexFormat(kShaderChannelMaskNormal);

// Serves both the bounds and the mesh modification messages, since either can change the submesh
// boxes that the local bounds are built from. The cast holds because the callback is registered
// for MeshRenderer's type.
void MeshBoundsChanged(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->UpdateLocalBounds(); }
void MeshDeleted(Object* receiver, int, MessageData& data)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(receiver);
    // Forgetting comes first, so that the bounds update finds a null pointer and gives a zero box
    // instead of reading the mesh that is being deleted.
    renderer->ForgetCachedMesh(static_cast<Mesh*>(data.objectData));
    renderer->UpdateLocalBounds();
}

void MeshRendererClassInitialize()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidModifyBounds, &MeshBoundsChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidDeleteMesh, &MeshDeleted, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidModifyMesh, &MeshBoundsChanged, nullptr);
    GetRendererUpdateManager().RegisterRendererType(kMeshRendererType, &UpdateMeshRendererTransforms, &CreateRendererBatchJobData,
                                                    &CreateRendererSingleJobData, &ReleaseRendererJobData);
    RegisterMeshRenderNodeCallbacks();
}

void MeshRendererClassCleanup()
{
    UnregisterMeshRenderNodeCallbacks();
    // The engine may have let the manager go already; making a new one here would outlive it.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerIfCreated())
        manager->UnregisterRendererType(kMeshRendererType);
}

// Moves the user node from the cached mesh to the one the reference names now; true when the
// cached mesh changed.
bool Recache(const ObjectReferenceField<Mesh>& reference, Mesh*& cached, IntrusiveListNode<Object>& node)
{
    Mesh* mesh = ResolveReferenceAs<Mesh>(reference.GetInstanceID(), false);
    // An unchanged mesh leaves the node where it is, so repeated calls neither relink it nor
    // report a change.
    if (mesh == cached)
        return false;
    cached = mesh;
    // The node can sit in one user list at a time, so it leaves the old mesh's list before joining
    // the new one. With a null mesh it stays unlinked.
    node.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUserFront(node);
    return true;
}
} // namespace

void MeshRenderer::RegisterClass()
{
    RegisterObjectClass<MeshRenderer>(ObjectClassDescription{"MeshRenderer", "", kMeshRendererClassID, false, false,
                                                             &MeshRendererClassInitialize, nullptr, &MeshRendererClassCleanup});
}

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kMeshRendererType, label, mode)
{
    m_MeshNode.owner = this;
    m_AdditionalMeshNode.owner = this;
    // No mesh is cached yet, so this sets the zero box and marks the transform data stale.
    UpdateLocalBounds();
}

MeshRenderer::~MeshRenderer()
{
    // Normally unlinked in MainThreadCleanup; a renderer deleted without it leaves no node in
    // a mesh's list.
    m_MeshNode.RemoveFromList();
    m_AdditionalMeshNode.RemoveFromList();
}

void MeshRenderer::MainThreadCleanup()
{
    m_MeshNode.RemoveFromList();
    m_AdditionalMeshNode.RemoveFromList();
    // Once the nodes are unlinked no mesh can report its deletion to this renderer, so the
    // pointers must not outlive the links.
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    Super::MainThreadCleanup();
}

void MeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The base class finishes loading first, and then the references are resolved to meshes.
    Super::AwakeAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(int32_t meshInstanceID)
{
    m_Mesh.SetInstanceID(meshInstanceID);
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshInstanceID)
{
    m_AdditionalVertexStreams.SetInstanceID(meshInstanceID);
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    // Recache overwrites m_CachedMesh, so the old value is saved to tell a replacement from a
    // first assignment. Going from no mesh to a mesh keeps a static-batch range that was set
    // earlier; going from one mesh to another, or to none, clears it. This must happen before
    // UpdateLocalBounds, which reads the range.
    Mesh* previous = m_CachedMesh;
    if (Recache(m_Mesh, m_CachedMesh, m_MeshNode) && previous != nullptr)
        ClearStaticBatchInfo(); // the range named submeshes of the old mesh
    Recache(m_AdditionalVertexStreams, m_CachedAdditionalMesh, m_AdditionalMeshNode);
    UpdateLocalBounds();
}

// The two tests are independent because one mesh may fill both roles, and then both pointers must
// go.
void MeshRenderer::ForgetCachedMesh(const Mesh* mesh)
{
    // The nodes stay linked: the mesh is walking its user list and unlinks every user after.
    if (m_CachedMesh == mesh)
        m_CachedMesh = nullptr;
    if (m_CachedAdditionalMesh == mesh)
        m_CachedAdditionalMesh = nullptr;
}

void MeshRenderer::UpdateLocalBounds()
{
    AABB& local = m_TransformInfo.localBounds;
    if (m_CachedMesh == nullptr)
        local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    else
    {
        const uint32_t first = m_StaticBatchFirstSubMesh;
        const uint32_t count = m_StaticBatchSubMeshCount;
        const uint32_t subMeshes = m_CachedMesh->GetSubMeshCount();
        // An empty range means the renderer is not batched, and a range starting past the last
        // submesh cannot be used; both fall back to the box of the whole mesh.
        if (count == 0 || first >= subMeshes)
            local = m_CachedMesh->GetLocalAABB();
        else if (count == 1)
            local = m_CachedMesh->GetSubMesh(first).localAABB;
        else
        {
            // The box around the range (clamped to the mesh's submeshes).
            const float inf = std::numeric_limits<float>::infinity();
            // Starting from inverted infinities lets the first submesh box replace both corners
            // without a special case.
            Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
            // With first 2, count 3 and a mesh of 4 submeshes, end is min(5, 4) = 4, so submeshes
            // 2 and 3 are joined.
            const uint32_t end = std::min(first + count, subMeshes);
            for (uint32_t i = first; i < end; ++i)
            {
                const AABB& box = m_CachedMesh->GetSubMesh(i).localAABB;
                const Vector3f bmin = box.GetMin(), bmax = box.GetMax();
                lo = Vector3f(std::min(lo.x, bmin.x), std::min(lo.y, bmin.y), std::min(lo.z, bmin.z));
                hi = Vector3f(std::max(hi.x, bmax.x), std::max(hi.y, bmax.y), std::max(hi.z, bmax.z));
            }
            // AABB takes a centre and half-sizes: corners at 0 and 4 on an axis give centre 2 and
            // half-size 2.
            local = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
        }
    }
    // World bounds are derived from the local box, so every path through this method has to ask
    // for a new transform update, even the one without a mesh.
    MarkTransformDataStale();
}

namespace
{
// Brings a mesh's pending GPU changes up to date.
void UploadPending(Mesh* mesh)
{
    // Only pending vertex stream or index buffer changes cause an upload. The null test lets
    // callers pass the optional additional mesh directly.
    if (mesh != nullptr && (mesh->GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer)) != 0)
        mesh->UploadGPUBuffers();
}
} // namespace

int32_t MeshRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry)
{
    // The draw record lives in the entry's scratch memory, so an entry without scratch cannot
    // produce a mesh node.
    if (m_CachedMesh == nullptr || entry.scratch == nullptr)
        return -1;
    // Uploads come before the record is filled, because the record describes the GPU buffers that
    // the node will draw.
    UploadPending(m_CachedMesh);
    UploadPending(m_CachedAdditionalMesh);
    // The base class picks the slot and fills the common part of the node; a negative index means
    // it made none and is passed on.
    const int32_t index = BaseRenderer::AddAsRenderNode(nodes, entry);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    void* room = entry.scratch->Allocate(sizeof(MeshRenderNodeData));
    if (room == nullptr)
        return -1;
    // The record is built in place in scratch memory and is not deleted here, so it must not be
    // used after that memory is reused.
    MeshRenderNodeData* record = new (room) MeshRenderNodeData();
    MeshRenderNodeData::Fill(*record, *m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID());
    SetMeshRenderNodeCallbacks(node, record, *m_CachedMesh);
    return index;
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_StaticBatchSubMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(MeshRenderer)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)

void UpdateMeshRendererTransforms(RendererUpdateJobData* data, uint32_t, const TransformAccess* transforms, uint64_t, uint32_t count)
{
    // Elements without a transform, game object or mesh renderer are skipped, leaving their stored
    // bounds as they were.
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        MeshRenderer* renderer = go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        // Batched vertices are already in the space of the batch root.
        Transform* placing = renderer->GetStaticBatchSubMeshCount() != 0 ? renderer->GetStaticBatchTransform() : transform;
        // A batched renderer whose batch root is gone falls back to its own transform.
        if (placing == nullptr)
            placing = transform;
        const Matrix4x4f matrix = placing->GetLocalToWorldMatrix();
        RendererTransformInfo& info = renderer->GetWritableTransformInfo();
        info.transformType = placing->GetTransformType();
        AABB bounds;
        TransformAABB(info.localBounds, matrix, bounds);
        // The previous matrix moves on once per frame, and before worldMatrix is overwritten
        // below. With stamp 10 in frame 11 it takes the matrix of frame 10; a second update in
        // frame 11 finds stamp 11 and leaves it alone. Stamp -1 marks a renderer not updated
        // before, which takes the current matrix as its previous one and so shows no movement.
        if (renderer->GetTransformFrameStamp() != data->frameIndex)
        {
            info.previousWorldMatrix = renderer->GetTransformFrameStamp() == -1 ? matrix : info.worldMatrix;
            renderer->SetTransformFrameStamp(data->frameIndex);
        }
        info.worldMatrix = matrix;
        info.worldBounds = bounds;
        // The bounds are stored twice, in the renderer and in the job's data under its scene
        // handle, and the two must agree.
        data->BoundsOf(renderer->GetSceneHandle()) = bounds;
    }
}
