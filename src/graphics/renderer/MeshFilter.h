#pragma once
// MeshFilter (class 33): names the mesh a game object shows. It is the only serialized owner
// of the reference and pushes it into the game object's MeshRenderer whenever it changes,
// after loading and whenever a component joins the game object. Main thread only.
#include <cstdint>

#include "objects/gameobject/Component.h"
#include "objects/transfer/ObjectReferenceField.h"

class Mesh;
class MessageIdentifier;

inline constexpr int32_t kMeshFilterClassID = 33;

class MeshFilter : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(MeshFilter, Tolva::Component)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The game object is about to go: the renderer lets go of the mesh first.
    void WillDestroyGameObject() override;

    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // Stores the reference, hands it to the renderer, then sends "OnMeshFilterChanged".
    void SetSharedMesh(int32_t meshInstanceID);
    // Hands the reference to the renderer when it holds another one, then sends
    // "OnMeshFilterChanged"; nothing while detached.
    void AssignMeshToRenderer();
    // The filter's own copy of its mesh (made on first use; an empty mesh without one). The
    // renderer's static-batch range survives the switch to the copy.
    Mesh* GetInstantiatedMesh();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SendFilterChanged();

    ObjectReferenceField<Mesh> m_Mesh;
};

extern MessageIdentifier kOnMeshFilterChanged;
