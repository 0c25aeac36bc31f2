#pragma once
// TolvaEngine.Gradient: a colour ramp of up to eight colour keys and eight alpha keys, kept in
// a native gradient the managed object owns (m_Ptr), made through Init by the constructor and
// freed through Cleanup by the finalizer. Keys cross as arrays of the two key value types;
// the getters give copies and only SetKeys changes them.
#include <cstddef>

#include "api/bindings/Marshalling.h"
#include "api/math/Color.h"
#include "cilnat/System/Array.h"

namespace TolvaEngine
{
struct GradientColorKey
{
    CIL_VALUE_TYPE(GradientColorKey)
    CIL_FIELD(public, Color, keyColor);
    CIL_FIELD(public, float, keyTime) = 0.0f;

    GradientColorKey() = default;
    CIL_CONSTRUCTOR(public, GradientColorKey, (Color color, float time)) : keyColor(color), keyTime(time) {}
};
static_assert(sizeof(GradientColorKey) == 20, "GradientColorKey is a Color, then a time");

struct GradientAlphaKey
{
    CIL_VALUE_TYPE(GradientAlphaKey)
    CIL_FIELD(public, float, keyAlpha) = 0.0f;
    CIL_FIELD(public, float, keyTime) = 0.0f;

    GradientAlphaKey() = default;
    CIL_CONSTRUCTOR(public, GradientAlphaKey, (float alpha, float time)) : keyAlpha(alpha), keyTime(time) {}
};
static_assert(sizeof(GradientAlphaKey) == 8, "GradientAlphaKey is an alpha, then a time");

class Gradient : public System::Object
{
    CIL_CLASS(Gradient, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);

public:
    Gradient() { Init(); }

    // Cleanup, then the base finalizer, which runs also when Cleanup raises (the exception
    // then goes on).
    void Finalize() override;

    CIL_METHOD(public, cilnat::Ref<cilnat::Array<GradientColorKey>>, get_colorKeys, ());
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<GradientAlphaKey>>, get_alphaKeys, ());
    // The engine checks both arrays first (null, or more than eight keys: an error is logged
    // and nothing changes), then stores, sorts and completes each set to at least two keys.
    CIL_METHOD(public, void, SetKeys,
               (cilnat::Ref<cilnat::Array<GradientColorKey>> colorKeys, cilnat::Ref<cilnat::Array<GradientAlphaKey>> alphaKeys));

    CIL_PROPERTY(colorKeys, get_colorKeys, );
    CIL_PROPERTY(alphaKeys, get_alphaKeys, );

    CIL_METHOD(private, void, Init, ());
    CIL_METHOD(private, void, Cleanup, ());

public:
    // The native record the class crosses platform invoke in: only the address.
    struct Record
    {
        void* m_Ptr;
    };
    using Marshal = api::FieldMarshalling<&Gradient::m_Ptr, &Record::m_Ptr>;
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Gradient, m_Ptr, 16)
