/*
 * Converts between runtime types and their stored class IDs, and counts the curves that a clip's
 * generic bindings take.
 */
#include "animation/clips/CurveRecords.h"

#include "animation/clips/AnimationClipBindingConstant.h"
#include "objects/type/TypeManager.h"

const char* SerializedClassType::GetTypeString()
{
    static const char* const name = FindSerializeCommonString("Type*") != nullptr ? FindSerializeCommonString("Type*") : "Type*";
    return name;
}

int32_t ClassIDOfType(const RuntimeTypeInfo* type) { return type != nullptr ? type->persistentTypeID : -1; }

const RuntimeTypeInfo* TypeOfClassID(int32_t classID)
{
    // -1 is what ClassIDOfType writes for a null type, so it returns before the fallback for
    // unregistered IDs can see it.
    if (classID == -1)
        return nullptr;
    if (const RuntimeTypeInfo* type = FindTypeByClassID(classID))
        return type;
    return GetTypeForUnregisteredClassID(classID);
}

namespace kinetor
{
namespace animation
{
uint32_t GetBindingCurveCount(const GenericBinding& binding)
{
    constexpr int32_t kTransformClassID = 4;
    if (binding.typeID == kTransformClassID)
    {
        if (binding.attribute == kBindTransformRotation)
            return 4;
        if (binding.attribute == kBindTransformPosition || binding.attribute == kBindTransformScale ||
            binding.attribute == kBindTransformEuler)
            return 3;
    }
    return 1;
}

// A Transform position, a Transform rotation and one property of another class give 3 + 4 + 1 = 8.
// The sum is 64-bit so that a long binding list does not wrap it.
uint64_t GetBindingsCurveCount(const AnimationClipBindingConstant& constant)
{
    uint64_t count = 0;
    for (const GenericBinding& binding : constant.genericBindings)
        count += GetBindingCurveCount(binding);
    return count;
}
} // namespace animation
} // namespace kinetor
