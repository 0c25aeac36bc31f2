#pragma once
// dynamic_instanceID_cast with the last object it found remembered. While the instance-ID
// map's change count stays what it was before that lookup, the object is still the one
// registered under its ID (and its type never changes), so asking for the same ID again skips
// the map. Only live objects found in the map are remembered; a miss, or an object the
// persistent manager had to read, takes the full cast every time.
//
// One thread of use per instance (a main-thread call site keeps a static one).
#include <cstdint>

#include "objects/base/Object.h"

template<class T>
class InstanceIDCastCache
{
public:
    T* Get(int32_t instanceID)
    {
        // Only found IDs are remembered, never 0; an empty cache (ID 0) answers null for 0. One
        // test for both: the remembered path is nearly always taken.
        const uint64_t differs = uint64_t(uint32_t(instanceID ^ m_InstanceID)) | (GetInstanceIDMapChangeCount() ^ m_Changes);
        if (differs == 0) [[likely]]
            return m_Object;
        return Find(instanceID);
    }

private:
    // Out of line: the caller's remembered path stays small.
    [[gnu::noinline]] T* Find(int32_t instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        const uint64_t changes = GetInstanceIDMapChangeCount();
        Object* live = InstanceIDToLoadedObject(instanceID);
        if (live == nullptr)
            return dynamic_instanceID_cast<T>(instanceID);
        T* object = live->Is<T>() ? static_cast<T*>(live) : nullptr;
        m_InstanceID = instanceID;
        m_Changes = changes;
        m_Object = object;
        return object;
    }

    int32_t m_InstanceID = 0;
    uint64_t m_Changes = 0;
    T* m_Object = nullptr;
};
