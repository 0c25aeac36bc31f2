// TolvaEngine.Transform and TolvaEngine.RectTransform: poses, matrices, conversions, the
// hierarchy and the layout values of UI rectangles. Value types pass through pointers in
// the managed layouts (Vector3 three floats, Quaternion four, Matrix4x4 sixteen, Vector2
// two, Rect x, y, width, height).
#include <climits>

#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

// Gives scripts the poses, conversions, hierarchy and UI layout of transforms. A call resolves the
// script object to its native transform, performs one native operation, and either writes the
// result through the caller's pointer or returns a wrapper for the transform it found. Since
// structs are shared with managed memory by address, their native sizes must equal the managed
// ones, which the two asserts enforce at compile time. No state is kept here; it all lives in the
// native transforms.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64);
// Only the sizes are checked, so the order of the fields must be kept by hand: swapping two floats
// in Rectf would still give 16 bytes and pass.
static_assert(sizeof(Vector2f) == 8 && sizeof(Rectf) == 16);

namespace
{
// ---- Poses ----------------------------------------------------------------------------------
void GetPosition(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeTransformOrThrow(self).GetPosition(); }
// The pointer is not const, but the setters only read through it; the script's value is left
// unchanged.
void SetPosition(ScriptingObjectPtr self, Vector3f* value) { GetNativeTransformOrThrow(self).SetPosition(*value); }
void GetLocalPosition(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeTransformOrThrow(self).GetLocalPosition(); }
void SetLocalPosition(ScriptingObjectPtr self, Vector3f* value) { GetNativeTransformOrThrow(self).SetLocalPosition(*value); }
// The four floats are passed on as they are, without normalising them here.
void GetRotation(ScriptingObjectPtr self, Quaternionf* value) { *value = GetNativeTransformOrThrow(self).GetRotation(); }
void SetRotation(ScriptingObjectPtr self, Quaternionf* value) { GetNativeTransformOrThrow(self).SetRotation(*value); }
void GetLocalRotation(ScriptingObjectPtr self, Quaternionf* value) { *value = GetNativeTransformOrThrow(self).GetLocalRotation(); }
void SetLocalRotation(ScriptingObjectPtr self, Quaternionf* value) { GetNativeTransformOrThrow(self).SetLocalRotation(*value); }
void GetLocalScale(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeTransformOrThrow(self).GetLocalScale(); }
void SetLocalScale(ScriptingObjectPtr self, Vector3f* value) { GetNativeTransformOrThrow(self).SetLocalScale(*value); }
// There is no setter to go with this one; scripts change scale through the local scale.
void GetLossyScale(ScriptingObjectPtr self, Vector3f* value) { *value = GetNativeTransformOrThrow(self).GetLossyScale(); }
// The full 64 bytes are written into the caller's matrix, so the pointer must refer to storage for
// a whole Matrix4x4.
void GetWorldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value) { *value = GetNativeTransformOrThrow(self).GetWorldToLocalMatrix(); }
void GetLocalToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value) { *value = GetNativeTransformOrThrow(self).GetLocalToWorldMatrix(); }

// ---- Conversions (static, the transform first) ------------------------------------------------
void RotateAroundInternal(ScriptingObjectPtr self, Vector3f* axis, float angle)
{
    // Only an axis and an angle are taken, without a pivot point. The angle is handed on
    // unconverted, so its unit is the one the native RotateAround expects.
    GetNativeTransformOrThrow(self).RotateAround(*axis, angle);
}
// The four conversions share one shape: the input is only read, and the result is written once the
// native call has its answer. An exception from resolving self therefore leaves the result
// untouched.
void TransformDirection(ScriptingObjectPtr self, Vector3f* direction, Vector3f* result)
{
    *result = GetNativeTransformOrThrow(self).TransformDirection(*direction);
}
// The reverse of TransformDirection, with the same argument order, so swapping the two by mistake
// would still compile.
void InverseTransformDirection(ScriptingObjectPtr self, Vector3f* direction, Vector3f* result)
{
    *result = GetNativeTransformOrThrow(self).InverseTransformDirection(*direction);
}
// Points and directions have separate native operations although both are a Vector3f; the compiler
// cannot tell when the wrong kind is passed.
void TransformPoint(ScriptingObjectPtr self, Vector3f* point, Vector3f* result)
{
    *result = GetNativeTransformOrThrow(self).TransformPoint(*point);
}
void InverseTransformPoint(ScriptingObjectPtr self, Vector3f* point, Vector3f* result)
{
    *result = GetNativeTransformOrThrow(self).InverseTransformPoint(*point);
}

// ---- Hierarchy --------------------------------------------------------------------------------
Transform* TransformOrNull(ScriptingObjectPtr argument) { return static_cast<Transform*>(NativeObjectOrNull(argument)); }

ScriptingObjectPtr GetParentInternal(ScriptingObjectPtr self) { return GetScriptingWrapper(GetNativeTransformOrThrow(self).GetParent()); }
// Has no choice of its own to offer: it does the same as SetParent with worldPositionStays set to
// true.
void SetParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // A null parent is accepted and passed on as null; only self has to resolve to a native
    // transform.
    GetNativeTransformOrThrow(self).SetParent(TransformOrNull(parent), kWorldPositionStays);
}
void SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = GetNativeTransformOrThrow(self);
    // True keeps the world pose, so the local values may have to change; false keeps the local
    // values, so the object may move in the world.
    transform.SetParent(TransformOrNull(parent), worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}
// GetRoot returns a reference, so unlike the parent there is always a transform to wrap.
ScriptingObjectPtr GetRoot(ScriptingObjectPtr self) { return GetScriptingWrapper(&GetNativeTransformOrThrow(self).GetRoot()); }
int32_t GetChildCount(ScriptingObjectPtr self) { return GetNativeTransformOrThrow(self).GetChildrenCount(); }

ScriptingObjectPtr GetChild(ScriptingObjectPtr self, int32_t index)
{
    // Starts as null because GetChildForScript reports failure through this text, and null
    // afterwards means success.
    const char* error = nullptr;
    Transform* child = GetNativeTransformOrThrow(self).GetChildForScript(index, &error);
    // The error text decides, not the child pointer. It is passed as an argument to "%s", so a
    // percent sign inside it is not taken for a format.
    if (error != nullptr)
        RaiseTolvaException("%s", error);
    return GetScriptingWrapper(child);
}

// The other siblings are not touched here; moving them along is left to SetSiblingIndex.
void SetAsFirstSibling(ScriptingObjectPtr self) { GetNativeTransformOrThrow(self).SetSiblingIndex(0); }
// The operation clamps the index to the last place.
void SetAsLastSibling(ScriptingObjectPtr self) { GetNativeTransformOrThrow(self).SetSiblingIndex(INT_MAX); }
// The index is not checked here. One past the end lands in the last place through the same
// clamping that SetAsLastSibling relies on: with 3 children, 10 gives index 2.
void SetSiblingIndex(ScriptingObjectPtr self, int32_t index) { GetNativeTransformOrThrow(self).SetSiblingIndex(index); }
int32_t GetSiblingIndex(ScriptingObjectPtr self) { return GetNativeTransformOrThrow(self).GetSiblingIndex(); }

ScriptingObjectPtr Find(ScriptingObjectPtr self, ScriptingObjectPtr path)
{
    // Self is resolved before the path is converted, so a missing transform is reported first.
    Transform& transform = GetNativeTransformOrThrow(self);
    // The converted path is a temporary that lives until the whole statement ends, long enough for
    // the search to read it.
    return GetScriptingWrapper(transform.Find(ScriptingStringToUtf8(path).c_str()));
}

bool IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Both sides must resolve. A null parent takes the throwing path here instead of giving false,
    // unlike in SetParent, where null is a valid argument.
    Transform& transform = GetNativeTransformOrThrow(self);
    return transform.IsChildOf(&GetNativeTransformOrThrow(parent));
}

// ---- RectTransform ----------------------------------------------------------------------------
void GetRect(ScriptingObjectPtr self, Rectf* value) { *value = GetNativeRectTransformOrThrow(self).GetRect(); }
// The getters bring the layout up to date with pending transform changes first.
void GetAnchorMin(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeRectTransformOrThrow(self).GetAnchorMin(); }
// Each layout value has its own getter and setter pair, so a script that changes both anchors
// makes two native calls, with the layout passing through a state in between.
void GetAnchorMax(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeRectTransformOrThrow(self).GetAnchorMax(); }
void GetAnchoredPosition(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeRectTransformOrThrow(self).GetAnchoredPosition(); }
// Written through an 8-byte Vector2, the size asserted at the top; the Rect of GetRect needs 16
// bytes, so the two outputs are not interchangeable.
void GetSizeDelta(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeRectTransformOrThrow(self).GetSizeDelta(); }
void GetPivot(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeRectTransformOrThrow(self).GetPivot(); }
// The setters forward the script's value unchanged and do not compare it with the other anchor.
void SetAnchorMin(ScriptingObjectPtr self, Vector2f* value) { GetNativeRectTransformOrThrow(self).SetAnchorMin(*value); }
void SetAnchorMax(ScriptingObjectPtr self, Vector2f* value) { GetNativeRectTransformOrThrow(self).SetAnchorMax(*value); }
void SetAnchoredPosition(ScriptingObjectPtr self, Vector2f* value) { GetNativeRectTransformOrThrow(self).SetAnchoredPosition(*value); }
void SetSizeDelta(ScriptingObjectPtr self, Vector2f* value) { GetNativeRectTransformOrThrow(self).SetSizeDelta(*value); }
// Only the pivot is handed over; what it means for the position is left to the native setter.
void SetPivot(ScriptingObjectPtr self, Vector2f* value) { GetNativeRectTransformOrThrow(self).SetPivot(*value); }
} // namespace

// Ties each script-side name to its function. The names must match the script declarations
// exactly, and each function's parameters must keep the order and types declared there, because a
// text name gives the compiler nothing to compare them with.
void RegisterTransformBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Transform::IsChildOf", &IsChildOf);
    registrar.Add("TolvaEngine.Transform::GetSiblingIndex", &GetSiblingIndex);
    registrar.Add("TolvaEngine.Transform::get_childCount", &GetChildCount);
    // In this list, the names with INTERNAL_ at the front belong to functions that pass value
    // types through pointers; the plain names pass objects, integers and booleans directly.
    registrar.Add("TolvaEngine.Transform::INTERNAL_CALL_InverseTransformDirection", &InverseTransformDirection);
    registrar.Add("TolvaEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &InverseTransformPoint);
    registrar.Add("TolvaEngine.Transform::INTERNAL_CALL_RotateAroundInternal", &RotateAroundInternal);
    registrar.Add("TolvaEngine.Transform::INTERNAL_CALL_TransformDirection", &TransformDirection);
    registrar.Add("TolvaEngine.Transform::INTERNAL_CALL_TransformPoint", &TransformPoint);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_localPosition", &GetLocalPosition);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_localRotation", &GetLocalRotation);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_localScale", &GetLocalScale);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_localToWorldMatrix", &GetLocalToWorldMatrix);
    // Registered for reading only, as is the rect further down; neither has a set entry.
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_lossyScale", &GetLossyScale);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_position", &GetPosition);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_rotation", &GetRotation);
    registrar.Add("TolvaEngine.Transform::INTERNAL_get_worldToLocalMatrix", &GetWorldToLocalMatrix);
    registrar.Add("TolvaEngine.Transform::INTERNAL_set_localPosition", &SetLocalPosition);
    registrar.Add("TolvaEngine.Transform::INTERNAL_set_localRotation", &SetLocalRotation);
    registrar.Add("TolvaEngine.Transform::INTERNAL_set_localScale", &SetLocalScale);
    registrar.Add("TolvaEngine.Transform::INTERNAL_set_position", &SetPosition);
    registrar.Add("TolvaEngine.Transform::INTERNAL_set_rotation", &SetRotation);
    registrar.Add("TolvaEngine.Transform::SetAsFirstSibling", &SetAsFirstSibling);
    registrar.Add("TolvaEngine.Transform::SetAsLastSibling", &SetAsLastSibling);
    // This entry takes the worldPositionStays flag, while set_parentInternal below has none and
    // always keeps the world pose.
    registrar.Add("TolvaEngine.Transform::SetParent", &SetParent);
    registrar.Add("TolvaEngine.Transform::SetSiblingIndex", &SetSiblingIndex);
    registrar.Add("TolvaEngine.Transform::set_parentInternal", &SetParentInternal);
    registrar.Add("TolvaEngine.Transform::Find", &Find);
    registrar.Add("TolvaEngine.Transform::GetChild", &GetChild);
    registrar.Add("TolvaEngine.Transform::get_parentInternal", &GetParentInternal);
    registrar.Add("TolvaEngine.Transform::get_root", &GetRoot);

    // These functions resolve self as a RectTransform, so a plain Transform does not satisfy them.
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_anchorMax", &GetAnchorMax);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_anchorMin", &GetAnchorMin);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_anchoredPosition", &GetAnchoredPosition);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_pivot", &GetPivot);
    // The rect has no setter; scripts shape it through the anchors, the size delta and the pivot.
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_rect", &GetRect);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_get_sizeDelta", &GetSizeDelta);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_set_anchorMax", &SetAnchorMax);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_set_anchorMin", &SetAnchorMin);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_set_anchoredPosition", &SetAnchoredPosition);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_set_pivot", &SetPivot);
    registrar.Add("TolvaEngine.RectTransform::INTERNAL_set_sizeDelta", &SetSizeDelta);
}
