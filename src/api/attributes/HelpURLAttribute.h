#pragma once
// TolvaEngine.HelpURLAttribute: the documentation address of a component class.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class HelpURLAttribute : public System::Attribute
{
    CIL_CLASS(HelpURLAttribute, System::Attribute)
public:
    CIL_FIELD(internal, cilnat::Ref<System::String>, m_Url);

public:
    HelpURLAttribute() {}
    CIL_CONSTRUCTOR(public, explicit HelpURLAttribute, (cilnat::Ref<System::String> url)) : m_Url(url) {}
};
} // namespace TolvaEngine
