/*
 * Holds the comparisons, hash and text of Bounds and BoneWeight that need boxing or engine
 * headers. Both Equals methods first require the exact class, then unbox and compare field by
 * field.
 */
#include "api/math/Bounds.h"

#include "api/formatting/TextFormat.h"
#include "api/math/Components.h"
#include "api/math/Vector4.h"
#include "cilnat/System/Array.h"
#include "core/math/AABB.h"

namespace TolvaEngine
{
static_assert(sizeof(Bounds) == sizeof(AABB), "Bounds crosses as the engine's AABB");

bool Bounds::Equals(cilnat::Ref<System::Object> other) const
{
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<Bounds>())
        return false;
    const Bounds& boxed = cilnat::Unbox<Bounds>(other);
    // Vector3's Equals takes an object, so each part is boxed; unlike ==, it allows no tolerance.
    return m_Center.Equals(cilnat::Box(boxed.m_Center)) && m_Extents.Equals(cilnat::Box(boxed.m_Extents));
}

cilnat::Ref<System::String> Bounds::ToString() const
{
    auto args = cilnat::Array<cilnat::Ref<System::Object>>::New(2);
    (*args)[0] = cilnat::Box(m_Center);
    (*args)[1] = cilnat::Box(m_Extents);
    return TextFormat::Format(System::String::New("Center: {0}, Extents: {1}"), args);
}

int32_t BoneWeight::GetHashCode() const
{
    // Shifts left as unsigned so that high bits drop off without signed overflow. The right shifts
    // below stay signed and copy the sign bit. Indices 1, 3, 8, 4 contribute 1 ^ 12 ^ 2 ^ 2 = 13.
    auto left = [](int32_t h, int shift) { return int32_t(uint32_t(h) << shift); };
    return m_BoneIndex0 ^ left(m_BoneIndex1, 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^ left(api::FloatHash(m_Weight0), 5) ^
           left(api::FloatHash(m_Weight1), 4) ^ (api::FloatHash(m_Weight2) >> 4) ^ (api::FloatHash(m_Weight3) >> 3);
}

bool BoneWeight::Equals(cilnat::Ref<System::Object> other) const
{
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<BoneWeight>())
        return false;
    const BoneWeight& boxed = cilnat::Unbox<BoneWeight>(other);
    if (m_BoneIndex0 != boxed.m_BoneIndex0 || m_BoneIndex1 != boxed.m_BoneIndex1 || m_BoneIndex2 != boxed.m_BoneIndex2 ||
        m_BoneIndex3 != boxed.m_BoneIndex3)
        return false;
    // The cheap index test comes first, so weights are boxed only when the indices match.
    Vector4 weights(m_Weight0, m_Weight1, m_Weight2, m_Weight3);
    return weights.Equals(cilnat::Box(Vector4(boxed.m_Weight0, boxed.m_Weight1, boxed.m_Weight2, boxed.m_Weight3)));
}
} // namespace TolvaEngine
