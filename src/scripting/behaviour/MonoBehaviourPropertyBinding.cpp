/*
 * Drives a script component's enabled flag from a float curve. GenerateBinding turns the attribute
 * name into a CRC32 hash, BindValue accepts a binding by that same hash, and the get and set calls
 * then reach the component through the curve's target. A target that is null or not a
 * MonoBehaviour reads as 0 and ignores writes.
 */
#include "scripting/behaviour/MonoBehaviourPropertyBinding.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "scripting/behaviour/MonoBehaviour.h"

namespace
{
MonoBehaviour* BehaviourOf(Object* object)
{
    return object != nullptr && object->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(object) : nullptr;
}
} // namespace

uint32_t MonoBehaviourPropertyBinding::GetAttributeHash()
{
    static const uint32_t hash = ComputeCRC32(kMonoBehaviourBoundAttribute, std::strlen(kMonoBehaviourBoundAttribute));
    return hash;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    MonoBehaviour* behaviour = BehaviourOf(bind.targetObject);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // A value of 0.0005 lies inside the dead band and disables the component, while 0.5 or -1
    // enables it.
    if (MonoBehaviour* behaviour = BehaviourOf(bind.targetObject))
        behaviour->SetEnabled(value < -0.001f || value > 0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve,
                                                   GenericBinding& outputBinding) const
{
    if (isPPtrCurve || std::strcmp(attribute.c_str(), kMonoBehaviourBoundAttribute) != 0)
        return false;
    outputBinding.attribute = GetAttributeHash();
    return true;
}

const RuntimeTypeInfo* MonoBehaviourPropertyBinding::BindValue(Object&, const GenericBinding& inputBinding, BoundCurve&) const
{
    return inputBinding.attribute == GetAttributeHash() && !inputBinding.isPPtrCurve ? TypeOf<bool>() : nullptr;
}
