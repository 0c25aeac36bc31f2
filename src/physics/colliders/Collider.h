#pragma once
// Collider (class ID 56, abstract): the base of the 3D collider components. An enabled
// collider on an active GameObject owns one kit shape, on the dynamic actor of the nearest
// Rigidbody (itself or an ancestor) or on a static actor of its own. Its filter data carries
// its layer, the contact-report bits of the messages its GameObject handles and its own
// address, which the pair filter and the queries read back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/IntrusiveList.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/Component.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics/settings/PhysicsManager.h"
#include "physics3d/KitTypes.h"

namespace physics3d
{
class Shape;
class RigidActor;
} // namespace physics3d

class Collider;
class Rigidbody;
class Transform;

inline constexpr int32_t kColliderClassID = 56;

// Filter words of a shape.
inline constexpr uint32_t kFilterStaticActor = 0x1;
inline constexpr uint32_t kFilterDynamicActor = 0x2;
inline constexpr uint32_t kFilterContinuous = 0x4;
inline constexpr uint32_t kFilterContinuousDynamic = 0x8;
inline constexpr uint32_t kFilterCollisionsDisabled = 0x10;
// Contact-report bits of word0 (kit pair flags shifted left by 8).
inline constexpr uint32_t kContactReportEnterExit = 0x21400;
inline constexpr uint32_t kContactReportWithStay = 0x21C00;
// Answers of the pair filter.
inline constexpr int kPairFilterSuppress = 2;
inline constexpr int kPairFlagsTrigger = 0x414;
inline constexpr int kPairFlagsContact = 0x401;
inline constexpr int kPairFlagsContinuous = 0x801;

// The kit's shape limit; tests lower it.
inline constexpr uint32_t kDefaultColliderShapeLimit = 262143;
void SetColliderShapeLimit(uint32_t limit);
uint32_t GetColliderShapeLimit();

// A warning a collider queues for the next simulation step.
struct DeferredColliderWarning
{
    IntrusiveListNode<DeferredColliderWarning> link;
    const char* message = nullptr;
    Collider* context = nullptr;
    bool warning = true;

    DeferredColliderWarning() { link.owner = this; }
};

struct ColliderPose
{
    Vector3f position;
    Quaternionf rotation;
};

class Collider : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(Collider, Tolva::Component)
public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The rigid body whose actor holds the shape; null without a shape or on a static actor.
    Rigidbody* GetAttachedRigidbody() const;

    // Geometry of each kind: computed, then handed to CreateWithGeometry.
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void Cleanup();
    void Recreate();
    void CreateIfNeeded();
    virtual void ReattachIfRigidbodyChanged();
    virtual void ScaleChanged() {}
    // The rigid body whose dependent list held the collider is going away.
    virtual void DependentRigidbodyGone(Rigidbody&) {}
    // Pushes the pose to the kit: the static actor's, or the local pose on the body.
    virtual void TransformChanged(bool updateMass);
    // The shape's world pose (no scale).
    virtual ColliderPose GetShapeWorldPose() const;
    void SetStaticActorPose();

    int32_t GetMaterial() const { return m_Material.m_InstanceID; }
    void SetMaterial(int32_t material);
    physics3d::Shape* GetShape() const { return m_Shape; }
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    // The collider's pose relative to the body's Transform; false (logged) when not finite.
    bool GetRelativeToRigidbodyPose(const Transform& bodyTransform, ColliderPose& pose);
    void UpdateRigidbodyMass();
    void UpdateLayerFilterData();
    void SetCollisionsDisabledBit(bool disabled);
    void SetCollisionDetectionBits(int mode);
    void IgnoreCollisionWith(Collider& other, bool ignore);
    bool IsIgnoring(const Collider* other) const;
    float GetContactOffset() const { return m_ContactOffset; }
    // The world bounds as centre and extents.
    void GetBounds(Vector3f& center, Vector3f& extents);

    // Queues (at most once) or unlinks a warning record owned by the collider.
    void QueueWarning(DeferredColliderWarning& record, const char* message, bool warning);
    // What a deferred warning names after its message: the scene hierarchy path, and what
    // a subclass adds of its own (a mesh collider its mesh).
    virtual std::string DeferredWarningContext();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void CreateWithGeometry(const physics3d::Geometry& geometry, const Rigidbody* ignore);
    void SetGeometry(const physics3d::Geometry& geometry);
    Vector3f GetLossyScale() const;

    ObjectReferenceField<PhysicMaterial> m_Material;
    physics3d::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    bool m_Registered = false;
    float m_ContactOffset = 0.0f;
    std::vector<Collider*> m_IgnoredColliders;

private:
    void CreateShape(const physics3d::Geometry& geometry, physics3d::RigidActor& actor, int mode,
                     bool collisionsDisabled);
    void ApplyShapeFlags();
};

// The collider's message handlers ("OnLayersChanged", "ForceRecreateCollider"), registered by
// the Collider class's initialisation.
void RegisterColliderMessages();
// Makes every collider that receives it build its shape again (and find its rigidbody anew).
extern MessageIdentifier kForceRecreateCollider;
// The contact-report bits of word0 for a set of handled messages.
uint32_t ContactReportBits(uint32_t supportedMessages);
bool HandlesMessage(uint32_t supportedMessages, const MessageIdentifier& message);
// The collider a kit shape belongs to, read from its filter words.
Collider* ColliderFromFilterData(const physics3d::FilterData& data);
// The scene's pair filter: layers, the disabled bit and the ignore lists.
bool ColliderPairFilterShader(bool trigger0, const physics3d::FilterData& data0, bool trigger1,
                              const physics3d::FilterData& data1, int& pairFlags);
// The same rule as numbers: 2 (suppress) or 0 with the pair flags.
int ColliderPairFilter(bool trigger0, const physics3d::FilterData& data0, bool trigger1,
                       const physics3d::FilterData& data1, int& pairFlags);
// Whether a world rotation-and-translation has a non-finite entry.
bool IsPoseFinite(const ColliderPose& pose);
// A kit pose from an engine one.
physics3d::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation);
