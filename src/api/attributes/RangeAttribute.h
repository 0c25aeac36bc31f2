#pragma once
// TolvaEngine.RangeAttribute: the range an editor keeps a float or int field in.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class RangeAttribute : public System::Attribute
{
    CIL_CLASS(RangeAttribute, System::Attribute)
public:
    CIL_FIELD(public, float, min);
    CIL_FIELD(public, float, max);

public:
    RangeAttribute() {}
    CIL_CONSTRUCTOR(public, RangeAttribute, (float min, float max)) : min(min), max(max) {}
};
} // namespace TolvaEngine
