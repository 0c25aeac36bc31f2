/*
 * Fills the static vectors and defines indexing, interpolation, motion towards a target, angle and
 * the object methods. Slerp is the engine's; MoveTowards, SmoothDamp and Angle are computed here.
 * SmoothDamp keeps its state between steps in the caller's currentVelocity, so a motion must pass
 * the same variable every time.
 */
#include "api/math/Vector3.h"

#include <limits>

#include "api/bindings/InternalCall.h"
#include "api/math/Components.h"
#include "api/time/Time.h"

namespace TolvaEngine
{
namespace
{
const char* const kBadVector3Index = "Invalid Vector3 index!";
}

void Vector3::ClassConstructor()
{
    const float infinity = std::numeric_limits<float>::infinity();
    // The engine can see these fields through their static storage, so each is assigned whole, one
    // vector at a time.
    Vector3Statics::zeroVector = Vector3(0.0f, 0.0f, 0.0f);
    Vector3Statics::oneVector = Vector3(1.0f, 1.0f, 1.0f);
    Vector3Statics::upVector = Vector3(0.0f, 1.0f, 0.0f);
    Vector3Statics::downVector = Vector3(0.0f, -1.0f, 0.0f);
    Vector3Statics::leftVector = Vector3(-1.0f, 0.0f, 0.0f);
    Vector3Statics::rightVector = Vector3(1.0f, 0.0f, 0.0f);
    Vector3Statics::forwardVector = Vector3(0.0f, 0.0f, 1.0f);
    Vector3Statics::backVector = Vector3(0.0f, 0.0f, -1.0f);
    Vector3Statics::positiveInfinityVector = Vector3(infinity, infinity, infinity);
    Vector3Statics::negativeInfinityVector = Vector3(-infinity, -infinity, -infinity);
}

float Vector3::get_Item(int32_t index) const
{
    return api::ComponentAt(*this, index, kBadVector3Index);
}

void Vector3::set_Item(int32_t index, float value)
{
    api::SetComponentAt(*this, index, value, kBadVector3Index);
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    static constinit api::InternalCall<void(Vector3*, Vector3*, float, Vector3*)> slerp(
        "TolvaEngine.Vector3::INTERNAL_CALL_Slerp(TolvaEngine.Vector3&,TolvaEngine.Vector3&,System.Single,TolvaEngine.Vector3&)");
    // The parameters are copies, so the engine gets pointers to this call's a and b, with the
    // result pointer supplied last.
    return api::ResultThroughLocal<Vector3>(slerp, &a, &b, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    // The tiny constant below is the smallest positive float, so that test holds only for a
    // distance of exactly zero.
    Vector3 toTarget = target - current;
    float magnitude = toTarget.get_magnitude();
    // A NaN distance fails both tests and moves by NaN, as the arithmetic says.
    if (magnitude <= maxDistanceDelta || magnitude < 1.401298e-45f)
        return target;
    return current + toTarget / magnitude * maxDistanceDelta;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    // The floor keeps omega finite: a smoothTime of 0 gives 2 / 0.0001 = 20000.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: for x = 1 this is 1 / 2.715, about 0.3683 against
    // 0.3679.
    float e = 1.0f / (x + 1.0f + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    Vector3 change = current - target;
    // Kept apart because the clamp below can shift the working target, while the overshoot test
    // needs the real one.
    Vector3 requestedTarget = target;
    // Limits speed by limiting the distance being closed: maxSpeed 10 with smoothTime 0.5 allows 5
    // units.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    Vector3 adjustedTarget = current - change;
    // Must be computed from the old velocity, before the next line replaces it; output uses the
    // same value.
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * e;
    Vector3 output = adjustedTarget + (change + temp) * e;
    // Past the target: land on it. (With no time passed the output is current, which never
    // passes the target, so the division below always has a time to divide by.)
    if (Dot(requestedTarget - current, output - requestedTarget) > 0.0f)
    {
        output = requestedTarget;
        // output now equals requestedTarget, so the difference is zero and the motion stops.
        currentVelocity = (output - requestedTarget) / deltaTime;
    }
    return output;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime)
{
    // Infinite maxSpeed means no speed limit, and the step comes from Time, so each call advances
    // the motion by one such step.
    return SmoothDamp(current, target, currentVelocity, smoothTime, INFINITY, Time::get_deltaTime());
}

int32_t Vector3::GetHashCode() const
{
    return api::CombineHashes({x, y, z});
}

bool Vector3::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    // The clamp keeps rounding from taking Acos outside its domain: 1.0000001 would give NaN
    // instead of 0 degrees.
    float cosine = Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f);
    return Mathf::Acos(cosine) * 57.29578f;
}

cilnat::Ref<System::String> Vector3::ToString() const
{
    return api::FormatComponents("({0:F1}, {1:F1}, {2:F1})", {x, y, z});
}
} // namespace TolvaEngine
