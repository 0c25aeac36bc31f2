#pragma once
// Ref<T>: a managed reference held in C++ code. Exactly one pointer, so it can sit in
// managed fields, arrays and statics where the collector finds it. Dereferencing null
// raises System.NullReferenceException like managed code does.
#include <cstddef>
#include <type_traits>

namespace cilnat
{
[[noreturn]] void RaiseNullReferenceException();

template<class T>
class Ref;

template<class T>
struct IsRefType : std::false_type
{
};
template<class T>
struct IsRefType<Ref<T>> : std::true_type
{
};
template<class T>
inline constexpr bool kIsRef = IsRefType<std::remove_cvref_t<T>>::value;

template<class T>
class Ref
{
public:
    using element_type = T;

    constexpr Ref() noexcept : m_Ptr(nullptr) {}
    constexpr Ref(std::nullptr_t) noexcept : m_Ptr(nullptr) {}
    Ref(T* ptr) noexcept : m_Ptr(ptr) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : m_Ptr(other.Get())
    {
    }

    T* operator->() const
    {
        if (m_Ptr == nullptr)
            RaiseNullReferenceException();
        return m_Ptr;
    }
    T& operator*() const
    {
        if (m_Ptr == nullptr)
            RaiseNullReferenceException();
        return *m_Ptr;
    }
    T* Get() const noexcept { return m_Ptr; }

    // Null in the managed sense: classes may widen it (a destroyed engine object compares
    // equal to null) by declaring `static bool CilIsNull(const T*)`.
    bool IsNull() const
    {
        if constexpr (requires(const T* p) { T::CilIsNull(p); })
            return T::CilIsNull(m_Ptr);
        else
            return m_Ptr == nullptr;
    }
    explicit operator bool() const { return !IsNull(); }

private:
    T* m_Ptr;
};

template<class T>
bool operator==(const Ref<T>& a, std::nullptr_t)
{
    return a.IsNull();
}

// Reference equality, or the class's own operator when it declares
// `static bool CilEquals(const T*, const T*)` (strings compare by value).
template<class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    if constexpr (std::is_same_v<T, U> && requires(const T* p) { T::CilEquals(p, p); })
        return T::CilEquals(a.Get(), b.Get());
    else
    {
        // The engine-object rule: a null reference equals a handle that is not alive, but
        // two non-null handles are equal only when they are the same object, alive or not.
        if constexpr (requires(const T* p) { T::CilIsNull(p); })
        {
            if (a.Get() == nullptr || b.Get() == nullptr)
                return a.IsNull() && b.IsNull();
        }
        else if constexpr (requires(const U* p) { U::CilIsNull(p); })
        {
            if (a.Get() == nullptr || b.Get() == nullptr)
                return a.IsNull() && b.IsNull();
        }
        return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
    }
}
} // namespace cilnat
