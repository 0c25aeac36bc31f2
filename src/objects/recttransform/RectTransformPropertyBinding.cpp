#include "objects/recttransform/RectTransformPropertyBinding.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "objects/base/Object.h"
#include "objects/recttransform/RectTransformLayout.h"

uint32_t RectTransformPropertyBinding::GetAttributeHash()
{
    static const uint32_t hash = ComputeCRC32(kRectTransformBoundAttribute, std::strlen(kRectTransformBoundAttribute));
    return hash;
}

float RectTransformPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    RectLayoutNode* layout = (m_LayoutOf != nullptr && bind.targetObject != nullptr) ? m_LayoutOf(bind.targetObject) : nullptr;
    return layout != nullptr ? layout->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    RectLayoutNode* layout = (m_LayoutOf != nullptr && bind.targetObject != nullptr) ? m_LayoutOf(bind.targetObject) : nullptr;
    if (layout == nullptr)
        return;
    const Vector3f current = layout->GetLocalPosition();
    if (current.z == value)
        return;
    layout->SetLocalPosition(Vector3f(current.x, current.y, value));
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
    return inputBinding.attribute == GetAttributeHash() ? TypeOf<float>() : nullptr;
}

core::string RectTransformPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char* path) const
{
    if (path != nullptr && std::strcmp(path, kRectTransformBoundAttribute) == 0)
        return core::string();
    return core::string(kRectTransformBoundAttribute);
}

core::string RectTransformPropertyBinding::CurveAttributeToSerializedPath(const GenericBinding&) const
{
    return core::string(kRectTransformBoundAttribute);
}
