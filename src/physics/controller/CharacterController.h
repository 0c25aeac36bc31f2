#pragma once
// CharacterController (class ID 143): an upright capsule collider moved only by Move, which
// slides along obstacles, climbs steps up to the step offset and refuses slopes steeper than
// the slope limit (the kit controller's rules, platform/physics3d/Controller.h). After each
// move the obstacles touched reach scripts as "OnControllerColliderHit" and the Transform
// follows the capsule.
#include "physics/colliders/Collider.h"
#include "physics3d/Controller.h"

namespace physics3d
{
class Controller;
}

struct MonoObject;
struct RootMotionData;
class CharacterController;

inline constexpr int32_t kCharacterControllerClassID = 143;

// One hit of a move, as the hit report recorded it.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length = 0.0f;
};

// The scene-query pre-filter of one controller's moves.
class ControllerContactFilter : public physics3d::QueryFilterCallback
{
public:
    physics3d::QueryHitType preFilter(const physics3d::FilterData& filterData, const physics3d::Shape* shape,
                                      const physics3d::RigidActor* actor) override;
    physics3d::QueryHitType postFilter(const physics3d::FilterData&, const physics3d::Shape*) override
    {
        return physics3d::QueryHitType::kBlock;
    }
    const physics3d::Shape* ownShape = nullptr;
};

class CharacterController : public Collider
{
    TOLVA_DECLARE_OBJECT_CLASS(CharacterController, Collider)
public:
    static constexpr int kSerializeVersion = 2;

    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;

    void Reset() override;
    void SmartReset();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool updateMass) override;
    // A controller never hangs on a rigid body.
    void ReattachIfRigidbodyChanged() override {}
    void MainThreadCleanup() override;

    // The collision flags of the move (0x1 sides, 0x2 above, 0x4 below); 0 without a kit
    // controller.
    int Move(const Vector3f& motion);
    void OnAnimatorMoveBuiltin(RootMotionData& motion);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetVerticalSpeed(float speed) { m_VerticalSpeed = speed; }
    physics3d::Controller* GetKitController() const { return m_Controller; }
    // The kit controller went with its manager: the component forgets it and its shape.
    void ForgetKitController();

    struct Dimensions
    {
        float radius;
        float cylinder;
    };
    Dimensions ComputeDimensions() const;
    // Logs the causes of an invalid description; false when any applies.
    bool ReportInvalidDescription() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplyDimensions();

    physics3d::Controller* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    float m_VerticalSpeed = 0.0f;
    double m_LastMoveTime = 0.0;
};

// The kit controller manager of the physics scene: made with the scene, replaced when the
// scene is made again, released before it.
void CreateControllerManager();
void ReleaseControllerManager();
void RecreateControllerManager();
physics3d::ControllerManager* GetControllerManager();

// The managed ControllerColliderHit for a record; installed by the scripting layer.
using CreateManagedControllerHitFunction = MonoObject* (*)(CharacterController& controller,
                                                           const ControllerHitRecord& record);
void SetCreateManagedControllerHitFunction(CreateManagedControllerHitFunction function);

extern MessageIdentifier kOnControllerColliderHit;
