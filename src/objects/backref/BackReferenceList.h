#pragma once
// Back-reference lists let two kinds of object know each other both ways, so either side
// can be destroyed first: an asset keeps a list of its users and each user a list (or a
// one-sided node) of the assets it uses; an asset that changes sends a message to all of
// its users.
//
// Invariant: entry i of list A pointing to list B with other index j has entry j of B
// pointing back to A with other index i; an entry pointing to a node N has other index -1,
// and N's list is A and N's index is i. Main thread only.
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
class BackReferenceList;

// A one-sided link into a list.
class BackReferenceNode
{
public:
    explicit BackReferenceNode(Object* owner = nullptr) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    ~BackReferenceNode() { Clear(); }
    BackReferenceNode(const BackReferenceNode&) = delete;
    BackReferenceNode& operator=(const BackReferenceNode&) = delete;

    // Unlinks the node from its list (nothing when unlinked).
    void Clear();
    bool IsLinked() const { return m_List != nullptr; }
    BackReferenceList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }
    void SetOwner(Object* owner) { m_Owner = owner; }

private:
    friend class BackReferenceList;
    Object* m_Owner;
    BackReferenceList* m_List;
    int32_t m_Index;
};

class BackReferenceList
{
public:
    struct Entry
    {
        void* other;        // BackReferenceList* or BackReferenceNode*
        int32_t otherIndex; // -1 for a node
    };

    // The entries live under the owner's memory label.
    BackReferenceList(Object* owner, MemLabelId label);
    ~BackReferenceList() { Clear(); }
    BackReferenceList(const BackReferenceList&) = delete;
    BackReferenceList& operator=(const BackReferenceList&) = delete;

    static void Link(BackReferenceList& a, BackReferenceList& b);
    static void LinkNode(BackReferenceList& list, BackReferenceNode& node);

    // Swap-remove: the last entry moves into index and its partner learns the new index.
    void RemoveAt(size_t index);
    // Unlinks every partner (nodes become unlinked, lists drop their matching entry) and
    // frees the entries. Owners call it when they are destroyed.
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }

    // Delivers the message to the owner of every partner, from the last entry down; entries
    // that a receiver removes are never visited.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    size_t size() const { return m_Entries.size(); }
    const Entry& operator[](size_t i) const { return m_Entries[i]; }
    Object* GetOwner() const { return m_Owner; }
    // The owner of the partner of entry i.
    Object* GetPartnerOwner(size_t i) const;
    // Checks the invariant over this list's entries and their partners.
    bool IsConsistent() const;

private:
    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
