#pragma once
// The uniform invoker of a C++ method and the argument convention it shares with the
// engine's invoke and with delegates: reference arguments arrive as the object, value
// arguments through their address, results come back boxed (null for void).
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cilnat/Class.h"

namespace cilnat
{
// The interface inside the object; InvalidCastException when its class does not implement it.
void* InterfaceAddressOrRaise(System::Object* object, const ClassInfo* interfaceClass);

namespace detail
{
template<class F>
struct FnTraits;
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...)>
{
    using Class = C;
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = false;
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)>
{
};
template<class R, class... A>
struct FnTraits<R (*)(A...)>
{
    using Class = void;
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = true;
};
template<class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)>
{
};
template<class R, class... A>
struct FnTraits<R(A...)> : FnTraits<R (*)(A...)>
{
};

// Reference arguments arrive as the object, value arguments through their address.
template<class P>
decltype(auto) ArgAt(void* arg)
{
    using D = std::remove_cvref_t<P>;
    // A reference passed by reference (an out string) comes as the caller's variable.
    if constexpr (kIsRef<D> && !(std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>))
        return D::FromObject(static_cast<System::Object*>(arg));
    else
        return *static_cast<D*>(arg);
}

template<class P>
void* ArgAddress(P& value)
{
    using D = std::remove_cvref_t<P>;
    if constexpr (kIsRef<D>)
        return value.Object();
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}

// The target of an instance method: the object, the interface inside it, or the address of
// a value type's value.
template<class C>
C* TargetAs(void* target)
{
    if constexpr (std::is_base_of_v<System::Object, C>)
        return static_cast<C*>(static_cast<System::Object*>(target));
    else if constexpr (kIsInterface<C>)
        return static_cast<C*>(InterfaceAddressOrRaise(static_cast<System::Object*>(target), ManagedClassOf<C>()));
    else
        return static_cast<C*>(target);
}

template<class R>
System::Object* BoxResult(R&& result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsRef<D>)
        return result.Object();
    else
        return BoxValue(ClassOf<D>(), &result);
}

template<class R>
R ResultFrom(System::Object* result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>)
        (void)result;
    else if constexpr (kIsRef<D>)
        return Cast<typename D::element_type>(Ref<System::Object>::FromObject(result));
    else
        return Unbox<D>(Ref<System::Object>::FromObject(result));
}

template<auto F, size_t... I>
System::Object* CallWith(void* target, void** args, std::index_sequence<I...>)
{
    using T = FnTraits<decltype(F)>;
    using Args = typename T::Args;
    (void)args;
    (void)target;
    if constexpr (T::kStatic)
    {
        if constexpr (std::is_void_v<typename T::Ret>)
        {
            F(ArgAt<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult(F(ArgAt<std::tuple_element_t<I, Args>>(args[I])...));
    }
    else
    {
        auto* self = TargetAs<typename T::Class>(target);
        if constexpr (std::is_void_v<typename T::Ret>)
        {
            (self->*F)(ArgAt<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult((self->*F)(ArgAt<std::tuple_element_t<I, Args>>(args[I])...));
    }
}

template<auto F>
System::Object* InvokeFn(const MethodInfo*, void* target, void** args)
{
    using T = FnTraits<decltype(F)>;
    return CallWith<F>(target, args, std::make_index_sequence<std::tuple_size_v<typename T::Args>>());
}

template<class C, class... A, size_t... I>
void ConstructWith(void* target, void** args, std::index_sequence<I...>)
{
    (void)args;
    if constexpr (std::is_base_of_v<System::Object, C>)
    {
        System::Object* object = static_cast<System::Object*>(target);
        ClassInfo* klass = object->GetClass();
        C* typed = ::new (static_cast<void*>(object)) C(ArgAt<A>(args[I])...);
        SetObjectClass(typed, klass);
    }
    else
        ::new (target) C(ArgAt<A>(args[I])...);
}

template<class C, class... A>
System::Object* InvokeCtor(const MethodInfo*, void* target, void** args)
{
    ConstructWith<C, A...>(target, args, std::index_sequence_for<A...>());
    return nullptr;
}
} // namespace detail
} // namespace cilnat
