#pragma once
// The animation system's binding interface as the object model's property bindings see it:
// a binding object turns a curve's attribute name into a bound property of a target object
// and reads or writes that property as a float. The animation module owns the curves and
// the table of binding objects by custom binding number; the object-side binding classes
// implement this interface.
#include <cstdint>

#include "core/strings/String.h"

class Object;
struct RuntimeTypeInfo;

// The result of binding generation: what a curve is bound to.
struct GenericBinding
{
    uint32_t attribute = 0;   // the CRC-32 of the attribute name for the custom bindings
    bool isPPtrCurve = false; // an object-reference curve
    int32_t customType = 0;   // the custom binding number
};

// A curve bound to one target.
struct BoundCurve
{
    Object* targetObject = nullptr;
    int32_t customBindingIndex = -1; // the entry of the binding's own table
    class IAnimationBinding* customBinding = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    // Virtual operations, in slot order.
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const = 0;
    virtual const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return core::string(); }
    virtual core::string CurveAttributeToSerializedPath(const GenericBinding&) const { return core::string(); }
};
