#pragma once
// Lets animation curves drive the local position z of a UI transform, whose x and y belong
// to the layout. Registered with the animation module for the RectTransform type under
// custom binding number 28.
#include <cstdint>

#include "objects/properties/AnimationBinding.h"

inline constexpr int32_t kRectTransformBindingNumber = 28;
inline constexpr const char* kRectTransformBoundAttribute = "m_LocalPosition.z";

class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    // Slot 0: the local z of a UI transform, else 0.
    float GetFloatValue(const BoundCurve& bind) const override;
    // Slot 1: a different z moves the local position (x, y kept) and runs the object's
    // AwakeAfterLoad with the animation mode; an equal one does nothing.
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    // Slot 4: only "m_LocalPosition.z" on a float curve.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override;
    // Slot 5: the float type for the bound attribute, else null.
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
    // Slot 6: empty for "m_LocalPosition.z", else "m_LocalPosition.z".
    core::string GetCurveAttributePath(const char* attribute) const override;
    // Slot 7: "m_LocalPosition.z".
    core::string GetBoundPropertyPath() const override;

    static uint32_t GetAttributeHash();
};
