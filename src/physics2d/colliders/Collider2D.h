#pragma once
// Collider2D (class ID 53, abstract): the component behind every 2D collider. A subclass
// says which Box2D shapes it stands for; the base turns them into fixtures on the right
// body (the GameObject's own Rigidbody2D, the nearest one up the hierarchy, or the world's
// ground body), gives them the material, density, trigger flag and offset, and keeps them in
// step with enabling, activation, re-parenting and body changes. A fixture's user data is
// its collider, which is how contacts find their way back to components.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics2d/colliders/ColliderPaths2D.h"
#include "graphics/geometry/Polygon2D.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

class b2Body;
class b2Fixture;
class b2Shape;
class Effector2D;
class Rigidbody2D;
class Transform;

inline constexpr int32_t kCollider2DClassID = 53;


class Collider2D : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
public:
    enum DestroyMode : int32_t { kRebuild = 0, kDeactivate = 1, kDisable = 2, kRebuildExcludingBody = 3 };
    static constexpr float kMaxDensity = 1000000.0f;

    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;
    void MainThreadCleanup() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void DestroyShapes(int mode, bool sendCallbacks);
    virtual void RecreateCollider(const Rigidbody2D* excludedBody);
    virtual void SetOffset(const Vector2f& offset);
    // 0: cannot be used by a composite; 1: gives shapes; 2: gives paths.
    virtual int GetCompositeKind() const = 0;
    // Appends new Box2D shapes in the body's frame given by `relative`; true on success.
    virtual bool CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative) = 0;
    // The outline as fixed-point paths for a composite collider (kind 2); false without one.
    virtual bool GetCompositePaths(FixedPointPaths2D&, const Matrix4x4f&) { return false; }
    virtual void OnSetPolygon2D(const Polygon2D&) {}
    // Sizes the collider from the GameObject's renderer bounds.
    virtual void FitToRendererBounds() {}
    // A component added at run time fits itself to its renderer after its Reset.
    void ResetWithDefaults() override { FitToRendererBounds(); }

    // Makes the fixtures (nothing unless enabled on an active GameObject); true when made.
    bool Create(const Rigidbody2D* excludedBody);
    // The Rigidbody2D that owns the first fixture's body; with search, the nearest body up
    // the hierarchy when there is none.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    b2Body* GetAttachedBody() const;
    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The world is going away with its fixtures.
    void ForgetFixtures() { m_Fixtures.clear(); }
    const Matrix4x4f& GetCreationTransform() const { return m_CreationTransform; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }

    // The body the collider belongs to now, its relative transform and the body's scale.
    struct BodyFrame
    {
        b2Body* body;
        Rigidbody2D* rigidbody;
        Matrix4x4f relative;
        Vector3f scale;
    };
    bool FindBody(const Rigidbody2D* excludedBody, BodyFrame& frame) const;

    // Re-filters every contact of the fixtures and wakes the body (also "OnLayersChanged").
    void RefreshContacts();
    // After a Transform re-parenting: rebuilds on the body it would attach to now.
    void ReevaluateBody();
    void ApplyMaterial();
    bool OverlapPoint(const Vector2f& point);

    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool value);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool value) { m_UsedByEffector = value; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    void SetUsedByComposite(bool value) { m_UsedByComposite = value; }
    const Vector2f& GetOffset() const { return m_Offset; }
    int32_t GetMaterial() const { return m_Material.m_InstanceID; }
    void SetMaterial(int32_t instanceID);

    // The GameObject's Effector2D as last cached (the component's add and remove messages
    // and every load keep it current); null when there is none or it went away.
    Effector2D* GetCachedEffector() const;
    void SetCachedEffector(Effector2D* effector);
    // The composite collider that takes this collider's shapes. No composite collider class
    // is registered, so none is ever found and every collider makes its own fixtures.
    Collider2D* GetComposite() const { return nullptr; }

    // Set by shape creation: 0 built, 1 no outline, 2 a piece was rejected.
    int32_t GetShapeStatus() const { return m_ShapeStatus; }
    void SetShapeStatus(int32_t status) { m_ShapeStatus = status; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Whether the collider's GameObject exists and is active.
    bool IsGameObjectActive() const;

    ObjectReferenceField<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    bool m_UsedByComposite;

private:
    int32_t m_EffectorID;
    int32_t m_ShapeStatus;
    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_CreationTransform;
    Vector3f m_BodyScale;
};

// The 2D affine part of a relative transform applied to a point.
Vector2f TransformPoint2D(const Matrix4x4f& m, const Vector2f& p);
// Frees a temporary shape made by CreateShapes.
void DestroyTemporaryShape(b2Shape* shape);
// The skin radius every polygon and chain shape is created with.
float GetSkinRadius2D();
