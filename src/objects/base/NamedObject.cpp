#include "objects/base/NamedObject.h"

#include <cstring>

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject>(ObjectClassDescription{"NamedObject", "", 130, true, false, nullptr, nullptr, nullptr});
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.Assign(name, GetMemoryLabel());
}
