#pragma once
// System.Delegate and System.MulticastDelegate, with typed facades for the delegate types
// of the class library (Action, Func, Predicate, Comparison). A delegate calls one of:
// a C++ callable kept in collector memory, a member function of a managed target, or a
// registered method record through its uniform invoker. Combined delegates keep their
// invocation list in combine order; Invoke runs it front to back and gives the last result.
#include <cstring>
#include <type_traits>
#include <utility>

#include "cilnat/Class.h"
#include "cilnat/Invoker.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"

namespace System
{
class Delegate : public Object
{
    CIL_CLASS(Delegate, Object)
public:
    typedef Object* (*DynamicThunk)(Delegate* self, void** args);

    Delegate() {}

    CIL_FIELD(internal, cilnat::Ref<Object>, m_target);           // the object the method runs on; null for static
    CIL_FIELD(internal, const cilnat::MethodInfo*, method_ptr);   // the method record, when made from one
    CIL_FIELD(internal, void*, m_Thunk);                          // typed entry of this delegate's own call
    CIL_FIELD(internal, DynamicThunk, m_Dynamic);                 // untyped entry (arguments as in the uniform invoker)
    CIL_FIELD(internal, void*, m_Closure);                        // collector memory holding the callable, or null
    CIL_FIELD(internal, int32_t, m_ClosureSize);
    CIL_FIELD(internal, int32_t, m_Padding);
    CIL_FIELD(internal, cilnat::Ref<Array>, delegates);           // Delegate[] of a combined delegate, else null

public:
    cilnat::Ref<Object> Target() const { return m_target; }
    const cilnat::MethodInfo* Method() const { return method_ptr; }

    // Number of single delegates this one calls, and the i-th of them.
    int32_t InvocationCount() const { return delegates.Get() ? delegates.Get()->Length() : 1; }
    Delegate* InvocationAt(int32_t index);
    cilnat::Ref<Array> GetInvocationList();

    // Calls every delegate of the list with arguments given as the uniform invoker takes
    // them (value arguments by address, references as the object); the last result, boxed.
    cilnat::Ref<Object> DynamicInvoke(void** args);

    // a + b: a's list followed by b's. Null when both are null. Raises ArgumentException
    // when the two are of different delegate classes.
    static cilnat::Ref<Delegate> Combine(cilnat::Ref<Delegate> a, cilnat::Ref<Delegate> b);
    // source - value: removes the last occurrence of value's whole list from source's list.
    static cilnat::Ref<Delegate> Remove(cilnat::Ref<Delegate> source, cilnat::Ref<Delegate> value);

    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<Object> other));
    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ());

    // Equality of two single delegates: same entry, same target, same method and callable.
    static bool SameSingle(const Delegate* a, const Delegate* b);

    // The captures of the callable (target and invocation list are registered fields).
    static void CilWalkStorage(const Object* self, RuntimeLivenessState* walk);
};

class MulticastDelegate : public Delegate
{
    CIL_CLASS(MulticastDelegate, Delegate)
public:
    MulticastDelegate() {}
};

// The registered generic definitions of the delegate types, by kind and arity.
enum DelegateKind
{
    kDelegateAction = 0,
    kDelegateFunc = 1,
    kDelegatePredicate = 2,
    kDelegateComparison = 3,
};
template<int Kind, int Arity>
class DelegateDefinition : public MulticastDelegate
{
    CIL_CLASS(DelegateDefinition, MulticastDelegate)
public:
    DelegateDefinition() {}
};
} // namespace System

namespace System
{
class IAsyncResult;
class AsyncCallback;
} // namespace System

namespace cilnat
{
namespace detail
{
// A delegate's call over its arguments packed as objects; the result boxed (null for void).
typedef System::Object* (*PackedCall)(System::Delegate* d, Array<Ref<System::Object>>* arguments);
// The thread-pool road of BeginInvoke and EndInvoke (cilnat/System/AsyncResult.h).
Ref<System::IAsyncResult> BeginPackedInvoke(System::Delegate* d, PackedCall run, Ref<Array<Ref<System::Object>>> arguments,
                                            Ref<System::AsyncCallback> callback, Ref<System::Object> state);
System::Object* EndPackedInvoke(System::Delegate* d, Ref<System::IAsyncResult> result);

template<int Kind, class... A>
ClassInfo* DelegateClass()
{
    ClassInfo* definition = ClassSlot<System::DelegateDefinition<Kind, int(sizeof...(A))>>();
    if constexpr (sizeof...(A) == 0)
        return definition;
    else
        return GenericInstance(definition, {ClassOf<A>()...});
}
} // namespace detail

// The typed part shared by every delegate facade returning R from arguments A...
template<class Self, class R, class... A>
class TypedDelegate : public System::MulticastDelegate
{
public:
    typedef R (*Thunk)(System::Delegate* self, A... args);

    TypedDelegate() {}
    explicit TypedDelegate(PrototypeTag t) : System::MulticastDelegate(t) {}

    // Runs the invocation list in order; a Func gives the last delegate's result.
    R Invoke(A... args)
    {
        if (delegates.Get() == nullptr)
            return CallSingle(this, args...);
        int32_t count = delegates->Length();
        for (int32_t i = 0; i + 1 < count; ++i)
            CallSingle(InvocationAt(i), args...);
        return CallSingle(InvocationAt(count - 1), args...);
    }
    R operator()(A... args) { return Invoke(args...); }

    // Invoke on a thread of the runtime's pool, the arguments packed as objects (values
    // boxed); the callback, when given, gets the result object once the call is done.
    Ref<System::IAsyncResult> BeginInvoke(A... args, Ref<System::AsyncCallback> callback, Ref<System::Object> state)
    {
        Ref<Array<Ref<System::Object>>> packed = Array<Ref<System::Object>>::New(int32_t(sizeof...(A)));
        [[maybe_unused]] int32_t i = 0;
        (((*packed.Get())[i++] = Ref<System::Object>::FromObject(detail::BoxResult(args))), ...);
        return detail::BeginPackedInvoke(this, &RunPacked, packed, callback, state);
    }
    // Waits for the call BeginInvoke began and gives its result, or raises what it raised.
    R EndInvoke(Ref<System::IAsyncResult> result) { return detail::ResultFrom<R>(detail::EndPackedInvoke(this, result)); }

    // From any C++ callable. Its captures live in collector memory, so they must be
    // trivially destructible (managed references, numbers, pointers).
    template<class F>
    static Ref<Self> New(F callable)
    {
        static_assert(std::is_trivially_destructible_v<F>, "delegate captures must be trivially destructible");
        static_assert(std::is_invocable_v<F&, A...>, "the callable does not take the delegate's arguments");
        Ref<Self> d = Make();
        void* memory = AllocateScanned(sizeof(F));
        ::new (memory) F(std::move(callable));
        d->m_Closure = memory;
        d->m_ClosureSize = int32_t(sizeof(F));
        d->m_Thunk = reinterpret_cast<void*>(static_cast<Thunk>(&CallCallable<F>));
        return d;
    }

    // From a member function and the object it runs on, which may be given as `this`:
    // Action<int32_t>::New(this, &Scoreboard::OnFragment). The member may be a base class's.
    template<class C, class M>
        requires std::is_member_function_pointer_v<M>
    static Ref<Self> New(C* target, M member)
    {
        static_assert(std::is_base_of_v<System::Object, C>, "the target is a managed object");
        static_assert(std::is_invocable_v<M, C*, A...>, "the member function does not take the delegate's arguments");
        Ref<Self> d = Make();
        void* memory = AllocateScanned(sizeof(M));
        std::memcpy(memory, &member, sizeof(M));
        d->m_Closure = memory;
        d->m_ClosureSize = int32_t(sizeof(M));
        d->m_target = Ref<System::Object>(target);
        d->m_Thunk = reinterpret_cast<void*>(static_cast<Thunk>(&CallMember<C, M>));
        return d;
    }
    template<class C, class M>
        requires std::is_member_function_pointer_v<M>
    static Ref<Self> New(const Ref<C>& target, M member)
    {
        return New(target.operator->(), member);
    }

    // From a registered method record: calls its uniform invoker with the arguments. A shared
    // body over reference arguments names the closed delegate class it makes (known only at
    // run time); by default it is Self's.
    static Ref<Self> FromMethod(Ref<System::Object> target, const MethodInfo* method, ClassInfo* delegateClass = nullptr)
    {
        if (method == nullptr)
            RaiseArgument<System::ArgumentNullException>(nullptr, "method");
        if (method->parameters.size() != sizeof...(A) && !method->parameterResolvers.empty() &&
            method->parameterResolvers.size() != sizeof...(A))
            RaiseNew<System::ArgumentException>("Method arguments are incompatible.");
        Ref<Self> d = Make(delegateClass);
        d->m_target = target;
        d->method_ptr = method;
        d->m_Thunk = reinterpret_cast<void*>(static_cast<Thunk>(&CallMethod));
        return d;
    }

    static ClassInfo* CilClosedClass() { return Self::ClosedClass(); }

    // The callable of a single delegate made by New(F), or null for any other delegate (a
    // combined one copies its last member's entry, so it is told apart by its list).
    template<class F>
    static const F* CallableOf(const System::Delegate* d)
    {
        if (d == nullptr || d->delegates.Get() != nullptr ||
            d->m_Thunk != reinterpret_cast<void*>(static_cast<Thunk>(&CallCallable<F>)))
            return nullptr;
        return static_cast<const F*>(d->m_Closure);
    }

private:
    static Ref<Self> Make(ClassInfo* klass = nullptr)
    {
        if (klass == nullptr)
            klass = Self::ClosedClass();
        if (klass == nullptr)
            RaiseNew<System::InvalidOperationException>("The delegate type is not registered.");
        Ref<Self> d = NewObjectOfClass<Self>(klass);
        d->m_Dynamic = &Dynamic;
        return d;
    }

    static R CallSingle(System::Delegate* d, A... args)
    {
        return reinterpret_cast<Thunk>(d->m_Thunk)(d, args...);
    }

    template<class F>
    static R CallCallable(System::Delegate* d, A... args)
    {
        return (*static_cast<F*>(d->m_Closure))(args...);
    }

    template<class C, class M>
    static R CallMember(System::Delegate* d, A... args)
    {
        M member;
        std::memcpy(&member, d->m_Closure, sizeof(M));
        C* target = static_cast<C*>(d->m_target.operator->());
        return (target->*member)(args...);
    }

    static R CallMethod(System::Delegate* d, A... args)
    {
        const MethodInfo* method = d->method_ptr;
        void* target = nullptr;
        if ((method->flags & kMethodAttrStatic) == 0)
        {
            System::Object* object = d->m_target.operator->();
            // Methods of value types take the address of the boxed value.
            target = object->GetClass() && object->GetClass()->isValueType ? reinterpret_cast<char*>(object) + 16
                                                                            : static_cast<void*>(object);
        }
        void* list[sizeof...(A) + 1] = {detail::ArgAddress(args)..., nullptr};
        ShadowFrame frame(method);
        return detail::ResultFrom<R>(method->invoker(method, target, list));
    }

    template<size_t... I>
    static System::Object* DynamicWith(System::Delegate* d, void** args, std::index_sequence<I...>)
    {
        (void)args;
        Self* self = static_cast<Self*>(d);
        if constexpr (std::is_void_v<R>)
        {
            self->Invoke(detail::ArgAt<A>(args[I])...);
            return nullptr;
        }
        else
            return detail::BoxResult(self->Invoke(detail::ArgAt<A>(args[I])...));
    }
    static System::Object* Dynamic(System::Delegate* d, void** args)
    {
        return DynamicWith(d, args, std::index_sequence_for<A...>());
    }

    template<size_t... I>
    static System::Object* RunPackedWith(System::Delegate* d, Array<Ref<System::Object>>* arguments, std::index_sequence<I...>)
    {
        (void)arguments;
        Self* self = static_cast<Self*>(d);
        if constexpr (std::is_void_v<R>)
        {
            self->Invoke(detail::ResultFrom<A>((*arguments)[I].Object())...);
            return nullptr;
        }
        else
            return detail::BoxResult(self->Invoke(detail::ResultFrom<A>((*arguments)[I].Object())...));
    }
    static System::Object* RunPacked(System::Delegate* d, Array<Ref<System::Object>>* arguments)
    {
        return RunPackedWith(d, arguments, std::index_sequence_for<A...>());
    }
};
} // namespace cilnat

// The top of a delegate type declared with its own name (not a generic of the class
// library): its class record is its own, its managed base is System.MulticastDelegate.
//
//   class SendOrPostCallback : public cilnat::TypedDelegate<SendOrPostCallback, void, cilnat::Ref<Object>>
//   {
//       CIL_NAMED_DELEGATE(SendOrPostCallback, void, cilnat::Ref<Object>)
//   };
#define CIL_NAMED_DELEGATE(Type, ...)                                                         \
public:                                                                                       \
    using CilSelf = Type;                                                                     \
    static constexpr ::cilnat::DeclaredName<Type> CilName{#Type};                             \
    using CilBase = System::MulticastDelegate;                                                \
    using CilInterfaces = ::cilnat::TypeList<>;                                               \
    Type() {}                                                                                 \
    explicit Type(::cilnat::PrototypeTag cilTag) : ::cilnat::TypedDelegate<Type, __VA_ARGS__>(cilTag) {} \
    static ::cilnat::ClassInfo* StaticClass() { return ::cilnat::ClassSlot<Type>(); }         \
    static ::cilnat::ClassInfo* ClosedClass() { return ::cilnat::ClassSlot<Type>(); }         \
    CIL_MEMBER_NUMBERING();                                                                   \
    friend struct ::cilnat::Registrar;

namespace System
{
// System.Action / System.Action`N.
template<class... A>
class Action : public cilnat::TypedDelegate<Action<A...>, void, A...>
{
public:
    Action() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateAction, A...>(); }
};


// System.Func`N: the last type argument is the result, as in the class library.
template<class... T>
class Func;

template<class R>
class Func<R> : public cilnat::TypedDelegate<Func<R>, R>
{
public:
    Func() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateFunc, R>(); }
};
template<class A1, class R>
class Func<A1, R> : public cilnat::TypedDelegate<Func<A1, R>, R, A1>
{
public:
    Func() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateFunc, A1, R>(); }
};
template<class A1, class A2, class R>
class Func<A1, A2, R> : public cilnat::TypedDelegate<Func<A1, A2, R>, R, A1, A2>
{
public:
    Func() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateFunc, A1, A2, R>(); }
};
template<class A1, class A2, class A3, class R>
class Func<A1, A2, A3, R> : public cilnat::TypedDelegate<Func<A1, A2, A3, R>, R, A1, A2, A3>
{
public:
    Func() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateFunc, A1, A2, A3, R>(); }
};

// System.Predicate`1.
template<class T>
class Predicate : public cilnat::TypedDelegate<Predicate<T>, bool, T>
{
public:
    Predicate() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegatePredicate, T>(); }
};

// System.Comparison`1.
template<class T>
class Comparison : public cilnat::TypedDelegate<Comparison<T>, int32_t, T, T>
{
public:
    Comparison() {}
    static cilnat::ClassInfo* ClosedClass() { return cilnat::detail::DelegateClass<kDelegateComparison, T>(); }
};
} // namespace System
