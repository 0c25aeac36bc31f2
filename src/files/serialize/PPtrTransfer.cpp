#include "files/serialize/PPtrTransfer.h"

#include <atomic>

#include "files/serialize/CommonStringBuffer.h"

namespace
{
std::atomic<PPtrLocalIdentifierResolver*> g_Resolver{nullptr};
}

void SetPPtrLocalIdentifierResolver(PPtrLocalIdentifierResolver* resolver)
{
    g_Resolver.store(resolver);
}

int32_t PPtrLocalIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    if (PPtrLocalIdentifierResolver* r = g_Resolver.load())
        return r->LocalIdentifierToInstanceID(fileID, pathID);
    if (fileID != 0 || pathID < INT32_MIN || pathID > INT32_MAX)
        return 0;
    return int32_t(pathID);
}

void InstanceIDToPPtrLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    if (PPtrLocalIdentifierResolver* r = g_Resolver.load())
    {
        r->InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
        return;
    }
    fileID = 0;
    pathID = instanceID;
}

const char* ObjectReference::GetTypeString()
{
    static const char* const name = SerializeCommonString("PPtr<Object>");
    return name;
}
