#pragma once
// TolvaEngine.SerializePrivateVariables: on a script class, every private field that class
// declares is serialized too (its bases' private fields only when they carry it themselves).
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class SerializePrivateVariables : public System::Attribute
{
    CIL_CLASS(SerializePrivateVariables, System::Attribute)
public:
    SerializePrivateVariables() {}
};
} // namespace TolvaEngine
