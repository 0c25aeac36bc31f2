#pragma once
// Ref<T>: a managed reference held in C++ code. Exactly one pointer, to the start of the
// object (also when T is an interface), so it can sit in managed fields, arrays and statics
// where the collector, the liveness walk and the engine read it as an object. Dereferencing
// null raises System.NullReferenceException like managed code does.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace System
{
class Object;
}

namespace cilnat
{
struct ClassInfo;
class Interface;

[[noreturn]] void RaiseNullReferenceException();
// The address of the interface inside the object, or null when its class does not
// implement it (Class.h).
void* InterfaceAddress(const System::Object* object, const ClassInfo* interfaceClass);
[[noreturn]] void RaiseInvalidCast(ClassInfo* from, ClassInfo* to);
template<class T>
ClassInfo* ManagedClassOf();
template<class T>
ClassInfo* ClassOf();
System::Object* BoxValue(ClassInfo* klass, const void* value);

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

// A managed interface type (needs T complete).
template<class T>
inline constexpr bool kIsInterface = std::is_base_of_v<Interface, T> && !std::is_base_of_v<System::Object, T>;

// Values that box when they become a Ref<System::Object>, as in managed code: numbers,
// enums and value types (C++ structs registered as value types).
template<class V>
inline constexpr bool kIsBoxable = !kIsRef<V> && !std::is_pointer_v<V> && !std::is_array_v<V> &&
                                   !std::is_same_v<V, std::nullptr_t> && !std::is_base_of_v<Interface, V> &&
                                   (std::is_arithmetic_v<V> || std::is_enum_v<V> ||
                                    (std::is_class_v<V> && std::is_trivially_copyable_v<V>));

namespace detail
{
// Whether a reference to From converts to a reference to To without a check: To is
// System.Object, or From derives from or implements To.
template<class From, class To>
inline constexpr bool kRefConverts = std::is_same_v<From, To> || std::is_same_v<To, System::Object> ||
                                     std::is_base_of_v<To, From>;
} // namespace detail

template<class T>
class Ref
{
public:
    using element_type = T;

    constexpr Ref() noexcept : m_Object(nullptr) {}
    constexpr Ref(std::nullptr_t) noexcept : m_Object(nullptr) {}
    // From an object of class T (or derived from T, or implementing the interface T).
    template<class U>
        requires std::is_base_of_v<System::Object, U> && detail::kRefConverts<U, T>
    Ref(U* object) noexcept : m_Object(object)
    {
    }
    template<class U>
        requires(!std::is_same_v<U, T> && detail::kRefConverts<U, T>)
    Ref(const Ref<U>& other) noexcept : m_Object(other.Object())
    {
    }
    // Boxing: a value becomes a new boxed object, as in managed code.
    template<class V>
        requires(std::is_same_v<T, System::Object> && kIsBoxable<V>)
    Ref(const V& value) : m_Object(BoxValue(ClassOf<V>(), &value))
    {
    }

    // An object known to be a T (the runtime's own argument passing); nothing is checked.
    static Ref FromObject(System::Object* object) noexcept
    {
        Ref r;
        r.m_Object = object;
        return r;
    }

    T* operator->() const
    {
        if (m_Object == nullptr)
            RaiseNullReferenceException();
        if constexpr (kIsInterface<T>)
            return AsInterface();
        else
            return static_cast<T*>(m_Object);
    }
    T& operator*() const { return *operator->(); }

    // The object as a T*; null for null. An interface reference has no such pointer to give
    // to code that takes objects: use Object() for the object and -> for its methods.
    T* Get() const noexcept
    {
        static_assert(!kIsInterface<T>, "Ref<I>::Get() of an interface: use Object() for the object, -> for its methods");
        return static_cast<T*>(m_Object);
    }
    // The object itself, as memory holds it.
    System::Object* Object() const noexcept { return m_Object; }

    // Null in the managed sense: classes may widen it (a destroyed engine object compares
    // equal to null) by declaring `static bool CilIsNull(const T*)`.
    bool IsNull() const
    {
        if constexpr (requires(const T* p) { T::CilIsNull(p); })
            return T::CilIsNull(static_cast<const T*>(m_Object));
        else
            return m_Object == nullptr;
    }
    explicit operator bool() const { return !IsNull(); }

    // Indexing and range-for reach the object: list[i], array[i], dict[key], for (x : list).
    template<class I>
        requires requires(T& t, I&& i) { t[std::forward<I>(i)]; }
    decltype(auto) operator[](I&& index) const
    {
        return (*operator->())[std::forward<I>(index)];
    }
    auto begin() const
        requires requires(T& t) { t.begin(); }
    {
        return operator->()->begin();
    }
    auto end() const
        requires requires(T& t) { t.end(); }
    {
        return operator->()->end();
    }

private:
    T* AsInterface() const
    {
        void* address = InterfaceAddress(m_Object, ManagedClassOf<T>());
        if (address == nullptr)
            RaiseInvalidCast(nullptr, ManagedClassOf<T>());
        return static_cast<T*>(address);
    }

    System::Object* m_Object;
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
        if constexpr (requires(const T* p) { T::CilIsNull(p); } || requires(const U* p) { U::CilIsNull(p); })
        {
            if (a.Object() == nullptr || b.Object() == nullptr)
                return a.IsNull() && b.IsNull();
        }
        return a.Object() == b.Object();
    }
}
} // namespace cilnat
