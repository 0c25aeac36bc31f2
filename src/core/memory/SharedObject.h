#pragma once
// An object that several holders share through an intrusive reference count, starting at 1
// for its creator. It keeps the memory label it was allocated with: the holder that drops
// the last reference runs the (virtual) destructor and frees the object with that label.
// With kThreadSafe the count changes atomically; ThreadSharedObject is that form, for
// objects whose holders live on several threads.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/memory/MemoryManager.h"

template<class T, bool kThreadSafe>
class SharedObject
{
public:
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void Retain()
    {
        if constexpr (kThreadSafe)
            m_RefCount.fetch_add(1, std::memory_order_relaxed);
        else
            ++m_RefCount;
    }

    // The release half publishes this holder's last writes; the acquire half, on the final
    // drop, makes every other holder's writes visible before the destructor runs.
    void Release()
    {
        int32_t before;
        if constexpr (kThreadSafe)
            before = m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
        else
            before = m_RefCount--;
        if (before != 1)
            return;
        // A class that keeps its destructor private names its SharedObject a friend.
        const MemLabelId label = m_Label;
        T* self = static_cast<T*>(this);
        self->~T();
        MemoryFree(self, label);
    }

    int32_t GetRefCount() const
    {
        if constexpr (kThreadSafe)
            return m_RefCount.load(std::memory_order_acquire);
        else
            return m_RefCount;
    }
    MemLabelId GetLabel() const { return m_Label; }

protected:
    explicit SharedObject(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~SharedObject() = default;

private:
    MemLabelId m_Label;
    std::conditional_t<kThreadSafe, std::atomic<int32_t>, int32_t> m_RefCount;
};

template<class T>
class ThreadSharedObject : public SharedObject<T, true>
{
protected:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true>(label) {}
};
