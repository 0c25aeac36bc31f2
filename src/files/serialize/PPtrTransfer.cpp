#include "files/serialize/PPtrTransfer.h"

#include "files/serialize/CommonStringBuffer.h"

const char* ObjectReference::GetTypeString()
{
    static const char* const name = SerializeCommonString("PPtr<Object>");
    return name;
}
