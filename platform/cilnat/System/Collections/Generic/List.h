/*
 * Keeps elements contiguous in a managed array, with _size marking the used part and the rest
 * spare. The untyped base works from an element class or byte size, while List<T> casts the
 * array's data to T and adds searching, sorting and iteration. Sorting runs in place on the raw
 * element pointer through IntrospectiveSort. Iterators remember _version and raise when it
 * differs, so a method that changes the contents has to raise it.
 */
#pragma once
// System.Collections.Generic.List`1: a type-erased core with a typed facade. The engine
// reads the items array (T[] of the closed class) as the class's second declared field and
// the int32 size right after it.
#include <cstring>
#include <type_traits>

#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Exception.h"

namespace System::Collections::Generic
{
class ListBase : public Object
{
    CIL_CLASS(ListBase, Object)
    CIL_CONST(public, int32_t, DefaultCapacity, 4);   // declared first, as the class library does

public:
    ListBase() {}
    int32_t Count() const { return _size; }
    // A list without an items array has capacity 0.
    int32_t Capacity() const { return _items.Get() ? _items.Get()->Length() : 0; }
    int32_t Version() const { return _version; }
    // Makes room for one more element of the given class and returns its slot.
    uint8_t* AddSlot(cilnat::ClassInfo* elementClass);
    // Grows the items array to hold at least min elements (doubling, 4 at first).
    void EnsureCapacity(cilnat::ClassInfo* elementClass, int32_t min);
    // Opens a slot at index (0..Count) and returns it.
    uint8_t* InsertSlot(cilnat::ClassInfo* elementClass, int32_t index);
    // Takes the element size in bytes because the base does not know T. RemoveAt checks the index
    // before calling.
    void RemoveAtRaw(int32_t index, int32_t elementSize);
    // Clears the used part of the array, so the collector can reclaim what it held.
    void ClearRaw(int32_t elementSize);
    [[noreturn]] static void RaiseIndexOutOfRange();
    [[noreturn]] static void RaiseCollectionModified();

    CIL_FIELD(internal, cilnat::Ref<Array>, _items, cilnat::ArrayOfGenericArgument<0>);
    CIL_FIELD(internal, int32_t, _size);
    CIL_FIELD(internal, int32_t, _version);
};

namespace detail
{
// The class library's introspective sort (insertion sort for small ranges, median-of-three
// quicksort, heapsort past the depth limit), so equal elements end in the same order.
template<class T, class C>
struct IntroSorter
{
    // The caller's storage, sorted in place; lo and hi in the methods below are inclusive indexes
    // into it.
    T* keys;
    C& cmp;

    void SwapIfGreater(int32_t a, int32_t b)
    {
        // Only a strictly greater element is moved, so equal ones stay where they are.
        if (a != b && cmp(keys[a], keys[b]) > 0)
        {
            T t = keys[a];
            keys[a] = keys[b];
            keys[b] = t;
        }
    }
    void Swap(int32_t i, int32_t j)
    {
        T t = keys[i];
        keys[i] = keys[j];
        keys[j] = t;
    }
    // Recurses into the part right of the pivot and loops on the left part. Each partition uses up
    // one unit of depthLimit, which also bounds the recursion depth.
    void Sort(int32_t lo, int32_t hi, int32_t depthLimit)
    {
        while (hi > lo)
        {
            int32_t partitionSize = hi - lo + 1;
            if (partitionSize <= 16)
            {
                if (partitionSize == 1)
                    return;
                if (partitionSize == 2)
                {
                    SwapIfGreater(lo, hi);
                    return;
                }
                if (partitionSize == 3)
                {
                    // Three compare-and-swap steps order three elements, with hi - 1 as the
                    // middle: 3,2,1 becomes 2,3,1, then 1,3,2, then 1,2,3.
                    SwapIfGreater(lo, hi - 1);
                    SwapIfGreater(lo, hi);
                    SwapIfGreater(hi - 1, hi);
                    return;
                }
                InsertionSort(lo, hi);
                return;
            }
            // Too many partitions mean the pivots split badly, so heapsort finishes this range in
            // O(n log n) time.
            if (depthLimit == 0)
            {
                Heapsort(lo, hi);
                return;
            }
            --depthLimit;
            int32_t p = PickPivotAndPartition(lo, hi);
            Sort(p + 1, hi, depthLimit);
            // The pivot at p is already in its final place and belongs to neither side.
            hi = p - 1;
        }
    }
    int32_t PickPivotAndPartition(int32_t lo, int32_t hi)
    {
        // Adding half the distance avoids the overflow that lo + hi could cause.
        int32_t middle = lo + ((hi - lo) >> 1);
        // After these three steps keys[lo] <= keys[middle] <= keys[hi], so the ends can act as
        // stops for the scans below.
        SwapIfGreater(lo, middle);
        SwapIfGreater(lo, hi);
        SwapIfGreater(middle, hi);
        T pivot = keys[middle];
        // Parks the pivot next to the end. keys[hi] is already known to be no smaller, so only lo
        // + 1 to hi - 2 remain to be partitioned.
        Swap(middle, hi - 1);
        int32_t left = lo, right = hi - 1;
        while (left < right)
        {
            // Neither scan checks bounds: this one stops at the parked pivot at the latest, the
            // other at keys[lo]. Both rely on cmp being a consistent ordering. Elements equal to
            // the pivot stop both scans too.
            while (cmp(keys[++left], pivot) < 0)
            {
            }
            while (cmp(pivot, keys[--right]) < 0)
            {
            }
            if (left >= right)
                break;
            Swap(left, right);
        }
        // left now marks the first element not smaller than the pivot, so this swap puts the pivot
        // between the two parts.
        Swap(left, hi - 1);
        return left;
    }
    // Builds a max-heap over the range, then repeatedly moves the largest element behind the
    // shrinking heap. Nodes are numbered from 1, node i being keys[lo + i - 1].
    void Heapsort(int32_t lo, int32_t hi)
    {
        int32_t n = hi - lo + 1;
        // Nodes above n / 2 have no children, so with 5 elements building starts at node 2.
        for (int32_t i = n >> 1; i >= 1; --i)
            DownHeap(i, n, lo);
        for (int32_t i = n; i > 1; --i)
        {
            Swap(lo, lo + i - 1);
            DownHeap(1, i - 1, lo);
        }
    }
    void DownHeap(int32_t i, int32_t n, int32_t lo)
    {
        // The sinking value is held aside while larger children move up, and is written once at
        // the end.
        T d = keys[lo + i - 1];
        while (i <= n >> 1)
        {
            int32_t child = 2 * i;
            // child < n makes sure a right sibling exists before it is compared.
            if (child < n && cmp(keys[lo + child - 1], keys[lo + child]) < 0)
                ++child;
            if (!(cmp(d, keys[lo + child - 1]) < 0))
                break;
            keys[lo + i - 1] = keys[lo + child - 1];
            i = child;
        }
        keys[lo + i - 1] = d;
    }
    void InsertionSort(int32_t lo, int32_t hi)
    {
        for (int32_t i = lo; i < hi; ++i)
        {
            int32_t j = i;
            T t = keys[i + 1];
            // The strict comparison stops at an equal element, so equal elements keep their order
            // within this step.
            while (j >= lo && cmp(t, keys[j]) < 0)
            {
                keys[j + 1] = keys[j];
                --j;
            }
            keys[j + 1] = t;
        }
    }
};

inline int32_t FloorLog2(int32_t n)
{
    // Counts the halvings until n reaches 0, so the result is one more than the rounded-down
    // logarithm: 16 gives 5, and 1 gives 1.
    int32_t result = 0;
    while (n >= 1)
    {
        ++result;
        n /= 2;
    }
    return result;
}
} // namespace detail

// Sorts count elements at keys with cmp(a, b) giving <0, 0 or >0.
template<class T, class C>
void IntrospectiveSort(T* keys, int32_t count, C cmp)
{
    // Returning here also means keys is not touched for an empty list, whose Data() may be null.
    if (count < 2)
        return;
    detail::IntroSorter<T, C> sorter{keys, cmp};
    // For 17 elements the limit is 2 * 5 = 10 partitions deep.
    sorter.Sort(0, count - 1, 2 * detail::FloorLog2(count));
}

template<class T>
class List : public ListBase
{
public:
    List() { static_assert(sizeof(List) == sizeof(ListBase), "typed facades add no fields"); }
    explicit List(cilnat::PrototypeTag t) : ListBase(t) {}

    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<ListBase>(), {cilnat::ClassOf<T>()});
    }
    // An object of the closed class List`1[T].
    static cilnat::Ref<List> New() { return cilnat::NewObjectOfClass<List>(CilClosedClass()); }
    static cilnat::Ref<List> New(int32_t capacity)
    {
        if (capacity < 0)
            cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "capacity");
        cilnat::Ref<List> list = New();
        // Capacity 0 leaves the items array null, just as New() does.
        if (capacity > 0)
            list->_items = Array::New(cilnat::ClassOf<T>(), capacity);
        return list;
    }

    T* Data() { return _items.Get() ? reinterpret_cast<T*>(_items->Data()) : nullptr; }

    void Add(const T& value)
    {
        T copy = value;   // value may live in this list's array
        *reinterpret_cast<T*>(AddSlot(cilnat::ClassOf<T>())) = copy;
    }
    template<class R>
    void AddRange(const R& range)
    {
        for (const auto& v : range)
            Add(v);
    }
    void Insert(int32_t index, const T& value)
    {
        T copy = value;
        *reinterpret_cast<T*>(InsertSlot(cilnat::ClassOf<T>(), index)) = copy;
    }
    T& operator[](int32_t index)
    {
        // The unsigned comparison rejects negative indexes as well: -1 becomes 4294967295. The
        // returned reference allows writes that do not change _version, unlike Set.
        if (uint32_t(index) >= uint32_t(_size))
            RaiseIndexOutOfRange();
        return Data()[index];
    }
    T& Get(int32_t index) { return (*this)[index]; }
    void Set(int32_t index, const T& value)
    {
        (*this)[index] = value;
        ++_version;
    }

    int32_t IndexOf(const T& value)
    {
        T* data = Data();
        for (int32_t i = 0; i < _size; ++i)
            if (EqualityComparer<T>::Equals(data[i], value))
                return i;
        return -1;
    }
    bool Contains(const T& value) { return IndexOf(value) >= 0; }
    bool Remove(const T& value)
    {
        int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(_size))
            RaiseIndexOutOfRange();
        RemoveAtRaw(index, int32_t(sizeof(T)));
    }
    void Clear() { ClearRaw(int32_t(sizeof(T))); }

    // Removes every element the predicate accepts, keeping the others in order; the freed
    // tail is cleared. Returns the number removed.
    template<class P>
    int32_t RemoveAll(P match)
    {
        // Works in place with a read and a write index. Removing the even numbers from 1,2,3,4
        // finds the first match at 1, copies 3 there, clears the last two places and returns 2.
        T* data = Data();
        int32_t freeIndex = 0;
        while (freeIndex < _size && !Call(match, data[freeIndex]))
            ++freeIndex;
        // Without a match nothing is written and the version stays the same.
        if (freeIndex >= _size)
            return 0;
        int32_t current = freeIndex + 1;
        while (current < _size)
        {
            while (current < _size && Call(match, data[current]))
                ++current;
            if (current < _size)
                data[freeIndex++] = data[current++];
        }
        // The vacated places still hold copies of moved or removed elements, which would otherwise
        // keep objects reachable.
        std::memset(static_cast<void*>(data + freeIndex), 0, size_t(_size - freeIndex) * sizeof(T));
        int32_t removed = _size - freeIndex;
        _size = freeIndex;
        ++_version;
        return removed;
    }

    template<class P>
    bool Exists(P match)
    {
        T* data = Data();
        for (int32_t i = 0; i < _size; ++i)
            if (Call(match, data[i]))
                return true;
        return false;
    }
    template<class P>
    T Find(P match)
    {
        T* data = Data();
        for (int32_t i = 0; i < _size; ++i)
            if (Call(match, data[i]))
                return data[i];
        // A default value can also be a real match; FindIndex tells the two apart by returning -1.
        return T{};
    }
    template<class P>
    int32_t FindIndex(P match)
    {
        T* data = Data();
        for (int32_t i = 0; i < _size; ++i)
            if (Call(match, data[i]))
                return i;
        return -1;
    }

    // Sort with the default comparer, or with a Comparison delegate / C++ comparison.
    void Sort()
    {
        IntrospectiveSort(Data(), _size, [](const T& a, const T& b) { return Comparer<T>::Compare(a, b); });
        // Raised even when there were too few elements to reorder.
        ++_version;
    }
    template<class C>
    void Sort(C comparison)
    {
        if constexpr (cilnat::kIsRef<C>)
        {
            // A null delegate is rejected before any element moves.
            if (comparison.Get() == nullptr)
                cilnat::RaiseArgument<ArgumentNullException>(nullptr, "comparison");
            IntrospectiveSort(Data(), _size, [&](const T& a, const T& b) { return comparison->Invoke(a, b); });
        }
        else
            IntrospectiveSort(Data(), _size, comparison);
        ++_version;
    }
    void Reverse()
    {
        T* data = Data();
        for (int32_t i = 0, j = _size - 1; i < j; ++i, --j)
        {
            T t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
        ++_version;
    }

    cilnat::Ref<Array> ToArray()
    {
        cilnat::Ref<Array> array = Array::New(cilnat::ClassOf<T>(), _size);
        // An empty list may have no items array to read from.
        if (_size > 0)
            std::memcpy(array->Data(), _items->Data(), size_t(_size) * sizeof(T));
        return array;
    }

    // Range-for over the list; changing the list during the loop raises
    // InvalidOperationException as the class library's enumerator does.
    class Iterator
    {
    public:
        Iterator(List* list, int32_t index) : m_List(list), m_Index(index), m_Version(list->_version) {}
        T& operator*() const { return m_List->Data()[m_Index]; }
        Iterator& operator++()
        {
            if (m_Version != m_List->_version)
                RaiseCollectionModified();
            ++m_Index;
            return *this;
        }
        bool operator!=(const Iterator& other) const
        {
            // Checked here as well as in ++, so a change is noticed before the next element is
            // read.
            if (m_Version != m_List->_version)
                RaiseCollectionModified();
            // The end iterator's index is INT32_MAX, so in a range-for the list's current size
            // ends the loop.
            return m_Index < m_List->_size && m_Index != other.m_Index;
        }

    private:
        List* m_List;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, INT32_MAX); }

private:
    template<class P>
    static bool Call(P& match, const T& value)
    {
        // Predicates may be delegate references, called through Invoke, or plain C++ callables.
        if constexpr (cilnat::kIsRef<P>)
            return match->Invoke(value);
        else
            return match(value);
    }
};
} // namespace System::Collections::Generic

// Pins the layout the engine reads: an 8-byte reference at 16, followed directly by the size at
// 24.
CIL_ASSERT_OFFSET(System::Collections::Generic::ListBase, _items, 16)
CIL_ASSERT_OFFSET(System::Collections::Generic::ListBase, _size, 24)
