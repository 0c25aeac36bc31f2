/*
 * Gives ObjectReference its type name as a pointer into the common string buffer.
 */
#include "files/serialize/PPtrTransfer.h"

#include "files/serialize/CommonStringBuffer.h"

template<>
const char* ObjectReferenceField<Object>::GetTypeString()
{
    static const char* const name = SerializeCommonString("PPtr<Object>");
    return name;
}
