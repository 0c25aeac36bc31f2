#pragma once
// The reference count and memory label of an object that several owners share: it is made
// with one reference, and the release that drops the last one destroys it and frees it with
// the label it was made under. ThreadSafe counts atomically, for objects that owners on
// different threads (the render thread among them) hold at once.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/memory/MemLabel.h"
#include "core/memory/MemoryManager.h"

template<class T, bool ThreadSafe>
class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_Label(label) {}
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void AddRef()
    {
        if constexpr (ThreadSafe)
            m_RefCount.fetch_add(1, std::memory_order_relaxed);
        else
            ++m_RefCount;
    }

    void Release()
    {
        bool last;
        if constexpr (ThreadSafe)
            last = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
        else
            last = --m_RefCount == 0;
        if (last)
            DeleteLabelled(static_cast<T*>(this), m_Label);
    }

    int32_t GetRefCount() const
    {
        if constexpr (ThreadSafe)
            return m_RefCount.load(std::memory_order_relaxed);
        else
            return m_RefCount;
    }
    MemLabelId GetMemLabel() const { return m_Label; }

protected:
    ~SharedObject() = default;

private:
    MemLabelId m_Label;
    std::conditional_t<ThreadSafe, std::atomic<int32_t>, int32_t> m_RefCount{1};
};

template<class T>
class ThreadSharedObject : public SharedObject<T, true>
{
public:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true>(label) {}

protected:
    ~ThreadSharedObject() = default;
};
