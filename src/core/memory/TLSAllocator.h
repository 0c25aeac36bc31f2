#pragma once
// The temporary allocator: routes every call to the calling thread's own stack
// allocator, kept in a thread-local slot, and lists the thread stacks for statistics.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/logging/Log.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemLabel.h"

class MemoryManager;

namespace tlsallocator
{
// Frees a thread stack object with label Manager through the given manager.
void DestroyThreadAllocator(MemoryManager* manager, BaseAllocator* allocator);
std::mutex& TableMutex();
std::atomic<int>& InstanceCount();

// Generation of the thread-local key. A thread's slot counts only while it was set in the
// current generation, so a reset forgets the stack of every thread at once.
inline std::atomic<uint32_t> gKeyGeneration{0};
// Deletes the key and creates a fresh one: every thread starts again without a stack. The
// runtime clean-up calls it so no thread keeps a stack of a torn-down allocator.
inline void ResetThreadKey()
{
    gKeyGeneration.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace tlsallocator

template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name, MemoryManager* manager = nullptr) : BaseAllocator(name), m_Manager(manager)
    {
        if (tlsallocator::InstanceCount().fetch_add(1) > 0)
            LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", __LINE__,
                       kLogModeError);
    }

    ~TLSAllocator() override
    {
        {
            std::lock_guard<std::mutex> lock(tlsallocator::TableMutex());
            for (T*& slot : m_Table)
            {
                if (!slot)
                    continue;
                if (s_Current == slot)
                    s_Current = nullptr;
                tlsallocator::DestroyThreadAllocator(m_Manager, slot);
                slot = nullptr;
            }
        }
        tlsallocator::InstanceCount().fetch_sub(1);
    }

    void* Allocate(size_t size, int align) override
    {
        T* stack = Current();
        return stack ? stack->Allocate(size, align) : nullptr;
    }
    void* Reallocate(void* p, size_t size, int align) override
    {
        T* stack = Current();
        return stack ? stack->Reallocate(p, size, align) : nullptr;
    }
    void Deallocate(void* p) override
    {
        if (T* stack = Current())
            stack->Deallocate(p);
    }
    bool TryDeallocate(void* p) override
    {
        T* stack = Current();
        if (!stack)
            return false;
        stack->TryDeallocate(p);
        return true;
    }
    bool Contains(const void* p) const override
    {
        T* stack = Current();
        return stack && stack->Contains(p);
    }
    size_t GetPtrSize(const void* p) const override
    {
        T* stack = Current();
        return stack ? stack->GetPtrSize(p) : 0;
    }
    bool IsActive() const override { return Current() != nullptr; }

    size_t GetAllocatedMemorySize() const override { return Sum(&BaseAllocator::GetAllocatedMemorySize); }
    size_t GetReservedMemorySize() const override { return Sum(&BaseAllocator::GetReservedMemorySize); }
    size_t GetOverheadMemorySize() const override { return Sum(&BaseAllocator::GetOverheadMemorySize); }
    size_t GetPeakAllocatedMemorySize() const override { return 0; }
    int GetNumberOfAllocations() const override { return 0; }

    void ThreadInitialize(BaseAllocator* threadAllocator) override
    {
        s_Current = static_cast<T*>(threadAllocator);
        s_Generation = tlsallocator::gKeyGeneration.load(std::memory_order_acquire);
        std::lock_guard<std::mutex> lock(tlsallocator::TableMutex());
        for (T*& slot : m_Table)
            if (!slot)
            {
                slot = s_Current;
                return;
            }
        // A full table: the stack still serves its thread but is not listed.
    }

    void ThreadCleanup() override
    {
        T* stack = Current();
        if (!stack)
            return;
        s_Current = nullptr;
        bool listed = false;
        {
            std::lock_guard<std::mutex> lock(tlsallocator::TableMutex());
            for (T*& slot : m_Table)
                if (slot == stack)
                {
                    slot = nullptr;
                    listed = true;
                }
        }
        (void)listed;
        tlsallocator::DestroyThreadAllocator(m_Manager, stack);
    }

    void FrameMaintenance(bool cleanup) override
    {
        if (T* stack = Current())
            stack->FrameMaintenance(cleanup);
    }

    // The calling thread's stack allocator, or null.
    T* GetThreadAllocator() const { return Current(); }

private:
    size_t Sum(size_t (BaseAllocator::*query)() const) const
    {
        std::lock_guard<std::mutex> lock(tlsallocator::TableMutex());
        size_t total = 0;
        for (T* slot : m_Table)
            if (slot)
                total += (slot->*query)();
        return total;
    }

    static T* Current()
    {
        return s_Generation == tlsallocator::gKeyGeneration.load(std::memory_order_relaxed) ? s_Current : nullptr;
    }

    static inline thread_local T* s_Current = nullptr;
    static inline thread_local uint32_t s_Generation = 0;
    T* m_Table[kMaxThreads] = {};
    MemoryManager* m_Manager;
};
