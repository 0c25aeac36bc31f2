#pragma once
// TolvaEngine.Transform: the script face of the engine's transform component. All state is
// the engine's; the managed side adds the Euler and axis properties, the Space rules of
// Translate and Rotate, the warning when a RectTransform is re-parented through the parent
// property, and the enumeration of the direct children.
#include "api/components/Component.h"
#include "api/math/Matrix4x4.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace TolvaEngine
{
// The frame a translation or rotation is given in.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

class Transform : public Component, public System::Collections::IEnumerable
{
    CIL_CLASS(Transform, Component, System::Collections::IEnumerable)
public:
    Transform() {}

    CIL_METHOD(public, Vector3, get_position, ());
    CIL_METHOD(public, void, set_position, (Vector3 value));
    CIL_METHOD(public, Vector3, get_localPosition, ());
    CIL_METHOD(public, void, set_localPosition, (Vector3 value));
    CIL_METHOD(public, Quaternion, get_rotation, ());
    CIL_METHOD(public, void, set_rotation, (Quaternion value));
    CIL_METHOD(public, Quaternion, get_localRotation, ());
    CIL_METHOD(public, void, set_localRotation, (Quaternion value));
    CIL_METHOD(public, Vector3, get_localScale, ());
    CIL_METHOD(public, void, set_localScale, (Vector3 value));
    CIL_METHOD(public, Vector3, get_lossyScale, ());
    CIL_METHOD(public, Matrix4x4, get_worldToLocalMatrix, ());
    CIL_METHOD(public, Matrix4x4, get_localToWorldMatrix, ());
    // Degrees, through the quaternion's Euler conversion.
    CIL_METHOD(public, Vector3, get_eulerAngles, ()) { return get_rotation().get_eulerDegrees(); }
    CIL_METHOD(public, void, set_eulerAngles, (Vector3 value)) { set_rotation(Quaternion::Euler(value)); }
    CIL_METHOD(public, Vector3, get_localEulerAngles, ()) { return get_localRotation().get_eulerDegrees(); }
    // The world rotation applied to the unit axes.
    CIL_METHOD(public, Vector3, get_right, ()) { return get_rotation() * Vector3(1.0f, 0.0f, 0.0f); }
    CIL_METHOD(public, Vector3, get_up, ()) { return get_rotation() * Vector3(0.0f, 1.0f, 0.0f); }
    CIL_METHOD(public, Vector3, get_forward, ()) { return get_rotation() * Vector3(0.0f, 0.0f, 1.0f); }

    CIL_METHOD(public, cilnat::Ref<Transform>, get_parent, ()) { return get_parentInternal(); }
    // A RectTransform re-parented this way logs a warning each time (SetParent never does);
    // the engine keeps the world pose.
    CIL_METHOD(public, void, set_parent, (cilnat::Ref<Transform> value));
    CIL_METHOD(internal, cilnat::Ref<Transform>, get_parentInternal, ());
    CIL_METHOD(internal, void, set_parentInternal, (cilnat::Ref<Transform> value));
    CIL_METHOD(public, void, SetParent, (cilnat::Ref<Transform> parent)) { SetParent(parent, true); }
    CIL_METHOD(public, void, SetParent, (cilnat::Ref<Transform> parent, bool worldPositionStays));

    CIL_METHOD(public, void, Translate, (Vector3 translation)) { Translate(translation, Space::Self); }
    // Self: the step turned into world space (TransformDirection: rotation only, no scale).
    CIL_METHOD(public, void, Translate, (Vector3 translation, Space relativeTo));
    CIL_METHOD(public, void, Rotate, (Vector3 axis, float angle)) { Rotate(axis, angle, Space::Self); }
    // About the axis through the transform's own position; Self turns the axis into world space.
    CIL_METHOD(public, void, Rotate, (Vector3 axis, float angle, Space relativeTo));
    CIL_METHOD(internal, void, RotateAroundInternal, (Vector3 axis, float angle));

    CIL_METHOD(public, Vector3, TransformDirection, (Vector3 direction));
    CIL_METHOD(public, Vector3, InverseTransformDirection, (Vector3 direction));
    CIL_METHOD(public, Vector3, TransformPoint, (Vector3 position));
    CIL_METHOD(public, Vector3, InverseTransformPoint, (Vector3 position));

    CIL_METHOD(public, cilnat::Ref<Transform>, get_root, ());
    CIL_METHOD(public, int32_t, get_childCount, ());
    // The engine raises "Transform child out of bounds" for a bad index.
    CIL_METHOD(public, cilnat::Ref<Transform>, GetChild, (int32_t index));
    CIL_METHOD(public, void, SetAsFirstSibling, ());
    CIL_METHOD(public, void, SetAsLastSibling, ());
    CIL_METHOD(public, void, SetSiblingIndex, (int32_t index));
    CIL_METHOD(public, int32_t, GetSiblingIndex, ());
    CIL_METHOD(public, cilnat::Ref<Transform>, Find, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, bool, IsChildOf, (cilnat::Ref<Transform> parent));

    CIL_PROPERTY(position, get_position, set_position);
    CIL_PROPERTY(localPosition, get_localPosition, set_localPosition);
    CIL_PROPERTY(rotation, get_rotation, set_rotation);
    CIL_PROPERTY(localRotation, get_localRotation, set_localRotation);
    CIL_PROPERTY(localScale, get_localScale, set_localScale);
    CIL_PROPERTY(lossyScale, get_lossyScale, );
    CIL_PROPERTY(worldToLocalMatrix, get_worldToLocalMatrix, );
    CIL_PROPERTY(localToWorldMatrix, get_localToWorldMatrix, );
    CIL_PROPERTY(eulerAngles, get_eulerAngles, set_eulerAngles);
    CIL_PROPERTY(localEulerAngles, get_localEulerAngles, );
    CIL_PROPERTY(right, get_right, );
    CIL_PROPERTY(up, get_up, );
    CIL_PROPERTY(forward, get_forward, );
    CIL_PROPERTY(parent, get_parent, set_parent);
    CIL_PROPERTY(root, get_root, );
    CIL_PROPERTY(childCount, get_childCount, );

    // The direct children, by index; the count is read again on every step, so children
    // added at the end meanwhile are visited.
    class Enumerator : public System::Object, public System::Collections::IEnumerator
    {
        CIL_CLASS(Enumerator, System::Object, System::Collections::IEnumerator)
    public:
        Enumerator() {}
        CIL_CONSTRUCTOR(internal, explicit Enumerator, (cilnat::Ref<Transform> outer)) : outer(outer), currentIndex(-1) {}
        CIL_FIELD(private, cilnat::Ref<Transform>, outer);
        CIL_FIELD(private, int32_t, currentIndex) = -1;

    public:
        CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Object>, get_Current, ());
        CIL_OVERRIDE_METHOD(public, bool, MoveNext, ());
        CIL_OVERRIDE_METHOD(public, void, Reset, ()) { currentIndex = -1; }
        CIL_PROPERTY(Current, get_Current, );
        int32_t CurrentIndex() const { return currentIndex; }
    };
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, GetEnumerator, ());
};
} // namespace TolvaEngine
