#pragma once
// Intrusive reference counting for records that several owners hold, on one thread or across
// threads. A record starts with one reference and remembers the label it was allocated with;
// whoever drops the last reference destroys it (through T's destructor, virtual where T is a
// base) and frees it with that label, so no owner needs to know who else holds it.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/memory/MemoryManager.h"

template<class T, bool kThreadSafe>
class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_Label(label) {}
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void AddRef()
    {
        if constexpr (kThreadSafe)
            m_RefCount.fetch_add(1, std::memory_order_relaxed);
        else
            ++m_RefCount;
    }

    // Drops one reference; the last one destroys the record and frees it with its label.
    // True when this call freed it.
    bool Release()
    {
        if constexpr (kThreadSafe)
        {
            // Acquire-release: every other owner's use of the record happens before the delete.
            if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return false;
        }
        else if (--m_RefCount != 0)
        {
            return false;
        }
        // Destroyed here rather than through DeleteLabelled, so that a record that keeps its
        // destructor private need only name its SharedObject a friend.
        const MemLabelId label = m_Label;
        T* self = static_cast<T*>(this);
        self->~T();
        MemoryFree(self, label);
        return true;
    }

    int32_t GetRefCount() const
    {
        if constexpr (kThreadSafe)
            return m_RefCount.load(std::memory_order_acquire);
        else
            return m_RefCount;
    }
    MemLabelId GetMemLabel() const { return m_Label; }

protected:
    // Virtual: every shared record is destroyed through the base its holders know.
    virtual ~SharedObject() = default;

private:
    MemLabelId m_Label;
    std::conditional_t<kThreadSafe, std::atomic<int32_t>, int32_t> m_RefCount{1};
};

// A record shared between threads (the main thread, jobs and the render thread).
template<class T>
class ThreadSharedObject : public SharedObject<T, true>
{
public:
    using SharedObject<T, true>::SharedObject;

protected:
    ~ThreadSharedObject() = default;
};
