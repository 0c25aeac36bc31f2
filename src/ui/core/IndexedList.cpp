/*
 * Keeps a list and a map in step, so that looking up an item in the map gives its position in the
 * list. Appends and replacements go to the map first, because its refusal of a duplicate key must
 * leave the list as it was. A sort moves items without telling the map, so RemapAll has to follow
 * it.
 */
#include "ui/core/IndexedList.h"

namespace TolvaEngine::UI
{
IndexedListBase::IndexedListBase()
{
    m_Items = ItemList::New();
    m_IndexOf = IndexMap::New();
}

int32_t IndexedListBase::IndexOfItem(const Item& item)
{
    int32_t index = -1;
    return m_IndexOf->TryGetValue(item, index) ? index : -1;
}

bool IndexedListBase::AddItemIfAbsent(const Item& item)
{
    if (m_IndexOf->ContainsKey(item))
        return false;
    AddItem(item);
    return true;
}

void IndexedListBase::AddItem(const Item& item)
{
    m_IndexOf->Add(item, m_Items->Count());
    m_Items->Add(item);
}

bool IndexedListBase::RemoveItem(const Item& item)
{
    int32_t index = -1;
    if (!m_IndexOf->TryGetValue(item, index))
        return false;
    RemoveAt(index);
    return true;
}

// With A, B, C, D, RemoveAt(1) unmaps B, copies D into slot 1, maps D to 1 and drops slot 3, which
// leaves A, D, C.
void IndexedListBase::RemoveAt(int32_t index)
{
    Item item = (*m_Items)[index];
    m_IndexOf->Remove(item);
    const int32_t last = m_Items->Count() - 1;
    // The last item must not take the path below, which would map it again just after it was
    // unmapped.
    if (index == last)
    {
        m_Items->RemoveAt(last);
        return;
    }
    Item moved = (*m_Items)[last];
    (*m_Items)[index] = moved;
    m_IndexOf->Set(moved, index);
    m_Items->RemoveAt(last);
}

void IndexedListBase::SetItemAt(int32_t index, const Item& item)
{
    Item old = (*m_Items)[index];
    m_IndexOf->Remove(old);
    // A present item is refused by the map before the list changes; the old one is mapped back.
    try
    {
        m_IndexOf->Add(item, index);
    }
    catch (...)
    {
        m_IndexOf->Add(old, index);
        throw;
    }
    (*m_Items)[index] = item;
}

void IndexedListBase::Clear()
{
    m_Items->Clear();
    m_IndexOf->Clear();
}

void IndexedListBase::Insert(int32_t, const Item&)
{
    cilnat::RaiseNew<System::NotSupportedException>("Random Access is not supported by an IndexedList: removal moves the last item.");
}

void IndexedListBase::GetEnumerator()
{
    cilnat::RaiseNew<System::NotImplementedException>("An IndexedList is not enumerable; walk it by index.");
}

void IndexedListBase::RemapAll()
{
    for (int32_t i = 0; i < m_Items->Count(); ++i)
        m_IndexOf->Set((*m_Items)[i], i);
}
} // namespace TolvaEngine::UI
