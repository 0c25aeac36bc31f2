#pragma once
// TolvaEngine.SpaceAttribute: extra space an editor leaves above a field.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class SpaceAttribute : public System::Attribute
{
    CIL_CLASS(SpaceAttribute, System::Attribute)
public:
    CIL_FIELD(public, float, height);

public:
    SpaceAttribute() : height(8.0f) {}
    CIL_CONSTRUCTOR(public, SpaceAttribute, (float height)) : height(height) {}
};
} // namespace TolvaEngine
