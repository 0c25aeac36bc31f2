#pragma once
// Thread statics of managed classes: ThreadStatic<T> is one zero-initialised value per
// thread, kept in collector roots so managed references in it stay alive while its thread
// lives. (Ordinary static fields are CIL_STATIC_FIELD, Class.h.)
#include <cstddef>
#include <type_traits>

#include "cilnat/Class.h"

namespace cilnat
{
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
