#pragma once
// TolvaEngine.UI.ObjectPool`1 and ListPool`1: reuse of objects and lists so that the per-frame
// paths (layout, mesh generation, event dispatch) allocate nothing after warm-up. An object taken
// from a pool belongs to the taker until it is released; lists come back empty.
#include <type_traits>

#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine::UI
{
class ObjectPoolBase : public System::Object
{
    CIL_CLASS(ObjectPoolBase, System::Object)
public:
    using Item = cilnat::Ref<System::Object>;
    using Action = System::Action<Item>;

    ObjectPoolBase() { m_Free = System::Collections::Generic::Stack<Item>::New(); }
    // Last released, first handed out.
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::Stack<Item>>, m_Free);
    CIL_FIELD(private, cilnat::Ref<Action>, m_OnGet);
    CIL_FIELD(private, cilnat::Ref<Action>, m_OnRelease);
    // Objects this pool ever constructed.
    CIL_FIELD(private, int32_t, m_CreatedCount);

public:
    int32_t createdCount() const { return m_CreatedCount; }
    int32_t inactiveCount() const { return m_Free.Get()->Count(); }
    int32_t activeCount() const { return m_CreatedCount - inactiveCount(); }

protected:
    void SetActions(cilnat::Ref<Action> onGet, cilnat::Ref<Action> onRelease)
    {
        m_OnGet = onGet;
        m_OnRelease = onRelease;
    }
    // The next free object, or null when a new one must be made (counted here).
    Item TakeFree();
    void Handed(const Item& item);
    // Logs a release of the object that is already on top of the stack and refuses it:
    // pushing it again would hand one object to two takers.
    void Give(const Item& item);
};

// A pool of T (a managed class with a default constructor, or a typed collection facade).
template<class T>
class ObjectPool : public ObjectPoolBase
{
public:
    ObjectPool() {}
    explicit ObjectPool(cilnat::PrototypeTag t) : ObjectPoolBase(t) {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<ObjectPoolBase>(), {cilnat::ManagedClassOf<T>()});
    }
    static cilnat::Ref<ObjectPool> New(cilnat::Ref<Action> onGet = nullptr, cilnat::Ref<Action> onRelease = nullptr)
    {
        cilnat::Ref<ObjectPool> pool = cilnat::NewObjectOfClass<ObjectPool>(CilClosedClass());
        pool->SetActions(onGet, onRelease);
        return pool;
    }

    cilnat::Ref<T> Get()
    {
        Item item = TakeFree();
        if (item.Object() == nullptr)
        {
            if constexpr (requires { T::New(); })
                item = Item::FromObject(T::New().Object());
            else
                item = Item::FromObject(cilnat::NewObject<T>().Object());
        }
        Handed(item);
        return cilnat::Ref<T>::FromObject(item.Object());
    }
    void Release(const cilnat::Ref<T>& element) { Give(Item::FromObject(element.Object())); }
};

// One pool of lists per element type, made on first use and kept for the program's life; its
// release action empties the list, so every list handed out is empty. The pool lives in a
// C++ static, which the collector scans.
template<class E>
class ListPool
{
public:
    using ListType = System::Collections::Generic::List<E>;

    static cilnat::Ref<ListType> Get() { return Pool()->Get(); }
    static void Release(const cilnat::Ref<ListType>& list) { Pool()->Release(list); }
    static cilnat::Ref<ObjectPool<ListType>> Pool()
    {
        static cilnat::Ref<ObjectPool<ListType>> pool = ObjectPool<ListType>::New(
            nullptr, ObjectPoolBase::Action::New([](ObjectPoolBase::Item list) { static_cast<ListType*>(list.Object())->Clear(); }));
        return pool;
    }
};
} // namespace TolvaEngine::UI
