#pragma once
// The address of one animated value (GenericBinding), the value once resolved against a
// target object (BoundCurve), and the interface of the custom bindings that animate
// properties in their own way (IAnimationBinding). Clips store generic bindings; the
// animation module's binding registry turns them into bound curves and writes values
// through them; the subsystems that own a class with special properties implement the
// custom bindings and register them with the animation module by slot.
#include <cstdint>

#include "core/strings/String.h"
#include "objects/transfer/ObjectReferenceField.h"

class Object;
struct RuntimeTypeInfo;
class IAnimationBinding;

// What one curve animates. The serialized form "GenericBinding" is read with the clip data
// (its transfer routine lives with the clip's binding constant).
struct GenericBinding
{
    uint32_t path = 0;         // CRC-32 of the transform path below the animated root
    uint32_t attribute = 0;    // a transform binding's kind; an Animator value's name index; else a CRC-32
    ObjectReference script;    // the script asset of a script field, else none
    int32_t typeID = -1;       // persistent class ID of the animated component
    uint8_t customType = 0;    // 0 none, 8 an Animator value, otherwise the custom binding's slot
    uint8_t isPPtrCurve = 0;   // the value is an object reference
    uint8_t isIntCurve = 0;    // the attribute names an enum field of the script's class; never stored

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(GenericBinding) % 4 == 0, "bindings pack in words");

// How a bound curve reaches its value.
enum BoundCurveKind : int32_t
{
    kUnboundCurve = 0,
    kBoundTransformPosition = 1,
    kBoundTransformRotation = 2,
    kBoundTransformScale = 3,
    kBoundTransformEuler = 4,
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundGameObjectActive = 7,
    kBoundTransformChannel = 8, // one component of a transform's live local position or scale
    kBoundScriptObjectReference = 9,
    kBoundInt = 10,
    kBoundEnum = 11,
    kFirstCustomBoundCurve = 21, // 21 to 30: the custom binding in that registry slot
};

// A curve bound to one target. Kind 0 is unbound and nothing is written through it.
struct BoundCurve
{
    void* valuePointer = nullptr;           // the bound field; a custom binding may keep anything here
    int32_t kind = kUnboundCurve;
    int32_t customBindingIndex = -1;        // the 32-bit value owned by the custom binding
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;         // the component, the GameObject (kind 7) or the Transform (1 to 4)
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    // Virtual operations, in slot order.
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const = 0;
    virtual int32_t GetObjectReferenceValue(const BoundCurve& bind) const = 0;
    // When the binding animates the attribute it writes the binding's attribute field and
    // answers true.
    virtual bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const = 0;
    // The type of the bound value, null when it cannot bind; may fill the value pointer and
    // the binding's own 32-bit value.
    virtual const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const = 0;
    virtual core::string GetCurveAttributePath(const char*) const { return core::string(); }
    virtual core::string GetBoundPropertyPath() const { return core::string(); }
    // Whether SetObjectReferenceValue(bind, instanceID) would do nothing at all. Animator jobs
    // ask it while the main thread waits, so an answer may only read the target; false (the
    // default) has the write made on the main thread every time.
    virtual bool LeavesObjectReferenceUnchanged(const BoundCurve&, int32_t) const { return false; }
};
