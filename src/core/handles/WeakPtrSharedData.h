#pragma once
// The shared control block behind weak pointers to engine-side objects. The target holds one
// reference; when it dies it clears the target pointer and drops that reference. The holder
// that brings the count to 0 destroys the block and frees it with its stored label.
#include <atomic>
#include <cstdint>

#include "core/memory/SharedObject.h"

class WeakPtrSharedData : public SharedObject<WeakPtrSharedData, true>
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : SharedObject(label) {}
    virtual ~WeakPtrSharedData() = default;
};

// The block for one target type: adds the target pointer.
template<class T>
class WeakPtrSharedDataOf : public WeakPtrSharedData
{
public:
    WeakPtrSharedDataOf(MemLabelId label, T* target) : WeakPtrSharedData(label), m_Target(target) {}

    static WeakPtrSharedDataOf* Create(MemLabelId label, T* target)
    {
        return TOLVA_NEW(WeakPtrSharedDataOf, label)(label, target);
    }

    T* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
    // Called by the target when it dies: clears the pointer and drops the target's reference.
    void TargetDestroyed()
    {
        m_Target.store(nullptr, std::memory_order_release);
        Release();
    }

private:
    std::atomic<T*> m_Target;
};

// A holder's reference: retains on copy, releases on destruction.
template<class T>
class WeakPtr
{
public:
    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(WeakPtrSharedDataOf<T>* data) : m_Data(data)
    {
        if (m_Data)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& o) : WeakPtr(o.m_Data) {}
    WeakPtr& operator=(const WeakPtr& o)
    {
        if (o.m_Data)
            o.m_Data->AddRef();
        if (m_Data)
            m_Data->Release();
        m_Data = o.m_Data;
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data)
            m_Data->Release();
    }
    T* Get() const { return m_Data ? m_Data->GetTarget() : nullptr; }

private:
    WeakPtrSharedDataOf<T>* m_Data;
};
