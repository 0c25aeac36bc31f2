#pragma once
// An event field of a managed class: one delegate reference that handlers are added to and
// removed from with a compare-and-swap loop, so adds and removes from several threads are
// never lost. Raising reads the field once and invokes it only when it is not null.
#include "cilnat/System/Delegate.h"

namespace cilnat
{
template<class D>
class Event
{
public:
    Event() : m_Delegate(nullptr) {}

    void Add(Ref<D> handler)
    {
        D* current = Load();
        for (;;)
        {
            Ref<System::Delegate> combined = System::Delegate::Combine(Ref<System::Delegate>(current), Ref<System::Delegate>(handler.Get()));
            D* next = static_cast<D*>(combined.Get());
            if (Exchange(current, next))
                return;
        }
    }

    void Remove(Ref<D> handler)
    {
        D* current = Load();
        for (;;)
        {
            Ref<System::Delegate> rest = System::Delegate::Remove(Ref<System::Delegate>(current), Ref<System::Delegate>(handler.Get()));
            D* next = static_cast<D*>(rest.Get());
            if (Exchange(current, next))
                return;
        }
    }

    Event& operator+=(Ref<D> handler)
    {
        Add(handler);
        return *this;
    }
    Event& operator-=(Ref<D> handler)
    {
        Remove(handler);
        return *this;
    }

    Ref<D> Get() const { return Ref<D>(Load()); }
    bool HasHandlers() const { return Load() != nullptr; }

    // Reads the field once; does nothing when no handler is attached.
    template<class... A>
    void Raise(A&&... args) const
    {
        Ref<D> d(Load());
        if (d.Get() != nullptr)
            d->Invoke(std::forward<A>(args)...);
    }

    // The field's type for the registry is the delegate class.
    static ClassInfo* CilClosedClass() { return ClassOf<D>(); }

private:
    D* Load() const { return __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE); }
    // Replaces the field when it still holds current; otherwise current becomes what it holds.
    bool Exchange(D*& current, D* next)
    {
        void* seen = RuntimeInterlockedCompareExchangePointer(reinterpret_cast<void**>(&m_Delegate), next, current);
        if (seen == current)
            return true;
        current = static_cast<D*>(seen);
        return false;
    }
    D* m_Delegate;
};
} // namespace cilnat
