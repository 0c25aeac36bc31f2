#pragma once
// The registry of (initialise, clean up) pairs that engine units register from their static
// constructors. The engine's one-time static initialisation runs the initialisers sorted by
// order, smaller first; the final static clean-up runs the clean-ups in reverse.
#include <cstddef>
#include <cstdint>

typedef void (*RuntimeInitializeCallback)(void* userData);
typedef void (*RuntimeCleanupCallback)(void* userData);

// The registry's storage. The process-wide one is zero-initialised static storage, so units
// may register from static constructors in any order; tests make their own.
class RuntimeInitializationRegistry
{
public:
    static constexpr int32_t kMaxEntries = 700;

    constexpr RuntimeInitializationRegistry() = default;

    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        RuntimeInitializeCallback initialize = nullptr;
        RuntimeCleanupCallback cleanup = nullptr;
        size_t serialNumber = 0;
        bool initialized = false;
    };

    // Ends the process (after logging the limit message) when the registry is full.
    size_t Register(RuntimeInitializeCallback initialize, RuntimeCleanupCallback cleanup, int32_t order,
                    void* userData);
    void Unregister(size_t serialNumber);
    void ExecuteInitializations();
    void ExecuteCleanup();

    int32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(int32_t index) const { return m_Entries[index]; }

private:
    void SortByOrder();

    int32_t m_Count = 0;
    Entry m_Entries[kMaxEntries] = {};
};

RuntimeInitializationRegistry& GetRuntimeInitializationRegistry();

// One (initialise, clean up) pair of a library's explicit registration function.
struct RuntimeInitializeAndCleanupEntry
{
    RuntimeInitializeCallback initialize;
    RuntimeCleanupCallback cleanup;
    int32_t order;
};

// Registers a library's entries (without user data) into `registry`. With null they go into
// the process registry, once: `processRegistryDone` is the library's flag for that.
void RegisterRuntimeEntries(const RuntimeInitializeAndCleanupEntry* entries, size_t count,
                            RuntimeInitializationRegistry* registry, bool& processRegistryDone);

// A static object of the registering unit: registers at construction, unregisters when the
// process exits.
class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(RuntimeInitializeCallback initialize, RuntimeCleanupCallback cleanup,
                                        int32_t order = 0, void* userData = nullptr,
                                        RuntimeInitializationRegistry* registry = nullptr);
    ~RegisterRuntimeInitializeAndCleanup();
    RegisterRuntimeInitializeAndCleanup(const RegisterRuntimeInitializeAndCleanup&) = delete;
    RegisterRuntimeInitializeAndCleanup& operator=(const RegisterRuntimeInitializeAndCleanup&) = delete;

    size_t GetSerialNumber() const { return m_SerialNumber; }

    static size_t Register(RuntimeInitializeCallback initialize, RuntimeCleanupCallback cleanup, int32_t order,
                           void* userData);
    static void Unregister(size_t serialNumber);
    static void ExecuteInitializations();
    static void ExecuteCleanup();

private:
    RuntimeInitializationRegistry* m_Registry;
    size_t m_SerialNumber;
};
