// The math the managed value types TolvaEngine.Vector3, Quaternion and Matrix4x4 hand to the
// engine. Values arrive and leave through pointers in the managed layouts (Vector3 three
// floats, Quaternion x, y, z, w, Matrix4x4 sixteen floats), which the engine types share.
#include <algorithm>
#include <cmath>

#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "scripting/bindings/BindingRegistrar.h"

static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64);

namespace
{
float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

void SlerpVector(Vector3f* a, Vector3f* b, float t, Vector3f* result) { *result = SlerpVector3(*a, *b, Clamp01(t)); }

// The axis need not be unit length; too short an axis gives no rotation.
void AngleAxis(float degrees, Vector3f* axis, Quaternionf* result)
{
    const float length = Magnitude(*axis);
    if (!(length > 0.000001f))
    {
        *result = Quaternionf::identity();
        return;
    }
    const float half = degrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half);
    *result = Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

// Component-wise along the shorter arc, then renormalised. Opposite rotations that cancel
// exactly give a zero length, which is not guarded.
void LerpRotation(Quaternionf* a, Quaternionf* b, float t, Quaternionf* result)
{
    t = Clamp01(t);
    const Quaternionf to = Dot(*a, *b) < 0.0f ? -*b : *b;
    const Quaternionf r = *a + (to - *a) * t;
    *result = r * (1.0f / Magnitude(r));
}

// The conjugate: the inverse of a unit rotation, with no division by the squared length.
void Inverse(Quaternionf* q, Quaternionf* result) { *result = Conjugate(*q); }

void ToEulerRad(Quaternionf* q, Vector3f* result)
{
    const float length = Magnitude(*q);
    const Quaternionf unit = length < 0.00001f ? Quaternionf::identity() : *q * (1.0f / length);
    *result = QuaternionToEuler(unit, kOrderZXY);
}
void FromEulerRad(Vector3f* euler, Quaternionf* result) { *result = EulerToQuaternion(*euler, kOrderZXY); }

void TRS(Vector3f* position, Quaternionf* rotation, Vector3f* scale, Matrix4x4f* result)
{
    Matrix4x4f m;
    m.SetTRS(*position, *rotation, *scale);
    *result = m;
}
} // namespace

void RegisterMathBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Vector3::INTERNAL_CALL_Slerp", &SlerpVector);
    registrar.Add("TolvaEngine.Quaternion::INTERNAL_CALL_AngleAxis", &AngleAxis);
    registrar.Add("TolvaEngine.Quaternion::INTERNAL_CALL_Lerp", &LerpRotation);
    registrar.Add("TolvaEngine.Quaternion::INTERNAL_CALL_Inverse", &Inverse);
    registrar.Add("TolvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &ToEulerRad);
    registrar.Add("TolvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &FromEulerRad);
    registrar.Add("TolvaEngine.Matrix4x4::INTERNAL_CALL_TRS", &TRS);
}
