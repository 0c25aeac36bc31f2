#pragma once
// The shared control block behind weak pointers to engine-side objects. The target holds one
// reference; when it dies it clears the target pointer and drops that reference. The holder
// that brings the count to 0 destroys the block and frees it with its stored label.
#include <atomic>
#include <cstdint>

#include "core/memory/MemoryManager.h"

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_Label(label.identifier), m_RefCount(1) {}
    virtual ~WeakPtrSharedData() = default;
    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemLabelId label{m_Label};
            this->~WeakPtrSharedData();
            MemoryFree(this, label);
        }
    }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetLabel() const { return MemLabelId{m_Label}; }

private:
    int32_t m_Label;
    std::atomic<int32_t> m_RefCount;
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
            m_Data->Retain();
    }
    WeakPtr(const WeakPtr& o) : WeakPtr(o.m_Data) {}
    WeakPtr& operator=(const WeakPtr& o)
    {
        if (o.m_Data)
            o.m_Data->Retain();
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
