/*
 * Keeps a mutex-guarded set of wrappers and releases their records together at domain unload.
 */
#include "scripting/bindings/UnloadReleasedWrappers.h"

#include <vector>

#include "core/callbacks/GlobalCallbacks.h"

void UnloadReleasedWrappers::Add(ScriptingObjectPtr wrapper)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Wrappers.insert(wrapper);
}

void UnloadReleasedWrappers::Remove(ScriptingObjectPtr wrapper)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Wrappers.erase(wrapper);
}

void UnloadReleasedWrappers::ReleaseAll()
{
    // Works on a copy with the mutex free, because the release function removes its wrapper from
    // the set: Remove would otherwise lock the same non-recursive mutex again and change the set
    // during the walk.
    std::vector<ScriptingObjectPtr> live;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        live.assign(m_Wrappers.begin(), m_Wrappers.end());
    }
    for (ScriptingObjectPtr wrapper : live)
        m_Release(wrapper);
}

void ReleaseAtDomainUnload(void (*releaseAll)())
{
    CallbackArray& unloading = GlobalCallbacks::Get().scriptingDomainUnloading;
    if (!unloading.IsRegistered(releaseAll))
        unloading.Register(releaseAll);
}
