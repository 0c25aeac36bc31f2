#pragma once
// Static state of managed classes. Static fields are ordinary C++ statics (the collector
// scans the data segments); code that reads them first makes sure the class constructor
// ran with EnsureStatics<C>(), which runs it once, lazily, and raises
// System.TypeInitializationException when it failed (then and on every later use).
// Thread statics are ThreadStatic<T>: one zero-initialised value per thread, kept in
// collector roots so managed references in them stay alive while their thread lives.
#include <cstddef>
#include <type_traits>

#include "cilnat/Class.h"

namespace cilnat
{
template<class C>
void EnsureStatics()
{
    ClassInfo* klass = ManagedClassOf<C>();
    if (klass == nullptr)
        return;
    if (klass->initState.load(std::memory_order_acquire) == kClassInitDone)
        return;
    if (!EnsureClassInitialized(klass))
        RaiseTypeInitializationException(klass);
}

// The calling thread's cell for key (zeroed on first use); freed when the thread ends.
void* ThreadStaticCell(const void* key, size_t size);
// Visits every thread's thread-static cells (the liveness walk's roots besides static fields).
// The cells cannot go away during the visit; visit must not create thread statics.
void ForEachThreadStaticCell(void (*visit)(const void* memory, size_t size, void* userData), void* userData);

template<class T>
class ThreadStatic
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "thread statics hold managed references or plain values");

public:
    ThreadStatic() = default;
    ThreadStatic(const ThreadStatic&) = delete;
    ThreadStatic& operator=(const ThreadStatic&) = delete;

    T& Get() const { return *static_cast<T*>(ThreadStaticCell(this, sizeof(T))); }
    T& operator*() const { return Get(); }
    ThreadStatic& operator=(const T& value)
    {
        Get() = value;
        return *this;
    }
};
} // namespace cilnat
