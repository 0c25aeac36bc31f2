#pragma once
// The engine's growable array. Storage is allocated under the array's memory label with the
// element alignment. An array can also sit on memory it does not own (external storage,
// marked by the top bit of the capacity): such memory is never freed or reallocated, and
// any growth first copies the elements into owned storage.
//
// Elements that are not trivially copyable (engine strings and the like) are copied,
// moved and destroyed one by one; only trivially copyable elements are copied as bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "core/containers/ContainerAllocation.h"
#include "core/memory/MemLabel.h"

template<typename T, size_t Align = alignof(T)>
class dynamic_array
{
    static constexpr bool kTrivial = std::is_trivially_copyable<T>::value;
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    dynamic_array(size_t n, MemLabelId label) : dynamic_array(label) { resize_initialized(n); }
    dynamic_array(size_t n, const T& value, MemLabelId label) : dynamic_array(label) { resize_initialized(n, value); }
    dynamic_array(std::initializer_list<T> list, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(list.begin(), list.end());
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label)
    {
        if (!reserve(other.m_size))
            return;
        copy_construct(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
    }
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label)
    {
        if (!reserve(other.m_size))
            return;
        copy_construct(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this == &other)
            return *this;
        destroy_range(0, m_size);
        m_size = 0;
        if (capacity() < other.m_size && !reserve(other.m_size))
            return *this;
        copy_construct(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_data = other.m_data;
            m_label = other.m_label;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        return *this;
    }

    // Access.
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity & ~kExternalBit; }
    bool owns_data() const { return (m_capacity & kExternalBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    // Only before the array owns storage: owned storage is freed with the label it was made with.
    void set_memory_label(MemLabelId label)
    {
        if (m_data == nullptr || !owns_data())
            m_label = label;
    }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    // Capacity becomes exactly n when it is below n.
    // False when the memory manager refused the storage (it has logged why); the array then
    // keeps its elements and capacity.
    bool reserve(size_t n)
    {
        if (capacity() >= n)
            return true;
        return grow_to(n);
    }

    void push_back(const T& value)
    {
        if (m_size + 1 > capacity())
        {
            // The value may live in this array: keep a copy across the growth.
            T copy(value);
            grow_for_push();
            new (m_data + m_size) T(std::move(copy));
        }
        else
            new (m_data + m_size) T(value);
        ++m_size;
    }
    void push_back(T&& value)
    {
        if (m_size + 1 > capacity())
        {
            T moved(std::move(value));
            grow_for_push();
            new (m_data + m_size) T(std::move(moved));
        }
        else
            new (m_data + m_size) T(std::move(value));
        ++m_size;
    }
    template<typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_size + 1 > capacity())
            grow_for_push();
        T* p = new (m_data + m_size) T(std::forward<Args>(args)...);
        ++m_size;
        return *p;
    }
    // Appends one element: zeroed bytes for plain data, a default element otherwise.
    T& push_back()
    {
        if (m_size + 1 > capacity())
            grow_for_push();
        T* p = m_data + m_size;
        construct_default(p, 1, true);
        ++m_size;
        return *p;
    }
    void pop_back()
    {
        if (m_size == 0)
            return;
        --m_size;
        destroy_range(m_size, m_size + 1);
    }

    // New plain-data elements are left uninitialised; other elements are constructed
    // (with the array's label where they take one). Removed elements are destroyed.
    void resize(size_t n, bool exact = false)
    {
        if (n > capacity())
        {
            size_t twice = capacity() * 2;
            if (!reserve(exact || n >= twice ? n : twice))
                return;
        }
        if (n > m_size)
            construct_default(m_data + m_size, n - m_size, false);
        else
            destroy_range(n, m_size);
        m_size = n;
    }
    void resize_uninitialized(size_t n, bool exact = false) { resize(n, exact); }
    // Reserves exactly n when needed; new elements are zero-filled (or default constructed).
    void resize_initialized(size_t n)
    {
        if (n > capacity() && !reserve(n))
            return;
        if (n > m_size)
            construct_default(m_data + m_size, n - m_size, true);
        else
            destroy_range(n, m_size);
        m_size = n;
    }
    void resize_initialized(size_t n, const T& value)
    {
        if (n > capacity())
        {
            T copy(value);
            if (!reserve(n))
                return;
            for (size_t i = m_size; i < n; ++i)
                new (m_data + i) T(copy);
        }
        else
            for (size_t i = m_size; i < n; ++i)
                new (m_data + i) T(value);
        if (n < m_size)
            destroy_range(n, m_size);
        m_size = n;
    }

    void clear()
    {
        destroy_range(0, m_size);
        m_size = 0;
    }
    // Frees owned storage; data, size and capacity become 0.
    void clear_dealloc() { release(); }
    // Owned storage only: the capacity becomes the size.
    void shrink_to_fit()
    {
        if (!owns_data() || m_capacity == m_size)
            return;
        if (m_size == 0)
        {
            release();
            return;
        }
        relocate(m_size);
    }

    template<typename It>
    void assign(It first, It last)
    {
        clear();
        size_t n = size_t(last - first);
        if (n > capacity() && !reserve(n))
            return;
        for (size_t i = 0; first != last; ++first, ++i)
            new (m_data + i) T(*first);
        m_size = n;
    }
    // Points the array at memory it does not own (size elements, capacity elements).
    void assign_external(T* begin, T* end) { assign_external(begin, end, end); }
    void assign_external(T* begin, T* end, T* capacityEnd)
    {
        release();
        m_data = begin;
        m_size = size_t(end - begin);
        m_capacity = size_t(capacityEnd - begin) | kExternalBit;
    }

    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t a = size_t(first - m_data);
        size_t b = size_t(last - m_data);
        if (b <= a)
            return first;
        size_t n = b - a;
        if constexpr (kTrivial)
            std::memmove(m_data + a, m_data + b, (m_size - b) * sizeof(T));
        else
            for (size_t i = b; i < m_size; ++i)
                m_data[i - n] = std::move(m_data[i]);
        destroy_range(m_size - n, m_size);
        m_size -= n;
        return m_data + a;
    }
    iterator insert(iterator pos, const T& value)
    {
        size_t at = size_t(pos - m_data);
        T copy(value);
        push_back(std::move(copy));
        // Rotate the new last element down to its place.
        for (size_t i = m_size - 1; i > at; --i)
            std::swap(m_data[i], m_data[i - 1]);
        return m_data + at;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    static size_t bytes_for(size_t n)
    {
        // A count too large for memory asks for everything, so the allocator reports it
        // instead of serving a wrapped-around small size.
        if (n > SIZE_MAX / sizeof(T))
            return SIZE_MAX;
        return n * sizeof(T);
    }
    void grow_for_push() { reserve(capacity() == 0 ? 1 : capacity() * 2); }

    // Moves the elements to storage of exactly n elements (n >= size).
    bool grow_to(size_t n) { return relocate(n); }
    // A refused block leaves the old storage in place: nothing is lost and no later write
    // goes through a null pointer.
    bool relocate(size_t n)
    {
        if (owns_data() && m_data != nullptr && kTrivial)
        {
            T* moved = static_cast<T*>(ContainerReallocate(m_data, bytes_for(n), Align, m_label, __FILE__, __LINE__));
            if (moved == nullptr && n != 0)
                return false;
            m_data = moved;
            m_capacity = n;
            return true;
        }
        T* fresh = static_cast<T*>(ContainerAllocate(bytes_for(n), Align, m_label, __FILE__, __LINE__));
        if (fresh == nullptr && n != 0)
            return false;
        if (m_data)
        {
            if (owns_data())
            {
                if constexpr (kTrivial)
                    std::memcpy(static_cast<void*>(fresh), m_data, m_size * sizeof(T));
                else
                {
                    for (size_t i = 0; i < m_size; ++i)
                    {
                        new (fresh + i) T(std::move(m_data[i]));
                        m_data[i].~T();
                    }
                }
                ContainerFree(m_data, m_label);
            }
            else
                copy_construct(fresh, m_data, m_size); // external elements stay where they are
        }
        m_data = fresh;
        m_capacity = n;
        return true;
    }
    static void copy_construct(T* dst, const T* src, size_t n)
    {
        if (n == 0)
            return;
        if constexpr (kTrivial)
            std::memcpy(static_cast<void*>(dst), src, n * sizeof(T));
        else
            for (size_t i = 0; i < n; ++i)
                new (dst + i) T(src[i]);
    }
    void construct_default(T* p, size_t n, bool zero)
    {
        if constexpr (std::is_constructible<T, MemLabelId>::value && !kTrivial)
        {
            for (size_t i = 0; i < n; ++i)
                new (p + i) T(m_label);
        }
        else if constexpr (kTrivial && std::is_trivially_default_constructible<T>::value)
        {
            if (zero && n)
                std::memset(static_cast<void*>(p), 0, n * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                new (p + i) T();
        }
    }
    void destroy_range(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
        {
            // Elements on external storage belong to its owner.
            if (!owns_data())
                return;
            for (size_t i = from; i < to; ++i)
                m_data[i].~T();
        }
        else
        {
            (void)from;
            (void)to;
        }
    }
    void release()
    {
        if (m_data && owns_data())
        {
            destroy_range(0, m_size);
            ContainerFree(m_data, m_label);
        }
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    T* m_data;
    MemLabelId m_label;
    size_t m_size;
    size_t m_capacity;
};
