#pragma once
// TolvaEngine.TooltipAttribute: the help text of a serialized field.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class TooltipAttribute : public System::Attribute
{
    CIL_CLASS(TooltipAttribute, System::Attribute)
public:
    CIL_FIELD(public, cilnat::Ref<System::String>, tooltip);

public:
    TooltipAttribute() {}
    CIL_CONSTRUCTOR(public, TooltipAttribute, (cilnat::Ref<System::String> tooltip)) : tooltip(tooltip) {}
};
} // namespace TolvaEngine
