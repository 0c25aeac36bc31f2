/*
 * Keeps one pointer per thread behind a pthread key; if the key could not be created, reads give
 * null and writes are dropped.
 */
#include "scripting/runtime/ScriptingThreadStorage.h"

#include <pthread.h>

#include "core/init/RuntimeInitializeAndCleanup.h"

namespace
{
// Runs before anything registered at order 0, after every clean-up registered later.
constexpr int32_t kThreadStorageOrder = -1000000;

class ScriptingThreadStorageKey
{
public:
    // No destructor is registered, so a stored value is not freed when its thread ends or the key
    // is deleted; whoever stored it must release it.
    ScriptingThreadStorageKey() { m_Valid = pthread_key_create(&m_Key, nullptr) == 0; }
    ~ScriptingThreadStorageKey() { Delete(); }
    ScriptingThreadStorageKey(const ScriptingThreadStorageKey&) = delete;
    ScriptingThreadStorageKey& operator=(const ScriptingThreadStorageKey&) = delete;

    void* Get() const { return m_Valid ? pthread_getspecific(m_Key) : nullptr; }
    void Set(void* value)
    {
        if (m_Valid)
            pthread_setspecific(m_Key, value);
    }
    // A clean engine start after a clean-up sees empty slots on every thread.
    void Recreate()
    {
        Delete();
        m_Valid = pthread_key_create(&m_Key, nullptr) == 0;
    }

private:
    void Delete()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
        m_Valid = false;
    }
    pthread_key_t m_Key{};
    bool m_Valid = false;
};

// A function-local static, so the key exists even for a caller that runs during another file's
// static initialisation.
ScriptingThreadStorageKey& Key()
{
    static ScriptingThreadStorageKey key;
    return key;
}

void RecreateKey(void*) { Key().Recreate(); }
RegisterRuntimeInitializeAndCleanup gThreadStorageRegistration(nullptr, &RecreateKey, kThreadStorageOrder);
} // namespace

void* GetScriptingThreadStorage() { return Key().Get(); }
void SetScriptingThreadStorage(void* value) { Key().Set(value); }
