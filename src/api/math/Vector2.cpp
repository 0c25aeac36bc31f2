/*
 * Fills the static vectors and defines indexing, stepping, angle and the object methods. Indexing,
 * hashing, equality and text are delegated to the shared component helpers, while MoveTowards and
 * Angle are computed here.
 */
#include "api/math/Vector2.h"

#include <limits>

#include "api/math/Components.h"

namespace TolvaEngine
{
namespace
{
const char* const kBadVector2Index = "Invalid Vector2 index!";
}

void Vector2::ClassConstructor()
{
    // These values repeat the initialisers in Vector2Statics, so a change to one set must be made
    // in both.
    const float infinity = std::numeric_limits<float>::infinity();
    Vector2Statics::zeroVector = Vector2(0.0f, 0.0f);
    Vector2Statics::oneVector = Vector2(1.0f, 1.0f);
    Vector2Statics::upVector = Vector2(0.0f, 1.0f);
    Vector2Statics::downVector = Vector2(0.0f, -1.0f);
    Vector2Statics::leftVector = Vector2(-1.0f, 0.0f);
    Vector2Statics::rightVector = Vector2(1.0f, 0.0f);
    Vector2Statics::positiveInfinityVector = Vector2(infinity, infinity);
    Vector2Statics::negativeInfinityVector = Vector2(-infinity, -infinity);
}

float Vector2::get_Item(int32_t index) const
{
    return api::ComponentAt(*this, index, kBadVector2Index);
}

void Vector2::set_Item(int32_t index, float value)
{
    api::SetComponentAt(*this, index, value, kBadVector2Index);
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
{
    Vector2 toTarget = target - current;
    float magnitude = toTarget.get_magnitude();
    // The zero test matters when maxDistanceDelta is negative, where equal points would otherwise
    // divide 0 by 0.
    if (magnitude <= maxDistanceDelta || magnitude == 0.0f)
        return target;
    // From (0, 0) to (3, 4) with a step of 2, the distance is 5 and the result (1.2, 1.6).
    return current + toTarget / magnitude * maxDistanceDelta;
}

cilnat::Ref<System::String> Vector2::ToString() const
{
    return api::FormatComponents("({0:F1}, {1:F1})", {x, y});
}

int32_t Vector2::GetHashCode() const
{
    return api::CombineHashes({x, y});
}

bool Vector2::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

float Vector2::Angle(Vector2 from, Vector2 to)
{
    // Rounding can push the dot product just past 1, where Acos gives NaN, hence the clamp. A zero
    // vector gives cosine 0, so 90 degrees.
    float cosine = Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f);
    return Mathf::Acos(cosine) * 57.29578f;
}
} // namespace TolvaEngine
