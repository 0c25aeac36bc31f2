/*
 * Registers the named object class and stores names under the object's own memory label, with a
 * null name taken as empty.
 */
#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectTransfer.h"

#include <cstring>

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject>(ObjectClassDescription{"NamedObject", "", 130, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.Assign(name, GetMemoryLabel());
}
