#pragma once
// Wrappers whose native record is let go when the scripting domain unloads, also when the
// wrapper itself is never finalised: one still referenced at exit (held by a live scene, a
// pending operation's strong handle, or an old copy of its address on a stack) would
// otherwise keep its record past the end of the process. Each kind of wrapper keeps its own
// set, with the function that releases one record (and removes the wrapper from the set).
// The sets live to the end of the process: finalisers may run after static destruction.
#include <mutex>
#include <unordered_set>

#include "scripting/runtime/ScriptingTypes.h"

class UnloadReleasedWrappers
{
public:
    typedef void (*ReleaseFunction)(ScriptingObjectPtr wrapper);
    explicit UnloadReleasedWrappers(ReleaseFunction release) : m_Release(release) {}

    void Add(ScriptingObjectPtr wrapper);
    void Remove(ScriptingObjectPtr wrapper);
    // Releases the record of every wrapper in the set.
    void ReleaseAll();

private:
    ReleaseFunction m_Release;
    std::mutex m_Mutex;
    std::unordered_set<ScriptingObjectPtr> m_Wrappers;
};

// Runs set.ReleaseAll() when the scripting domain unloads (registered once per function).
void ReleaseAtDomainUnload(void (*releaseAll)());
