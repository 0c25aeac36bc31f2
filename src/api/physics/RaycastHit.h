#pragma once
// The records of the 3D physics module. TolvaEngine.RaycastHit is filled by the engine in
// place (48 bytes, the collider reference last); like the collision records it holds a
// managed reference, so it cannot cross platform invoke: its marshalling raises
// MarshalDirectiveException naming that field.
#include "api/bindings/Marshalling.h"
#include "api/math/Vector2.h"
#include "api/physics/Colliders.h"

namespace TolvaEngine
{
struct RaycastHit
{
    CIL_VALUE_TYPE(RaycastHit)
    CIL_FIELD(internal, Vector3, m_Point);
    CIL_FIELD(internal, Vector3, m_Normal);
    CIL_FIELD(internal, uint32_t, m_FaceID) = 0;
    CIL_FIELD(internal, float, m_Distance) = 0.0f;
    CIL_FIELD(internal, Vector2, m_UV);
    CIL_FIELD(internal, cilnat::Ref<Collider>, m_Collider);

    CIL_METHOD(public, Vector3, get_point, () const) { return m_Point; }
    CIL_METHOD(public, Vector3, get_normal, () const) { return m_Normal; }
    CIL_METHOD(public, float, get_distance, () const) { return m_Distance; }
    CIL_METHOD(public, cilnat::Ref<Collider>, get_collider, () const) { return m_Collider; }
    CIL_PROPERTY(point, get_point, );
    CIL_PROPERTY(normal, get_normal, );
    CIL_PROPERTY(distance, get_distance, );
    CIL_PROPERTY(collider, get_collider, );

    struct Record
    {
        float point[3], normal[3];
        uint32_t faceID;
        float distance, uv[2];
        void* collider;
    };
    using Marshal = api::FieldMarshalling<&RaycastHit::m_Collider, &Record::collider>;
};

// A collision as the engine reports it to scripts (no script-side members in this build).
class Collision : public System::Object
{
    CIL_CLASS(Collision, System::Object)
public:
    CIL_FIELD(internal, cilnat::Ref<Rigidbody>, m_Rigidbody);

public:
    Collision() {}
    struct Record
    {
        void* rigidbody;
    };
    using Marshal = api::FieldMarshalling<&Collision::m_Rigidbody, &Record::rigidbody>;
};

// A contact point of a collision, as the engine writes it (no script-side members in this
// build).
struct ContactPoint
{
    CIL_VALUE_TYPE(ContactPoint)
    CIL_FIELD(internal, Vector3, m_Point);
    CIL_FIELD(internal, Vector3, m_Normal);
    CIL_FIELD(internal, int32_t, m_ThisColliderInstanceID) = 0;
    CIL_FIELD(internal, int32_t, m_OtherColliderInstanceID) = 0;
    CIL_FIELD(internal, float, m_Separation) = 0.0f;
};

// What a character controller's move hit: the engine fills the fields.
class ControllerColliderHit : public System::Object
{
    CIL_CLASS(ControllerColliderHit, System::Object)
public:
    CIL_FIELD(internal, cilnat::Ref<CharacterController>, m_Controller);
    CIL_FIELD(internal, cilnat::Ref<Collider>, m_Collider);
    CIL_FIELD(internal, Vector3, m_Point);
    CIL_FIELD(internal, Vector3, m_Normal);
    CIL_FIELD(internal, Vector3, m_MoveDirection);
    CIL_FIELD(internal, float, m_MoveLength) = 0.0f;
    CIL_FIELD(internal, int32_t, m_Push) = 0;

public:
    ControllerColliderHit() {}
    CIL_METHOD(public, cilnat::Ref<CharacterController>, get_controller, ()) { return m_Controller; }
    CIL_METHOD(public, cilnat::Ref<Collider>, get_collider, ()) { return m_Collider; }
    CIL_METHOD(public, Vector3, get_point, ()) { return m_Point; }
    CIL_METHOD(public, Vector3, get_normal, ()) { return m_Normal; }
    CIL_METHOD(public, Vector3, get_moveDirection, ()) { return m_MoveDirection; }
    CIL_METHOD(public, float, get_moveLength, ()) { return m_MoveLength; }
    CIL_PROPERTY(controller, get_controller, );
    CIL_PROPERTY(collider, get_collider, );
    CIL_PROPERTY(point, get_point, );
    CIL_PROPERTY(normal, get_normal, );
    CIL_PROPERTY(moveDirection, get_moveDirection, );
    CIL_PROPERTY(moveLength, get_moveLength, );
    struct Record
    {
        void* controller;
    };
    using Marshal = api::FieldMarshalling<&ControllerColliderHit::m_Controller, &Record::controller>;
};
} // namespace TolvaEngine

static_assert(sizeof(TolvaEngine::RaycastHit) == 48, "RaycastHit is filled by the engine in place");
CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit, m_Point, 0)
CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit, m_Normal, 12)
CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit, m_Distance, 28)
CIL_ASSERT_OFFSET(TolvaEngine::RaycastHit, m_Collider, 40)
