/*
 * Holds elements in a ring that starts at _head and wraps at _capacity, so neither end needs
 * shifting. Enqueue writes at _tail and Dequeue reads at _head, each stepping its index modulo the
 * capacity. When the ring is full, SetCapacity copies it front to back into a larger block, and
 * the front returns to index 0.
 */
#pragma once
// System.Collections.Generic.Queue`1: a circular buffer, first in first out, with the class
// library's growth and empty-collection error.
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Exception.h"

namespace System::Collections::Generic
{
class QueueBase : public Object
{
    CIL_CLASS(QueueBase, Object)
public:
    QueueBase() {}
    int32_t Count() const { return _size; }

    CIL_FIELD(internal, void*, _array);   // scanned collector memory of _capacity elements
    CIL_FIELD(internal, int32_t, _capacity);
    CIL_FIELD(internal, int32_t, _head);
    // Next position to write. It equals _head both when the ring is empty and when it is full, so
    // _size tells the two apart.
    CIL_FIELD(internal, int32_t, _tail);
    CIL_FIELD(internal, int32_t, _size);
    CIL_FIELD(internal, int32_t, _version);
};

template<class T>
class Queue : public QueueBase
{
public:
    Queue() { static_assert(sizeof(Queue) == sizeof(QueueBase), "typed facades add no fields"); }
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::WithStorageWalker(cilnat::GenericInstance(cilnat::ClassSlot<QueueBase>(), {cilnat::ClassOf<T>()}),
                                         &CilWalkStorage);
    }
    // The queued elements, front to back around the ring.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
    {
        const Queue* q = static_cast<const Queue*>(self);
        cilnat::LivenessVisitRing<T>(walk, q->_array, q->_capacity, q->_head, q->_size);
    }
    static cilnat::Ref<Queue> New() { return cilnat::NewObjectOfClass<Queue>(CilClosedClass()); }
    // With room for that many elements before it grows.
    static cilnat::Ref<Queue> New(int32_t capacity)
    {
        if (capacity < 0)
            cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "capacity");
        cilnat::Ref<Queue> queue = New();
        if (capacity > 0)
            queue->SetCapacity(capacity);
        return queue;
    }

    void Enqueue(const T& item)
    {
        // Also true for a new queue at 0 of 0, which must get storage before the modulo below
        // could divide by zero.
        if (_size == _capacity)
        {
            // Doubles, but adds at least 4: 0 becomes 4, 3 becomes 7, 10 becomes 20. The product
            // is 64-bit because capacity * 200 passes the int32 range above about 10.7 million.
            int32_t grown = int32_t(int64_t(_capacity) * 200 / 100);
            if (grown < _capacity + 4)
                grown = _capacity + 4;
            SetCapacity(grown);
        }
        Items()[_tail] = item;
        // With capacity 4, a tail of 3 wraps to 0.
        _tail = (_tail + 1) % _capacity;
        ++_size;
        ++_version;
    }
    T Dequeue()
    {
        if (_size == 0)
            cilnat::RaiseNew<InvalidOperationException>("Queue empty.");
        T result = Items()[_head];
        // Resets the vacated place so the ring no longer refers to the removed element.
        Items()[_head] = T{};
        _head = (_head + 1) % _capacity;
        --_size;
        ++_version;
        return result;
    }
    T Peek()
    {
        if (_size == 0)
            cilnat::RaiseNew<InvalidOperationException>("Queue empty.");
        return Items()[_head];
    }
    bool Contains(const T& item)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (EqualityComparer<T>::Equals(At(i), item))
                return true;
        return false;
    }
    void Clear()
    {
        // Clears the whole ring because the used part may wrap around its end. The block is kept
        // for reuse.
        if (_size > 0)
            std::memset(_array, 0, size_t(_capacity) * sizeof(T));
        _head = _tail = _size = 0;
        ++_version;
    }
    // The i-th element from the front.
    T& At(int32_t i) { return Items()[(_head + i) % _capacity]; }

    template<class F>
    void ForEach(F f)
    {
        int32_t version = _version;
        for (int32_t i = 0; i < _size; ++i)
        {
            f(At(i));
            // Checked after each call, so a change made while handling the last element raises
            // too.
            if (version != _version)
                cilnat::RaiseCollectionModified();
        }
    }

private:
    T* Items() { return static_cast<T*>(_array); }
    // The capacity must be at least _size.
    void SetCapacity(int32_t capacity)
    {
        T* grown = static_cast<T*>(cilnat::AllocateScanned(size_t(capacity) * sizeof(T)));
        // At still uses the old head and capacity, so the fields may change only after this loop.
        // A full ring of 4 with head 3 is read as 3,0,1,2 and written as 0,1,2,3.
        for (int32_t i = 0; i < _size; ++i)
            grown[i] = At(i);
        _array = grown;
        _capacity = capacity;
        _head = 0;
        // An index equal to the capacity would lie outside the block, so a full ring's tail wraps
        // to 0.
        _tail = _size == capacity ? 0 : _size;
        ++_version;
    }
};
} // namespace System::Collections::Generic
