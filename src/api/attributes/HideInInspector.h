#pragma once
// TolvaEngine.HideInInspector: marks a serialized field that editing tools do not show.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class HideInInspector : public System::Attribute
{
    CIL_CLASS(HideInInspector, System::Attribute)
public:
    HideInInspector() {}
};
} // namespace TolvaEngine
