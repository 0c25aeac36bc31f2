#pragma once
// Lets animation curves drive a script component's enabled flag ("m_Enabled", value curves
// only). Registered with the animation module, when there is one, for the MonoBehaviour type.
#include <cstdint>

#include "objects/properties/AnimationBinding.h"

inline constexpr const char* kMonoBehaviourBoundAttribute = "m_Enabled";

class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    // 1 while the component is enabled, else 0.
    float GetFloatValue(const BoundCurve& bind) const override;
    // Enabled when the value is below -0.001 or above 0.001.
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override;
    // The bool type for the bound attribute, else null.
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;

    static uint32_t GetAttributeHash();
};
