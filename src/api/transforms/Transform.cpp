/*
 * Passes a transform's pose, hierarchy and space conversions to the engine, looked up by full
 * managed signature. Vectors, quaternions and matrices cross by pointer, while numbers, flags and
 * object references cross directly. The logic added on this side is small: a warning in the parent
 * setter, the choice of frame in Translate and Rotate, the change from degrees to radians, and an
 * enumerator that walks the children by index. Since the pose is not cached here, each read asks
 * the engine again.
 */
#include "api/transforms/Transform.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"
#include "api/transforms/RectTransform.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using TransformVectorAccess = api::InternalCall<void(System::Object*, Vector3*)>;
using RotationAccess = api::InternalCall<void(System::Object*, Quaternion*)>;
using MatrixGetter = api::InternalCall<void(System::Object*, Matrix4x4*)>;
using VectorConversion = api::InternalCall<void(System::Object*, Vector3*, Vector3*)>;
using TransformGetter = api::InternalCall<System::Object*(System::Object*)>;
using PlainCall = api::InternalCall<void(System::Object*)>;

// The parent setter logs this and then re-parents all the same, so it is advice and not a refusal.
constexpr const char* kRectTransformParentWarning =
    "A RectTransform was re-parented through the parent property, which keeps its world pose and can distort its "
    "layout. SetParent(parent, false) keeps its local position, rotation and scale instead.";

// pi / 180 in single precision.
constexpr float kDegreesToRadians = 0.0174532924f;

// The first pointer is the input and the second the local that receives the result. The value
// arrives as a copy, so the engine is given the address of that copy and not of the caller's
// variable.
Vector3 Convert(VectorConversion& call, Transform* self, Vector3 value)
{
    return api::ResultThroughLocal<Vector3>(call, self, &value);
}
} // namespace

Vector3 Transform::get_position()
{
    // The accessor is a constinit function-local static: it is initialized at compile time, one
    // per method, and shared by all transforms, which is why the object is passed on each call.
    static constinit TransformVectorAccess get("TolvaEngine.Transform::INTERNAL_get_position(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
void Transform::set_position(Vector3 value)
{
    // The address is that of the by-value parameter, valid just until this method returns.
    static constinit TransformVectorAccess set("TolvaEngine.Transform::INTERNAL_set_position(TolvaEngine.Vector3&)");
    set(this, &value);
}
Vector3 Transform::get_localPosition()
{
    static constinit TransformVectorAccess get("TolvaEngine.Transform::INTERNAL_get_localPosition(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
void Transform::set_localPosition(Vector3 value)
{
    static constinit TransformVectorAccess set("TolvaEngine.Transform::INTERNAL_set_localPosition(TolvaEngine.Vector3&)");
    set(this, &value);
}
Quaternion Transform::get_rotation()
{
    static constinit RotationAccess get("TolvaEngine.Transform::INTERNAL_get_rotation(TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(get, this);
}
void Transform::set_rotation(Quaternion value)
{
    static constinit RotationAccess set("TolvaEngine.Transform::INTERNAL_set_rotation(TolvaEngine.Quaternion&)");
    set(this, &value);
}
Quaternion Transform::get_localRotation()
{
    static constinit RotationAccess get("TolvaEngine.Transform::INTERNAL_get_localRotation(TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(get, this);
}
void Transform::set_localRotation(Quaternion value)
{
    static constinit RotationAccess set("TolvaEngine.Transform::INTERNAL_set_localRotation(TolvaEngine.Quaternion&)");
    set(this, &value);
}
Vector3 Transform::get_localScale()
{
    static constinit TransformVectorAccess get("TolvaEngine.Transform::INTERNAL_get_localScale(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
void Transform::set_localScale(Vector3 value)
{
    static constinit TransformVectorAccess set("TolvaEngine.Transform::INTERNAL_set_localScale(TolvaEngine.Vector3&)");
    set(this, &value);
}
Vector3 Transform::get_lossyScale()
{
    static constinit TransformVectorAccess get("TolvaEngine.Transform::INTERNAL_get_lossyScale(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(get, this);
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    static constinit MatrixGetter get("TolvaEngine.Transform::INTERNAL_get_worldToLocalMatrix(TolvaEngine.Matrix4x4&)");
    return api::ResultThroughLocal<Matrix4x4>(get, this);
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    static constinit MatrixGetter get("TolvaEngine.Transform::INTERNAL_get_localToWorldMatrix(TolvaEngine.Matrix4x4&)");
    return api::ResultThroughLocal<Matrix4x4>(get, this);
}

void Transform::set_parent(Ref<Transform> value)
{
    // Compares the exact class. The warning is logged before the change and does not depend on the
    // new parent, so clearing the parent logs it too.
    if (GetClass() == cilnat::ClassOf<RectTransform>())
        Debug::LogWarning(System::String::New(kRectTransformParentWarning), Ref<Object>(this));
    set_parentInternal(value);
}
Ref<Transform> Transform::get_parentInternal()
{
    static constinit TransformGetter get("TolvaEngine.Transform::get_parentInternal()");
    // The engine returns a bare object pointer, which is wrapped in a typed reference here.
    // RectTransform::GetParentRectSize tests this result for null before using it.
    return Ref<Transform>::FromObject(get(this));
}
void Transform::set_parentInternal(Ref<Transform> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Transform::set_parentInternal(TolvaEngine.Transform)");
    set(this, value.Object());
}
void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays)
{
    // With false the local position, rotation and scale are kept; with true, which the
    // one-argument overload passes, the world pose is. The flag goes straight to the engine and no
    // warning is logged on this path.
    static constinit api::InternalCall<void(System::Object*, System::Object*, bool)> set(
        "TolvaEngine.Transform::SetParent(TolvaEngine.Transform,System.Boolean)");
    set(this, parent.Object(), worldPositionStays);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    const Vector3 position = get_position();
    // The sum is made in world space, so a Self step is turned first. For a transform at (5, 0, 0)
    // turned 90 degrees about y, a Self step of (0, 0, 1) becomes (1, 0, 0) and the new position
    // is (6, 0, 0); a World step gives (5, 0, 1).
    if (relativeTo != Space::World)
        set_position(position + TransformDirection(translation));
    else
        set_position(position + translation);
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    // Overwrites the by-value parameter, so the caller's axis does not change. A World axis goes
    // on as given.
    if (relativeTo == Space::Self)
        axis = get_transform()->TransformDirection(axis);
    // The public angle is in degrees and the internal call takes radians: 90 becomes about 1.5708.
    RotateAroundInternal(axis, angle * kDegreesToRadians);
}

// Expects a world-space axis and an angle in radians; Rotate has converted both by the time it
// calls this.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    static constinit api::InternalCall<void(System::Object*, Vector3*, float)> rotate(
        "TolvaEngine.Transform::INTERNAL_CALL_RotateAroundInternal(TolvaEngine.Transform,TolvaEngine.Vector3&,System.Single)");
    rotate(this, &axis, angle);
}

Vector3 Transform::TransformDirection(Vector3 direction)
{
    static constinit VectorConversion call(
        "TolvaEngine.Transform::INTERNAL_CALL_TransformDirection(TolvaEngine.Transform,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert(call, this, direction);
}
Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    static constinit VectorConversion call("TolvaEngine.Transform::INTERNAL_CALL_InverseTransformDirection(TolvaEngine.Transform,"
                                           "TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert(call, this, direction);
}
Vector3 Transform::TransformPoint(Vector3 position)
{
    // Goes from the transform's own space to world space, as RectTransform::GetCornersInWorldSpace
    // needs for its corners. InverseTransformPoint is the way back.
    static constinit VectorConversion call(
        "TolvaEngine.Transform::INTERNAL_CALL_TransformPoint(TolvaEngine.Transform,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert(call, this, position);
}
Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    static constinit VectorConversion call(
        "TolvaEngine.Transform::INTERNAL_CALL_InverseTransformPoint(TolvaEngine.Transform,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert(call, this, position);
}

Ref<Transform> Transform::get_root()
{
    static constinit TransformGetter get("TolvaEngine.Transform::get_root()");
    return Ref<Transform>::FromObject(get(this));
}
int32_t Transform::get_childCount()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Transform::get_childCount()");
    return get(this);
}
Ref<Transform> Transform::GetChild(int32_t index)
{
    // The index is not checked on this side; the enumerator below relies on MoveNext to keep it in
    // range.
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t)> get("TolvaEngine.Transform::GetChild(System.Int32)");
    return Ref<Transform>::FromObject(get(this, index));
}
void Transform::SetAsFirstSibling()
{
    static constinit PlainCall call("TolvaEngine.Transform::SetAsFirstSibling()");
    call(this);
}
void Transform::SetAsLastSibling()
{
    static constinit PlainCall call("TolvaEngine.Transform::SetAsLastSibling()");
    call(this);
}
void Transform::SetSiblingIndex(int32_t index)
{
    // The index is passed on as given, with no clamping here.
    static constinit api::InternalCall<void(System::Object*, int32_t)> call("TolvaEngine.Transform::SetSiblingIndex(System.Int32)");
    call(this, index);
}
int32_t Transform::GetSiblingIndex()
{
    static constinit api::InternalCall<int32_t(System::Object*)> call("TolvaEngine.Transform::GetSiblingIndex()");
    return call(this);
}
Ref<Transform> Transform::Find(Ref<System::String> name)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> find("TolvaEngine.Transform::Find(System.String)");
    return Ref<Transform>::FromObject(find(this, name.Object()));
}
bool Transform::IsChildOf(Ref<Transform> parent)
{
    static constinit api::InternalCall<bool(System::Object*, System::Object*)> query(
        "TolvaEngine.Transform::IsChildOf(TolvaEngine.Transform)");
    return query(this, parent.Object());
}

Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    // A new enumerator is made on each call, starting before the first child, so nested loops over
    // one transform keep separate positions.
    return Ref<System::Collections::IEnumerator>(cilnat::NewObject<Enumerator>(Ref<Transform>(this)));
}

// Fetches the child at the moment of the call and keeps no copy. Before the first MoveNext the
// index is -1, which GetChild does not accept.
Ref<System::Object> Transform::Enumerator::get_Current() { return Ref<System::Object>(outer->GetChild(currentIndex)); }

bool Transform::Enumerator::MoveNext()
{
    const int32_t childCount = outer->get_childCount();
    // The index moves before the test. Three children give 0, 1, 2 and then a false at 3; with no
    // children the first call compares 0 with 0 and ends at once. If a child already visited is
    // detached during the walk and the later ones move down, the next one is skipped.
    return ++currentIndex < childCount;
}
} // namespace TolvaEngine
