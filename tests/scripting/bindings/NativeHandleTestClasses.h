#pragma once
// Managed classes of the application, math, curve, keyboard, culling-group and asset binding
// tests: the key value types (in the engine's layouts) and the native-handle classes that keep
// a native record in their first field. Nothing here calls a binding: the tests call them
// directly.
#include "cilnat/Class.h"
#include "cilnat/Runtime.h"

namespace TolvaEngine
{
struct Keyframe
{
    CIL_VALUE_TYPE(Keyframe)
    CIL_FIELD(public, float, time);
    CIL_FIELD(public, float, value);
    CIL_FIELD(public, float, inSlope);
    CIL_FIELD(public, float, outSlope);
};
static_assert(sizeof(Keyframe) == 16);

struct GradientColorKey
{
    CIL_VALUE_TYPE(GradientColorKey)
    CIL_FIELD(public, float, r);
    CIL_FIELD(public, float, g);
    CIL_FIELD(public, float, b);
    CIL_FIELD(public, float, a);
    CIL_FIELD(public, float, time);
};
static_assert(sizeof(GradientColorKey) == 20);

struct GradientAlphaKey
{
    CIL_VALUE_TYPE(GradientAlphaKey)
    CIL_FIELD(public, float, alpha);
    CIL_FIELD(public, float, time);
};
static_assert(sizeof(GradientAlphaKey) == 8);

// The native record in the first field, as the engine reads it.
class AnimationCurve : public System::Object
{
    CIL_CLASS(AnimationCurve, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    AnimationCurve() {}
};
class Gradient : public System::Object
{
    CIL_CLASS(Gradient, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    Gradient() {}
};
class RectOffset : public System::Object
{
    CIL_CLASS(RectOffset, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    RectOffset() {}
};
class TouchScreenKeyboard : public System::Object
{
    CIL_CLASS(TouchScreenKeyboard, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    TouchScreenKeyboard() {}
};
class CullingGroup : public System::Object
{
    CIL_CLASS(CullingGroup, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    CullingGroup() {}
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::AnimationCurve, m_Ptr, 16)
CIL_ASSERT_OFFSET(TolvaEngine::TouchScreenKeyboard, m_Ptr, 16)
CIL_ASSERT_OFFSET(TolvaEngine::Gradient, m_Ptr, 16)
CIL_ASSERT_OFFSET(TolvaEngine::RectOffset, m_Ptr, 16)
CIL_ASSERT_OFFSET(TolvaEngine::CullingGroup, m_Ptr, 16)

// Into the core module image of the scripting test world.
void RegisterNativeHandleTestClasses();
