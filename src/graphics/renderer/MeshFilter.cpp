/*
 * Keeps the MeshRenderer on the same game object showing the mesh the filter names. Loading and an
 * added component lead to AssignMeshToRenderer, while a direct change goes through SetSharedMesh;
 * both update the renderer before they send the change message. GetInstantiatedMesh swaps in the
 * filter's own copy through SetSharedMesh, and destruction clears the renderer's mesh but not the
 * filter's reference.
 */
#include "graphics/renderer/MeshFilter.h"

#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
// Null both for a detached filter and for a game object without a MeshRenderer.
MeshRenderer* RendererOf(const MeshFilter& filter)
{
    GameObject* go = filter.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
}

// The cast relies on the callback being registered for the MeshFilter type.
void FilterDidAddComponent(Object* receiver, int, MessageData&) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer(); }

void MeshFilterClassInitialize()
{
    // Older data names the reference "m_LodMesh".
    RegisterFieldNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(TypeOf<MeshFilter>(), kDidAddComponent, &FilterDidAddComponent, nullptr);
}
} // namespace

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter>(
        ObjectClassDescription{"MeshFilter", "", kMeshFilterClassID, false, false, &MeshFilterClassInitialize, nullptr, nullptr});
}

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SendFilterChanged()
{
    MessageData data;
    SendMessageAny(kOnMeshFilterChanged, data);
}

void MeshFilter::SetSharedMesh(int32_t meshInstanceID)
{
    // The reference is stored first, so receivers of the message find filter and renderer already
    // in agreement.
    m_Mesh.SetInstanceID(meshInstanceID);
    if (MeshRenderer* renderer = RendererOf(*this))
        renderer->SetSharedMesh(meshInstanceID);
    SendFilterChanged();
}

void MeshFilter::AssignMeshToRenderer()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = RendererOf(*this);
    // A renderer that already holds this mesh is not set again, but the message goes out either
    // way.
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    SendFilterChanged();
}

void MeshFilter::WillDestroyGameObject()
{
    MeshRenderer* renderer = RendererOf(*this);
    if (renderer != nullptr && renderer->GetSharedMesh() != 0)
        renderer->SetSharedMesh(0);
    SendFilterChanged();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::InstantiateForOwner(ResolveReferenceAs<Mesh>(m_Mesh.GetInstanceID(), false), *this);
    // An unchanged ID means the filter already names its own copy, so repeated calls neither touch
    // the renderer nor send a message.
    if (mesh == nullptr || mesh->GetInstanceID() == m_Mesh.GetInstanceID())
        return mesh;
    const int32_t meshID = mesh->GetInstanceID();
    if (MeshRenderer* renderer = RendererOf(*this))
    {
        // Switching to the copy clears the range; the copy has the same submeshes.
        const uint16_t first = renderer->GetStaticBatchFirstSubMesh();
        const uint16_t count = renderer->GetStaticBatchSubMeshCount();
        SetSharedMesh(meshID);
        // SetSharedMesh sends a message, and its receivers may destroy the copy or the renderer,
        // so both are checked again before the range is restored.
        if (IsObjectAlive(meshID, mesh))
            if (MeshRenderer* still = RendererOf(*this))
                still->SetStaticBatchInfo(first, count);
    }
    else
        SetSharedMesh(meshID);
    return IsObjectAlive(meshID, mesh) ? mesh : nullptr;
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The name must stay equal to the target of the "m_LodMesh" conversion, or older data loses
    // its mesh.
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(MeshFilter)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(MeshFilter)
