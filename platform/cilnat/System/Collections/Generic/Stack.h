/*
 * Keeps elements in a contiguous block with the bottom at index 0 and the top at _size - 1, so
 * Push and Pop touch only the end. Enumeration runs the other way: At and the iterator count from
 * the top, translating each position through the current _size. Pushing, popping and clearing
 * raise _version, which the iterator compares with the value it saved.
 */
#pragma once
// System.Collections.Generic.Stack`1: last in first out, with the class library's growth
// and empty-collection error.
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Exception.h"

namespace System::Collections::Generic
{
class StackBase : public Object
{
    CIL_CLASS(StackBase, Object)
public:
    StackBase() {}
    int32_t Count() const { return _size; }

    CIL_FIELD(internal, void*, _array);   // scanned collector memory of _capacity elements
    CIL_FIELD(internal, int32_t, _capacity);
    // Also the index where the next push writes.
    CIL_FIELD(internal, int32_t, _size);
    CIL_FIELD(internal, int32_t, _version);
};

template<class T>
class Stack : public StackBase
{
public:
    Stack() { static_assert(sizeof(Stack) == sizeof(StackBase), "typed facades add no fields"); }
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::WithStorageWalker(cilnat::GenericInstance(cilnat::ClassSlot<StackBase>(), {cilnat::ClassOf<T>()}),
                                         &CilWalkStorage);
    }
    // The pushed elements.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
    {
        const Stack* st = static_cast<const Stack*>(self);
        // A stack is passed as a ring that starts at 0; _size never exceeds _capacity, so it does
        // not wrap.
        cilnat::LivenessVisitRing<T>(walk, st->_array, st->_capacity, 0, st->_size);
    }
    static cilnat::Ref<Stack> New() { return cilnat::NewObjectOfClass<Stack>(CilClosedClass()); }

    void Push(const T& item)
    {
        if (_size == _capacity)
        {
            // Capacities run 4, 8, 16 and so on.
            int32_t grown = _capacity == 0 ? 4 : 2 * _capacity;
            T* items = static_cast<T*>(cilnat::AllocateScanned(size_t(grown) * sizeof(T)));
            // The first push has no old block to copy from.
            if (_size > 0)
                std::memcpy(static_cast<void*>(items), _array, size_t(_size) * sizeof(T));
            _array = items;
            _capacity = grown;
        }
        Items()[_size++] = item;
        ++_version;
    }
    T Pop()
    {
        if (_size == 0)
            cilnat::RaiseNew<InvalidOperationException>("Stack empty.");
        ++_version;
        T item = Items()[--_size];
        // Resets the popped place, which is now above the top, so it does not keep an object
        // reachable.
        Items()[_size] = T{};
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            cilnat::RaiseNew<InvalidOperationException>("Stack empty.");
        return Items()[_size - 1];
    }
    bool Contains(const T& item)
    {
        // Searches from the top down, so recently pushed elements are found first.
        for (int32_t i = _size - 1; i >= 0; --i)
            if (EqualityComparer<T>::Equals(Items()[i], item))
                return true;
        return false;
    }
    void Clear()
    {
        // Only the used part needs clearing, since Pop resets each place it leaves. The check also
        // skips a stack that has no block yet.
        if (_size > 0)
            std::memset(_array, 0, size_t(_size) * sizeof(T));
        _size = 0;
        ++_version;
    }
    // The i-th element in enumeration order: 0 is the top.
    T& At(int32_t i) { return Items()[_size - 1 - i]; }

    template<class F>
    void ForEach(F f)
    {
        // Uses the iterator below, so a callback that pushes, pops or clears makes the following
        // step raise.
        for (T& item : *this)
            f(item);
    }

    // Range-for from the top down; changing the stack during the loop raises
    // InvalidOperationException as the class library's enumerator does.
    class Iterator
    {
    public:
        Iterator(Stack* stack, int32_t index) : m_Stack(stack), m_Index(index), m_Version(stack->_version) {}
        T& operator*() const { return m_Stack->At(m_Index); }
        Iterator& operator++()
        {
            // Positions are relative to the top, so a push or pop would make the same index mean a
            // different element.
            if (m_Version != m_Stack->_version)
                cilnat::RaiseCollectionModified();
            ++m_Index;
            return *this;
        }
        bool operator!=(const Iterator& other) const
        {
            if (m_Version != m_Stack->_version)
                cilnat::RaiseCollectionModified();
            // The end iterator carries INT32_MAX, so in a range-for the stack's size ends the
            // loop; an empty stack stops at once.
            return m_Index < m_Stack->_size && m_Index != other.m_Index;
        }

    private:
        Stack* m_Stack;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, INT32_MAX); }

private:
    T* Items() { return static_cast<T*>(_array); }
};
} // namespace System::Collections::Generic
