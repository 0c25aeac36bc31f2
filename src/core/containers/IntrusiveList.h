#pragma once
// An intrusive circular doubly-linked list with a sentinel node. The owner embeds a node and
// records itself in it; linking and unlinking are O(1) and allocate nothing. An unlinked node
// has null links. The list does not own its nodes: destroying it leaves them unlinked.
#include <cstddef>

template<class T>
struct IntrusiveListNode
{
    IntrusiveListNode* previous = nullptr;
    IntrusiveListNode* next = nullptr;
    T* owner = nullptr;

    bool IsInList() const { return previous != nullptr; }
    // Joins the neighbours and clears both links; nothing when unlinked.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

template<class T>
class IntrusiveList
{
public:
    typedef IntrusiveListNode<T> Node;

    IntrusiveList() { m_Root.previous = m_Root.next = &m_Root; }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;
    ~IntrusiveList()
    {
        while (!empty())
            m_Root.next->RemoveFromList();
    }

    bool empty() const { return m_Root.next == &m_Root; }
    size_t size_slow() const
    {
        size_t n = 0;
        for (const Node* p = m_Root.next; p != &m_Root; p = p->next)
            ++n;
        return n;
    }
    // Iteration: for (Node* n = list.begin(); n != list.end(); n = n->next)
    Node* begin() const { return m_Root.next; }
    const Node* end() const { return &m_Root; }

    // Both unlink the node from wherever it is first.
    void PushFront(Node& node)
    {
        node.RemoveFromList();
        Link(node, &m_Root, m_Root.next);
    }
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        Link(node, m_Root.previous, &m_Root);
    }

    // Moves every node of `other` to the end of this list, keeping their order.
    void SpliceBack(IntrusiveList& other)
    {
        if (other.empty() || &other == this)
            return;
        Node* first = other.m_Root.next;
        Node* last = other.m_Root.previous;
        first->previous = m_Root.previous;
        m_Root.previous->next = first;
        last->next = &m_Root;
        m_Root.previous = last;
        other.m_Root.next = other.m_Root.previous = &other.m_Root;
    }

private:
    static void Link(Node& node, Node* before, Node* after)
    {
        node.previous = before;
        node.next = after;
        before->next = &node;
        after->previous = &node;
    }

    Node m_Root;
};
