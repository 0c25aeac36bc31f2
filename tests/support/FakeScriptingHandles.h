#pragma once
// Runtime GC handles kept in a map from handle to target, for tests without a scripting
// runtime: a test sees which handles are still held and what they point at.
#include <cstdint>
#include <map>

#include "objects/base/Object.h"

struct FakeScriptingHandles : ScriptingHandleServices
{
    uint64_t NewStrongHandle(MonoObject* target) override
    {
        live[++last] = target;
        return last;
    }
    uint64_t NewWeakHandle(MonoObject* target) override { return NewStrongHandle(target); }
    MonoObject* GetHandleTarget(uint64_t handle) override
    {
        auto found = live.find(handle);
        return found != live.end() ? found->second : nullptr;
    }
    void FreeHandle(uint64_t handle) override { live.erase(handle); }
    void ClearCachedNativePointer(MonoObject*) override {}
    std::map<uint64_t, MonoObject*> live;
    uint64_t last = 0;
};
