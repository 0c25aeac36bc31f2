/*
 * Holds the rotation's out-of-line methods. Angle-axis, Lerp, Inverse and both radian Euler
 * conversions forward to engine bindings, passing structs by address and collecting the result
 * through a pointer. Indexing, hashing, exact equality and text go through the shared component
 * helpers instead.
 */
#include "api/math/Quaternion.h"

#include "api/bindings/InternalCall.h"
#include "api/math/Components.h"

namespace TolvaEngine
{
void Quaternion::ClassConstructor() { QuaternionStatics::identityQuaternion = Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    // The binding name spells out the managed parameter types, and the C++ signature must match it
    // in order, with the result pointer last.
    static constinit api::InternalCall<void(float, Vector3*, Quaternion*)> angleAxis(
        "TolvaEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,TolvaEngine.Vector3&,TolvaEngine.Quaternion&)");
    // axis is a by-value parameter, so the engine receives the address of this call's own copy.
    return api::ResultThroughLocal<Quaternion>(angleAxis, angle, &axis);
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    static constinit api::InternalCall<void(Quaternion*, Quaternion*, float, Quaternion*)> lerp(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Lerp(TolvaEngine.Quaternion&,TolvaEngine.Quaternion&,System.Single,"
        "TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(lerp, &a, &b, t);
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    static constinit api::InternalCall<void(Quaternion*, Quaternion*)> inverse(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Inverse(TolvaEngine.Quaternion&,TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(inverse, &rotation);
}

// Yields radians; get_eulerDegrees converts them to degrees and then wraps each angle.
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    static constinit api::InternalCall<void(Quaternion*, Vector3*)> toEulerRad(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(TolvaEngine.Quaternion&,TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<Vector3>(toEulerRad, &rotation);
}

// Expects radians: both Euler overloads scale first, so 90 degrees arrives as about 1.5708.
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    static constinit api::InternalCall<void(Vector3*, Quaternion*)> fromEulerRad(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(TolvaEngine.Vector3&,TolvaEngine.Quaternion&)");
    return api::ResultThroughLocal<Quaternion>(fromEulerRad, &euler);
}

float Quaternion::get_Item(int32_t index) const
{
    return api::ComponentAt(*this, index, "Invalid Quaternion index!");
}

int32_t Quaternion::GetHashCode() const
{
    return api::CombineHashes({x, y, z, w});
}

// Stricter than op_Equality, which accepts a dot product above 0.999999: identities with w 1 and w
// 0.9999995 pass there but differ here.
bool Quaternion::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

cilnat::Ref<System::String> Quaternion::ToString() const
{
    return api::FormatComponents("({0:F1}, {1:F1}, {2:F1}, {3:F1})", {x, y, z, w});
}
} // namespace TolvaEngine
