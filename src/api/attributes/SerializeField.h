#pragma once
// TolvaEngine.SerializeField: marks a non-public field of a script as serialized.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class SerializeField : public System::Attribute
{
    CIL_CLASS(SerializeField, System::Attribute)
public:
    SerializeField() {}
};
} // namespace TolvaEngine
