/*
 * Two value types shared with the engine by memory layout, so field order and size must not
 * change. Bounds stores only centre and extents; size, min and max are computed from them on each
 * read, and their setters convert back. BoneWeight is plain storage with a hash and an exact
 * comparison.
 */
#pragma once
// TolvaEngine.Bounds: an axis-aligned box as centre and extents (half sizes), laid out as the
// engine's AABB. TolvaEngine.BoneWeight: four skinning weights and four bone indices.
#include <cstddef>

#include "api/math/Vector3.h"

namespace TolvaEngine
{
struct Bounds
{
    CIL_VALUE_TYPE(Bounds)
    CIL_FIELD(private, Vector3, m_Center);
    CIL_FIELD(private, Vector3, m_Extents);

public:
    Bounds() = default;
    // Takes the full size and stores half: size (2, 4, 6) gives extents (1, 2, 3).
    CIL_CONSTRUCTOR(public, Bounds, (Vector3 center, Vector3 size)) : m_Center(center), m_Extents(size * 0.5f) {}

    CIL_METHOD(public, Vector3, get_center, () const) { return m_Center; }
    // Moves the whole box: the extents stay, so min and max shift together.
    CIL_METHOD(public, void, set_center, (Vector3 value)) { m_Center = value; }
    CIL_METHOD(public, Vector3, get_extents, () const) { return m_Extents; }
    CIL_METHOD(public, void, set_extents, (Vector3 value)) { m_Extents = value; }
    CIL_METHOD(public, Vector3, get_size, () const) { return m_Extents * 2.0f; }
    // Grows or shrinks about the fixed centre: on an axis with centre 5, size 4 spans 3 to 7.
    CIL_METHOD(public, void, set_size, (Vector3 value)) { m_Extents = value * 0.5f; }
    CIL_METHOD(public, Vector3, get_min, () const) { return m_Center - m_Extents; }
    CIL_METHOD(public, Vector3, get_max, () const) { return m_Center + m_Extents; }
    // A min above max on an axis leaves a negative extent there.
    CIL_METHOD(public, void, SetMinMax, (Vector3 min, Vector3 max))
    {
        // The extents come first because the centre is derived from them. On one axis, min 2 and
        // max 8 give extent 3, then centre 2 + 3 = 5.
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    CIL_METHOD(public, void, Encapsulate, (Vector3 point))
    {
        // Both corners are computed from the old box before SetMinMax writes either field. On one
        // axis, a box from -1 to 1 with point 3 becomes -1 to 3: extent 2, centre 1.
        SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
    }
    // Centres and extents under the approximate Vector3 equality.
    CIL_STATIC_METHOD(public, bool, op_Equality, (Bounds lhs, Bounds rhs))
    {
        // Boxes equal here can still differ under Equals and in their hash codes, so this is not
        // the comparison that goes with GetHashCode.
        return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents;
    }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Bounds lhs, Bounds rhs)) { return !op_Equality(lhs, rhs); }
    CIL_METHOD(public, int32_t, GetHashCode, () const)
    {
        // The shift keeps equal centre and extents hashes from cancelling: 5 ^ 5 would be 0, while
        // 5 ^ (5 << 2) is 17. It is done unsigned so that overflow just drops the high bits.
        return m_Center.GetHashCode() ^ int32_t(uint32_t(m_Extents.GetHashCode()) << 2);
    }
    // Exactly a boxed Bounds whose centre and extents are exactly equal (Vector3's Equals).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    CIL_PROPERTY(center, get_center, set_center);
    CIL_PROPERTY(extents, get_extents, set_extents);
    CIL_PROPERTY(size, get_size, set_size);
    // Read-only, like max: moving one corner changes both stored fields, so corners are set
    // together through SetMinMax.
    CIL_PROPERTY(min, get_min, );
    CIL_PROPERTY(max, get_max, );

    // Lets C++ code compare with the same tolerance as script code.
    friend bool operator==(Bounds a, Bounds b) { return op_Equality(a, b); }
};
static_assert(sizeof(Bounds) == 24, "Bounds is two Vector3: centre, extents");

// Slot n pairs weight n with bone index n. The setters store what they are given, so keeping
// weights normalised and indices in range is up to the caller.
struct BoneWeight
{
    CIL_VALUE_TYPE(BoneWeight)
    CIL_FIELD(private, float, m_Weight0) = 0.0f;
    CIL_FIELD(private, float, m_Weight1) = 0.0f;
    CIL_FIELD(private, float, m_Weight2) = 0.0f;
    CIL_FIELD(private, float, m_Weight3) = 0.0f;
    // The indices begin at byte 16, right after the four weights.
    CIL_FIELD(private, int32_t, m_BoneIndex0) = 0;
    CIL_FIELD(private, int32_t, m_BoneIndex1) = 0;
    CIL_FIELD(private, int32_t, m_BoneIndex2) = 0;
    CIL_FIELD(private, int32_t, m_BoneIndex3) = 0;

public:
    CIL_METHOD(public, float, get_weight0, () const) { return m_Weight0; }
    CIL_METHOD(public, void, set_weight0, (float value)) { m_Weight0 = value; }
    CIL_METHOD(public, float, get_weight1, () const) { return m_Weight1; }
    CIL_METHOD(public, void, set_weight1, (float value)) { m_Weight1 = value; }
    CIL_METHOD(public, float, get_weight2, () const) { return m_Weight2; }
    CIL_METHOD(public, void, set_weight2, (float value)) { m_Weight2 = value; }
    CIL_METHOD(public, float, get_weight3, () const) { return m_Weight3; }
    CIL_METHOD(public, void, set_weight3, (float value)) { m_Weight3 = value; }
    CIL_METHOD(public, int32_t, get_boneIndex0, () const) { return m_BoneIndex0; }
    CIL_METHOD(public, void, set_boneIndex0, (int32_t value)) { m_BoneIndex0 = value; }
    CIL_METHOD(public, int32_t, get_boneIndex1, () const) { return m_BoneIndex1; }
    CIL_METHOD(public, void, set_boneIndex1, (int32_t value)) { m_BoneIndex1 = value; }
    CIL_METHOD(public, int32_t, get_boneIndex2, () const) { return m_BoneIndex2; }
    CIL_METHOD(public, void, set_boneIndex2, (int32_t value)) { m_BoneIndex2 = value; }
    CIL_METHOD(public, int32_t, get_boneIndex3, () const) { return m_BoneIndex3; }
    CIL_METHOD(public, void, set_boneIndex3, (int32_t value)) { m_BoneIndex3 = value; }
    // Indices then weights, each shifted its own way on signed integers.
    CIL_METHOD(public, int32_t, GetHashCode, () const);
    // Exactly a boxed BoneWeight: equal indices, then the weights as a Vector4's Equals.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);

    CIL_PROPERTY(weight0, get_weight0, set_weight0);
    CIL_PROPERTY(weight1, get_weight1, set_weight1);
    CIL_PROPERTY(weight2, get_weight2, set_weight2);
    CIL_PROPERTY(weight3, get_weight3, set_weight3);
    CIL_PROPERTY(boneIndex0, get_boneIndex0, set_boneIndex0);
    CIL_PROPERTY(boneIndex1, get_boneIndex1, set_boneIndex1);
    CIL_PROPERTY(boneIndex2, get_boneIndex2, set_boneIndex2);
    CIL_PROPERTY(boneIndex3, get_boneIndex3, set_boneIndex3);
};
// Eight fields of four bytes with no padding; another field or a wider index would break this
// layout.
static_assert(sizeof(BoneWeight) == 32, "BoneWeight is four weights, then four bone indices");
} // namespace TolvaEngine
