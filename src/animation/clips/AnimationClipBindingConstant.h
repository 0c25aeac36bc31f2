#pragma once
// What each curve of a clip's compiled form drives: one binding per animated property, in
// curve order, and the objects its object-reference curves switch between.
#include <cstdint>

#include "animation/clips/CurveRecords.h"
#include "core/containers/dynamic_array.h"
#include "objects/properties/AnimationBinding.h"
#include "objects/transfer/ObjectReferenceField.h"

namespace kinetor
{
namespace animation
{
// Transform binding attributes.
enum TransformBindingAttribute : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

// The record of one animated value is the object model's; the clip only reads and writes it.
using ::GenericBinding;

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<ObjectReference> pptrCurveMapping;

    AnimationClipBindingConstant() : genericBindings(kMemDynamicArray), pptrCurveMapping(kMemDynamicArray) {}
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAlignedArray(transfer, genericBindings, "genericBindings");
        TransferAlignedArray(transfer, pptrCurveMapping, "pptrCurveMapping");
    }
};

// How many consecutive curves the binding drives: three for a Transform position, scale or
// Euler rotation, four for a Transform quaternion, one otherwise.
uint32_t GetBindingCurveCount(const GenericBinding& binding);
// The curves all bindings drive together (64-bit: the counts come from files).
uint64_t GetBindingsCurveCount(const AnimationClipBindingConstant& constant);

} // namespace animation
} // namespace kinetor

template<class TransferFunction>
void ::GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(typeID, "typeID");
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Older files named the class by its ID under "classID".
            SerializedClassType stored;
            transfer.Transfer(stored, "classID");
            typeID = transfer.DidReadLastTransfer() ? ClassIDOfType(TypeOfClassID(stored.classID)) : -1;
        }
    }
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    transfer.Align();
}
