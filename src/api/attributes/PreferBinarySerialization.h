#pragma once
// TolvaEngine.PreferBinarySerialization: a class marker for scriptable-object classes whose
// assets editing tools keep in the binary form; the player reads either form alike.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class PreferBinarySerialization : public System::Attribute
{
    CIL_CLASS(PreferBinarySerialization, System::Attribute)
public:
    PreferBinarySerialization() {}
};
} // namespace TolvaEngine
