#pragma once
// TolvaEngine.UI.IndexedList`1: a list with a map from item to index, for constant-time
// membership tests and removals in the registries touched every frame. Removal moves the last
// item into the freed index, so it does not keep the order. Items are references; the typed
// facade IndexedList<T> adds no fields to the shared body.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine::UI
{
class IndexedListBase : public System::Object
{
    CIL_CLASS(IndexedListBase, System::Object)
public:
    using Item = cilnat::Ref<System::Object>;
    using ItemList = System::Collections::Generic::List<Item>;
    using IndexMap = System::Collections::Generic::Dictionary<Item, int32_t>;

    IndexedListBase();
    CIL_FIELD(private, cilnat::Ref<ItemList>, m_Items);
    CIL_FIELD(private, (cilnat::Ref<IndexMap>), m_IndexOf);

public:
    int32_t Count() const { return m_Items.Get()->Count(); }
    bool IsReadOnly() const { return false; }
    bool ContainsItem(const Item& item) { return m_IndexOf->ContainsKey(item); }
    int32_t IndexOfItem(const Item& item);
    // False when the item is already mapped; otherwise appended and mapped.
    bool AddItemIfAbsent(const Item& item);
    // Appends without a presence test: a present item is refused by the map (ArgumentException)
    // before anything changes.
    void AddItem(const Item& item);
    bool RemoveItem(const Item& item);
    void RemoveAt(int32_t index);
    Item ItemAt(int32_t index) { return (*m_Items)[index]; }
    void SetItemAt(int32_t index, const Item& item);
    void Clear();
    // Refused: insertion at a position contradicts the swap removal.
    [[noreturn]] void Insert(int32_t index, const Item& item);
    // Refused: callers walk by index.
    [[noreturn]] void GetEnumerator();

protected:
    // Sorts the items with cmp (unstable), then maps every item to its new position.
    template<class C>
    void SortItems(C cmp)
    {
        m_Items->Sort(cmp);
        RemapAll();
    }
    template<class P>
    void RemoveAllItems(P predicate)
    {
        for (int32_t i = 0; i < Count();)
        {
            if (predicate((*m_Items)[i]))
                RemoveItem((*m_Items)[i]);   // index i now holds the former last item: test it again
            else
                ++i;
        }
    }
    void RemapAll();
    cilnat::Ref<ItemList> Items() { return m_Items; }
};

template<class T>
class IndexedList : public IndexedListBase
{
public:
    IndexedList() {}
    explicit IndexedList(cilnat::PrototypeTag t) : IndexedListBase(t) {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<IndexedListBase>(), {cilnat::ManagedClassOf<T>()});
    }
    static cilnat::Ref<IndexedList> New() { return cilnat::NewObjectOfClass<IndexedList>(CilClosedClass()); }

    static Item Erase(const cilnat::Ref<T>& item) { return Item::FromObject(item.Object()); }
    static cilnat::Ref<T> Typed(const Item& item) { return cilnat::Ref<T>::FromObject(item.Object()); }

    bool AddIfAbsent(const cilnat::Ref<T>& item) { return AddItemIfAbsent(Erase(item)); }
    void Add(const cilnat::Ref<T>& item) { AddItem(Erase(item)); }
    bool Remove(const cilnat::Ref<T>& item) { return RemoveItem(Erase(item)); }
    bool Contains(const cilnat::Ref<T>& item) { return ContainsItem(Erase(item)); }
    int32_t IndexOf(const cilnat::Ref<T>& item) { return IndexOfItem(Erase(item)); }
    cilnat::Ref<T> operator[](int32_t index) { return Typed(ItemAt(index)); }
    void Set(int32_t index, const cilnat::Ref<T>& item) { SetItemAt(index, Erase(item)); }
    void Insert(int32_t index, const cilnat::Ref<T>& item) { IndexedListBase::Insert(index, Erase(item)); }
    // Copies the items in list order into array from start.
    void CopyTo(cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> array, int32_t start)
    {
        for (int32_t i = 0; i < Count(); ++i)
            (*array)[start + i] = (*this)[i];
    }
    template<class P>
    void RemoveAll(P predicate)
    {
        RemoveAllItems([&](const Item& item) { return bool(predicate(Typed(item))); });
    }
    // cmp(a, b) < 0 when a goes first.
    template<class C>
    void Sort(C cmp)
    {
        SortItems([&](const Item& a, const Item& b) { return int32_t(cmp(Typed(a), Typed(b))); });
    }
};
} // namespace TolvaEngine::UI
