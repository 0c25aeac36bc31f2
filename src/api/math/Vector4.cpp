/*
 * Implements the members of Vector4 that rest on shared component helpers, handing the floats over
 * in x, y, z, w order, and assigns the static vectors when the class constructor runs.
 */
#include "api/math/Vector4.h"

#include <limits>

#include "api/math/Components.h"

namespace TolvaEngine
{
namespace
{
const char* const kBadVector4Index = "Invalid Vector4 index!";
}

void Vector4::ClassConstructor()
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Repeats the starting values given in Vector4Statics, so a read before or after this gives
    // the same vector; change both places together.
    Vector4Statics::zeroVector = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4Statics::oneVector = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    Vector4Statics::positiveInfinityVector = Vector4(infinity, infinity, infinity, infinity);
    Vector4Statics::negativeInfinityVector = Vector4(-infinity, -infinity, -infinity, -infinity);
}

float Vector4::get_Item(int32_t index) const
{
    return api::ComponentAt(*this, index, kBadVector4Index);
}

void Vector4::set_Item(int32_t index, float value)
{
    api::SetComponentAt(*this, index, value, kBadVector4Index);
}

int32_t Vector4::GetHashCode() const
{
    return api::CombineHashes({x, y, z, w});
}

bool Vector4::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

cilnat::Ref<System::String> Vector4::ToString() const
{
    // F1 keeps one decimal, so a component of 0.04 prints as 0.0.
    return api::FormatComponents("({0:F1}, {1:F1}, {2:F1}, {3:F1})", {x, y, z, w});
}
} // namespace TolvaEngine
