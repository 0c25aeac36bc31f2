/*
 * Connects animation curves to the local z of a RectTransform by way of one fixed attribute name.
 * GenerateBinding accepts the name and stores its hash, BindValue recognises the hash, and the
 * float accessors then work directly on the target object, so nothing is kept per binding.
 */
#include "objects/recttransform/RectTransformPropertyBinding.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "objects/base/Object.h"
#include "objects/recttransform/RectTransform.h"

uint32_t RectTransformPropertyBinding::GetAttributeHash()
{
    // Computed on the first call and reused, so both binding steps compare the same value.
    static const uint32_t hash = ComputeCRC32(kRectTransformBoundAttribute, std::strlen(kRectTransformBoundAttribute));
    return hash;
}

namespace
{
// A null object or one of another type gives null, which the accessors turn into 0 or no write.
RectTransform* RectTransformOf(Object* object)
{
    return (object != nullptr && object->Is<RectTransform>()) ? static_cast<RectTransform*>(object) : nullptr;
}
} // namespace

float RectTransformPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    RectTransform* rect = RectTransformOf(bind.targetObject);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    RectTransform* rect = RectTransformOf(bind.targetObject);
    if (rect == nullptr)
        return;
    // The current x and y are written back unchanged, because the layout derives them.
    const Vector3f current = rect->GetLocalPosition();
    if (current.z == value)
        return;
    // Marks without queuing: the animation code queues the hierarchies it wrote once.
    rect->SetLocalPositionAndMarkChanged(Vector3f(current.x, current.y, value), 0);
    bind.targetObject->AwakeAfterLoad(kAnimationAwakeFromLoad);
}

bool RectTransformPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const
{
    if (isPPtrCurve || std::strcmp(attribute.c_str(), kRectTransformBoundAttribute) != 0)
        return false;
    outputBinding.attribute = GetAttributeHash();
    return true;
}

const RuntimeTypeInfo* RectTransformPropertyBinding::BindValue(Object&, const GenericBinding& inputBinding, BoundCurve&) const
{
    // The bound curve needs no index, since there is a single attribute.
    return inputBinding.attribute == GetAttributeHash() ? TypeOf<float>() : nullptr;
}

core::string RectTransformPropertyBinding::GetCurveAttributePath(const char* attribute) const
{
    // A null attribute is treated like a foreign name and gets the full path.
    if (attribute != nullptr && std::strcmp(attribute, kRectTransformBoundAttribute) == 0)
        return core::string();
    return core::string(kRectTransformBoundAttribute);
}

core::string RectTransformPropertyBinding::GetBoundPropertyPath() const
{
    return core::string(kRectTransformBoundAttribute);
}
