#pragma once
// MeshCollider (class ID 64): a collider shaped by a mesh, either its convex hull or its
// triangles. With the shared cooking options (14) and a positive axis-aligned scale it uses
// the kit mesh the mesh itself holds, with the scale in the shape's geometry; otherwise it
// cooks a private kit mesh with the Transform's scale baked in. A non-convex collider may not
// be a trigger and may not sit on a non-kinematic rigid body: it then has no shape and queues
// a warning.
#include "core/math/Matrix3x3f.h"
#include "physics/colliders/Collider.h"

class Mesh;

inline constexpr int32_t kMeshColliderClassID = 64;

class MeshCollider : public Collider
{
    TOLVA_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
public:
    static constexpr int kSerializeVersion = 3;
    static constexpr int32_t kDefaultCookingOptions = 14;
    static constexpr const char* kConcaveTriggerMessage = "Triggers on concave MeshColliders are not supported";
    static constexpr const char* kTriggerWarning =
        "Non-convex MeshCollider cannot be used as a trigger in Tolva 5.\nIf you want to use this mesh as a trigger you "
        "have to make the MeshCollider convex.";
    static constexpr const char* kDynamicBodyWarning =
        "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Tolva 5.\nIf you want to use a "
        "non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";

    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool updateMass) override;
    void DependentRigidbodyGone(Rigidbody& body) override;
    // The hierarchy path, then the mesh's asset-path and name fragments when the mesh resolves.
    std::string DeferredWarningContext() override;

    int32_t GetSharedMesh() const { return m_Mesh.m_InstanceID; }
    void SetSharedMesh(int32_t instanceID);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t options) { m_CookingOptions = options; }
    // The mesh changed ("OnDidModifyMesh"): the next SetSharedMesh or Create rebuilds the shape.
    void MeshModified() { m_MeshDirty = true; }
    // The mesh is going away ("OnDidModifyMeshDelete").
    void MeshDeleted() { Cleanup(); }
    // A user of its mesh while it has a shape.
    bool IsMeshUser() const { return m_MeshUser.IsInList(); }

    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }
    // The private kit mesh of the shape (a physics3d::ConvexMesh or TriangleMesh), or null.
    void* GetOwnedKitMesh() const { return m_OwnedKitMesh; }
    bool IsWarningQueued() const { return m_Warning.link.IsInList(); }
    const char* GetQueuedWarning() const { return m_Warning.message; }

    // Whether the scale must go into the vertices: a non-uniform scale with shear above 0.01
    // or a negative axis.
    static bool NeedsBakedScale(const Matrix3x3f& scale, uint32_t transformType);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void* PrepareKitMesh(Vector3f& scale, bool& shared);
    void CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignore, const Vector3f& scale);
    void ReleaseOwnedKitMesh();
    void UnlinkDependent();

    bool m_Convex = false;
    bool m_SharedKitMesh = false;
    ObjectReferenceField<Mesh> m_Mesh;
    int32_t m_ShapeMesh = 0;
    Rigidbody* m_DependentOf = nullptr;
    IntrusiveListNode<Object> m_MeshUser;
    DeferredColliderWarning m_Warning;
    bool m_MeshDirty = true;
    int32_t m_CookingOptions = kDefaultCookingOptions;
    float m_SkinWidth = 0.01f;
    float m_ShapeSkinWidth = 0.0f;
    int32_t m_ShapeCookingOptions = kDefaultCookingOptions;
    void* m_OwnedKitMesh = nullptr;
    bool m_OwnedIsConvex = false;
};
