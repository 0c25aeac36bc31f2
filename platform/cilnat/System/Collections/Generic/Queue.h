#pragma once
// System.Collections.Generic.Queue`1 (a circular buffer, first in first out) and Stack`1
// (last in first out), with the class library's growth and empty-collection errors.
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
void* AllocateScannedBuffer(size_t bytes);
}

namespace System::Collections::Generic
{
class QueueBase : public Object
{
    CIL_CLASS(QueueBase, Object)
public:
    QueueBase() {}
    int32_t Count() const { return _size; }

    void* _array;       // scanned collector memory of _capacity elements
    int32_t _capacity;
    int32_t _head;
    int32_t _tail;
    int32_t _size;
    int32_t _version;
};

template<class T>
class Queue : public QueueBase
{
public:
    Queue() {}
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

    void Enqueue(const T& item)
    {
        if (_size == _capacity)
        {
            int32_t grown = int32_t(int64_t(_capacity) * 200 / 100);
            if (grown < _capacity + 4)
                grown = _capacity + 4;
            SetCapacity(grown);
        }
        Items()[_tail] = item;
        _tail = (_tail + 1) % _capacity;
        ++_size;
        ++_version;
    }
    T Dequeue()
    {
        if (_size == 0)
            cilnat::RaiseNew<InvalidOperationException>("Queue empty.");
        T result = Items()[_head];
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
            if (version != _version)
                cilnat::RaiseNew<InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
        }
    }

private:
    T* Items() { return static_cast<T*>(_array); }
    void SetCapacity(int32_t capacity)
    {
        T* grown = static_cast<T*>(cilnat::AllocateScannedBuffer(size_t(capacity) * sizeof(T)));
        for (int32_t i = 0; i < _size; ++i)
            grown[i] = At(i);
        _array = grown;
        _capacity = capacity;
        _head = 0;
        _tail = _size == capacity ? 0 : _size;
        ++_version;
    }
};

class StackBase : public Object
{
    CIL_CLASS(StackBase, Object)
public:
    StackBase() {}
    int32_t Count() const { return _size; }

    void* _array;
    int32_t _capacity;
    int32_t _size;
    int32_t _version;
};

template<class T>
class Stack : public StackBase
{
public:
    Stack() {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::WithStorageWalker(cilnat::GenericInstance(cilnat::ClassSlot<StackBase>(), {cilnat::ClassOf<T>()}),
                                         &CilWalkStorage);
    }
    // The pushed elements.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
    {
        const Stack* st = static_cast<const Stack*>(self);
        cilnat::LivenessVisitRing<T>(walk, st->_array, st->_capacity, 0, st->_size);
    }
    static cilnat::Ref<Stack> New() { return cilnat::NewObjectOfClass<Stack>(CilClosedClass()); }

    void Push(const T& item)
    {
        if (_size == _capacity)
        {
            int32_t grown = _capacity == 0 ? 4 : 2 * _capacity;
            T* items = static_cast<T*>(cilnat::AllocateScannedBuffer(size_t(grown) * sizeof(T)));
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
        for (int32_t i = _size - 1; i >= 0; --i)
            if (EqualityComparer<T>::Equals(Items()[i], item))
                return true;
        return false;
    }
    void Clear()
    {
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
        int32_t version = _version;
        for (int32_t i = 0; i < _size; ++i)
        {
            f(At(i));
            if (version != _version)
                cilnat::RaiseNew<InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
        }
    }

private:
    T* Items() { return static_cast<T*>(_array); }
};
} // namespace System::Collections::Generic
