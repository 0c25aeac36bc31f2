/*
 * Defines the type name of a reference to any object, looked up once.
 */
#include "objects/transfer/ObjectReferenceField.h"

#include "serialize/transfer/CommonStringBuffer.h"

template<>
const char* ObjectReferenceField<Object>::GetTypeString()
{
    static const char* const name = SerializeCommonString("PPtr<Object>");
    return name;
}
