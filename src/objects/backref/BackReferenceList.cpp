/*
 * Keeps two-way links by storing, in each entry, the partner and the index of the matching entry
 * there. Linking appends at the end; removal fills the gap with the last entry and corrects the
 * index its partner holds. Clearing a node or a list undoes both sides of its links, so either may
 * be destroyed first.
 */
#include "objects/backref/BackReferenceList.h"

#include "core/logging/Log.h"
#include "objects/base/Object.h"
#include "objects/messages/MessageIdentifier.h"

void BackReferenceNode::Clear()
{
    if (m_List == nullptr)
        return;
    // Removal drops only the list's entry and leaves this node alone, so the node resets its own
    // fields afterwards.
    m_List->RemoveAt(size_t(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

BackReferenceList::BackReferenceList(Object* owner, MemLabelId label) : m_Owner(owner), m_Entries(label)
{
}

void BackReferenceList::Link(BackReferenceList& a, BackReferenceList& b)
{
    // Both sizes are read before either append, because each entry stores the index its partner is
    // about to get. With 2 entries in a and 5 in b, a[2] points to b at 5 and b[5] points to a at
    // 2.
    const int32_t bIndex = int32_t(b.m_Entries.size());
    const int32_t aIndex = int32_t(a.m_Entries.size());
    a.m_Entries.push_back(Entry{&b, bIndex});
    b.m_Entries.push_back(Entry{&a, aIndex});
}

void BackReferenceList::LinkNode(BackReferenceList& list, BackReferenceNode& node)
{
    // A node sits in one list at a time. Unlinking comes before the size is read, since leaving
    // this same list shortens it.
    node.Clear();
    node.m_List = &list;
    node.m_Index = int32_t(list.m_Entries.size());
    list.m_Entries.push_back(Entry{&node, -1});
}

void BackReferenceList::RemoveAt(size_t index)
{
    if (index >= m_Entries.size())
    {
        ErrorStringMsg("BackReferenceList: removal at %zu of a list of %zu entries", index, m_Entries.size());
        return;
    }
    const size_t last = m_Entries.size() - 1;
    // Removing index 1 of 4 moves entry 3 to 1 and changes its partner's stored index from 3 to 1.
    // The removed entry's own partner is not told; that is left to the caller.
    if (index != last)
    {
        Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.otherIndex == -1)
            static_cast<BackReferenceNode*>(moved.other)->m_Index = int32_t(index);
        else
            static_cast<BackReferenceList*>(moved.other)->m_Entries[size_t(moved.otherIndex)].otherIndex = int32_t(index);
    }
    m_Entries.pop_back();
}

void BackReferenceList::Clear()
{
    // Entries stay in place until the loop ends, because partners still address them by index.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry e = m_Entries[i];
        if (e.otherIndex == -1)
        {
            BackReferenceNode* node = static_cast<BackReferenceNode*>(e.other);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            // The partner's removal may move its last entry, which may point back here at
            // some index j: it updates our entry j, which is still to be visited or already
            // done, and never touches the loop's position.
            static_cast<BackReferenceList*>(e.other)->RemoveAt(size_t(e.otherIndex));
        }
    }
    m_Entries.clear_dealloc();
}

Object* BackReferenceList::GetPartnerOwner(size_t i) const
{
    const Entry& e = m_Entries[i];
    if (e.otherIndex == -1)
        return static_cast<BackReferenceNode*>(e.other)->m_Owner;
    return static_cast<BackReferenceList*>(e.other)->m_Owner;
}

void BackReferenceList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    size_t position = m_Entries.size();
    while (position > 0)
    {
        // If the receiver at index 4 of 5 removes its own entry, the size becomes 4 and index 3 is
        // next; if only 2 entries remain, index 1 is next.
        const size_t index = position - 1;
        Object* receiver = GetPartnerOwner(index);
        if (receiver != nullptr)
            receiver->SendMessageAny(message, data);
        // A receiver may have removed entries: continue below both the visited one and the
        // current end.
        position = index < m_Entries.size() ? index : m_Entries.size();
    }
}

bool BackReferenceList::IsConsistent() const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& e = m_Entries[i];
        if (e.otherIndex == -1)
        {
            const BackReferenceNode* node = static_cast<const BackReferenceNode*>(e.other);
            if (node->m_List != this || node->m_Index != int32_t(i))
                return false;
        }
        else
        {
            const BackReferenceList* other = static_cast<const BackReferenceList*>(e.other);
            // The range is tested before the partner's entry is read, so a bad index gives false;
            // a negative one becomes a huge size_t and fails too.
            if (size_t(e.otherIndex) >= other->m_Entries.size())
                return false;
            const Entry& back = other->m_Entries[size_t(e.otherIndex)];
            if (back.other != this || back.otherIndex != int32_t(i))
                return false;
        }
    }
    return true;
}
