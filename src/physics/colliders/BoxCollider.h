/*
 * Declares a box-shaped collider that stores its centre and size and keeps two deferred warnings
 * of its own. The overrides tie it into the Collider life cycle, from loading and shape creation
 * to scale changes and clean-up, while the accessors work on the stored values.
 */
#pragma once
// BoxCollider (class ID 65): a box of full edge lengths m_Size around m_Center, scaled by the
// Transform's lossy scale (absolute values: a negative scale or size queues a warning).
#include "physics/colliders/Collider.h"

inline constexpr int32_t kBoxColliderClassID = 65;

class BoxCollider : public Collider
{
    TOLVA_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
public:
    static constexpr int kSerializeVersion = 2;
    static constexpr const char* kNegativeScaleMessage =
        "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
        "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
        "convex MeshCollider.";
    static constexpr const char* kStaticBatchingMessage =
        "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined "
        "meshes cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in "
        "the Editor or avoid setting the GameObject to Static.";

    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider() override;

    void Reset() override;
    void SmartReset();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    ColliderPose GetShapeWorldPose() const override;

    // Returns the stored size without the Transform's scale. The reference is to the member
    // itself, so it shows later changes and must not outlive the collider.
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetWorldCenter() const;
    Vector3f ComputeHalfExtents();
    // Membership in a list is itself the queued state; there is no separate flag to keep in step.
    bool IsNegativeScaleWarningQueued() const { return m_NegativeScaleWarning.link.IsInList(); }
    bool IsStaticBatchingWarningQueued() const { return m_StaticBatchingWarning.link.IsInList(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_Center;
    Vector3f m_Size;
    // Each warning has its own list link, so both can be queued at the same time.
    DeferredColliderWarning m_NegativeScaleWarning;
    DeferredColliderWarning m_StaticBatchingWarning;
};
