#pragma once
// Delegates as native function pointers and native function pointers as delegates, for the
// marshalling of managed types that hand callbacks to engine code and take callbacks from it.
//
//   NativeFunction<StateChanged>::Pointer fn = NativeFunction<StateChanged>::ToPointer(callback);
//   Ref<StateChanged> back = NativeFunction<StateChanged>::ToDelegate(fn);   // callback again
//
// Delegate to pointer. C++ makes no code at run time, so each delegate type gets a fixed pool
// of kNativeCallbackSlots native-callable trampolines, made at compile time; a delegate takes
// one slot, which holds a weak GC handle to it. One delegate keeps one slot: asking again gives
// the same pointer. With every slot of the type live, the request logs an error and gives null.
//
// Who keeps the delegate alive: not the pointer. Whoever hands the pointer to native code keeps
// the delegate reachable for as long as native code may call it (a culling group through its
// callback field, the sprite atlas manager through its static register callback). Once the
// delegate is collected, or Release is called, the slot is free for another delegate of the
// type; a pointer called while its slot is free logs an error and does nothing (a zero result).
// A native caller that keeps a pointer past its delegate's life may therefore reach whichever
// delegate of the same type took the slot since, as with any dangling callback.
//
// Pointer to delegate. The delegate's invoke converts its arguments, calls the function and
// gives its result. A pointer that came from a delegate of the type gives that delegate back,
// and a delegate made from a pointer gives its pointer back: round trips end where they began.
//
// Arguments cross as:
//   numbers, enumerations, pointers and value types: as they are;
//   strings: UTF-8 text (null for null), made for the call and freed after it returns;
//   delegates: native function pointers of their own type (null for null);
//   other references: the managed object itself, as engine code receives managed objects.
// Results are void or a plain value.
//
// Threads: natives may call a pointer from any thread. A thread not attached to the runtime is
// attached on its first call (the collector must scan its stack while managed code runs there)
// and stays attached until it ends. A managed exception never crosses into native code: it is logged as unhandled
// and the call gives a zero result.
#include <array>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/String.h"

namespace cilnat
{
// Trampolines per delegate type: live delegates of one type a native may hold at once.
inline constexpr int32_t kNativeCallbackSlots = 64;

// A UTF-8 copy of a string for native code, null for null; FreeNativeText releases it.
// NativeTextsOutstanding counts the copies not yet released.
char* NewNativeText(const System::String* text);
void FreeNativeText(char* text);
int64_t NativeTextsOutstanding();

namespace detail
{
// The trampoline slots of one delegate type: weak GC handles, 0 for a free slot (weak handles
// are odd). The mutex also covers a trampoline's read, so a slot released meanwhile can never
// hand it a handle already reused for another object.
struct CallbackPool
{
    std::mutex mutex;
    uint32_t handles[kNativeCallbackSlots] = {};
};
// The delegate's slot (its own if it has one, else a free one, reclaiming slots whose delegate
// was collected); -1, logged, when none is free.
int32_t AcquireCallbackSlot(CallbackPool& pool, System::Delegate* d, ClassInfo* delegateClass);
// The slot's delegate, or null (logged when logIfFree) for a free slot.
System::Delegate* CallbackSlotDelegate(CallbackPool& pool, int32_t slot, ClassInfo* delegateClass, bool logIfFree);
void ReleaseCallbackSlot(CallbackPool& pool, int32_t slot);

// Entry into managed code from a native caller: attaches the thread when it is not attached
// (it stays attached until it ends) and counts as a runtime invoke, so the outermost one on the
// main thread ends at a safe point for finalizers.
class NativeCallScope
{
public:
    NativeCallScope();
    ~NativeCallScope();
    NativeCallScope(const NativeCallScope&) = delete;
    NativeCallScope& operator=(const NativeCallScope&) = delete;

private:
    int32_t m_InvokeDepth;
};
// Logs the exception being caught as unhandled. Called inside a catch block.
void ReportNativeCallbackException();

template<class R, class... A>
struct Signature
{
};
template<class S, class R, class... A>
Signature<R, A...> SignatureOf(const TypedDelegate<S, R, A...>*);
} // namespace detail

// The conversions of delegate type D (a class derived from TypedDelegate).
template<class D, class Sig = decltype(detail::SignatureOf(static_cast<const D*>(nullptr)))>
class NativeFunction;

// How a managed argument crosses to native code and back (see the list at the top).
template<class T>
struct NativeArgument
{
    static_assert(std::is_trivially_copyable_v<T> && !kIsRef<T>, "the argument has no native form");
    using Native = T;
    struct Converted
    {
        T value;
    };
    static Converted ToNative(T value) { return Converted{value}; }
    static T FromNative(T value) { return value; }
};

template<>
struct NativeArgument<Ref<System::String>>
{
    using Native = const char*;
    // Lives until the end of the call it is made for, then frees the text.
    struct Converted
    {
        explicit Converted(char* text) : value(text) {}
        ~Converted() { FreeNativeText(value); }
        Converted(const Converted&) = delete;
        Converted& operator=(const Converted&) = delete;
        char* value;
    };
    static Converted ToNative(const Ref<System::String>& text) { return Converted(NewNativeText(text.Get())); }
    static Ref<System::String> FromNative(const char* text)
    {
        return text != nullptr ? System::String::New(text) : Ref<System::String>();
    }
};

template<class T>
    requires std::is_base_of_v<System::Delegate, T>
struct NativeArgument<Ref<T>>
{
    using Native = typename NativeFunction<T>::Pointer;
    struct Converted
    {
        Native value;
    };
    static Converted ToNative(const Ref<T>& d) { return Converted{NativeFunction<T>::ToPointer(d)}; }
    static Ref<T> FromNative(Native function) { return NativeFunction<T>::ToDelegate(function); }
};

template<class T>
    requires(!std::is_base_of_v<System::Delegate, T> && !std::is_same_v<T, System::String>)
struct NativeArgument<Ref<T>>
{
    using Native = T*;
    struct Converted
    {
        T* value;
    };
    static Converted ToNative(const Ref<T>& object) { return Converted{object.Get()}; }
    static Ref<T> FromNative(T* object) { return Ref<T>(object); }
};

template<class D, class R, class... A>
class NativeFunction<D, detail::Signature<R, A...>>
{
    static_assert(std::is_void_v<R> || (std::is_trivially_copyable_v<R> && !kIsRef<R>),
                  "a native function gives nothing or a plain value");

public:
    using Pointer = R (*)(typename NativeArgument<A>::Native...);

    // The delegate's trampoline; null for null and, logged, when the type's slots are all live.
    static Pointer ToPointer(const Ref<D>& d)
    {
        if (d.Get() == nullptr)
            return nullptr;
        if (const Forwarder* forwarder = D::template CallableOf<Forwarder>(d.Get()))
            return forwarder->function;
        const int32_t slot = detail::AcquireCallbackSlot(Pool(), d.Get(), D::ClosedClass());
        return slot < 0 ? nullptr : Trampolines()[slot];
    }

    // A delegate that calls the function; the delegate itself for one of its trampolines.
    static Ref<D> ToDelegate(Pointer function)
    {
        if (function == nullptr)
            return nullptr;
        const int32_t slot = SlotOf(function);
        if (slot >= 0)
            if (System::Delegate* d = detail::CallbackSlotDelegate(Pool(), slot, D::ClosedClass(), false))
                return Ref<D>(static_cast<D*>(d));
        return D::New(Forwarder{function});
    }

    // Frees the trampoline's slot now rather than when its delegate is collected. Pointers
    // that are not this type's trampolines are left alone.
    static void Release(Pointer function)
    {
        const int32_t slot = SlotOf(function);
        if (slot >= 0)
            detail::ReleaseCallbackSlot(Pool(), slot);
    }

private:
    // The callable of a delegate made from a native function.
    struct Forwarder
    {
        Pointer function;
        R operator()(A... args) const
        {
            // The converted arguments live until the call returns.
            return function(NativeArgument<A>::ToNative(args).value...);
        }
    };

    static detail::CallbackPool& Pool()
    {
        static detail::CallbackPool pool;
        return pool;
    }

    template<int32_t Slot>
    static R Trampoline(typename NativeArgument<A>::Native... args)
    {
        detail::NativeCallScope scope;
        try
        {
            if (System::Delegate* d = detail::CallbackSlotDelegate(Pool(), Slot, D::ClosedClass(), true))
                return static_cast<D*>(d)->Invoke(NativeArgument<A>::FromNative(args)...);
        }
        catch (...)
        {
            detail::ReportNativeCallbackException();
        }
        return R();
    }

    template<size_t... I>
    static constexpr std::array<Pointer, sizeof...(I)> MakeTrampolines(std::index_sequence<I...>)
    {
        return {&Trampoline<int32_t(I)>...};
    }
    static const Pointer* Trampolines()
    {
        static constexpr std::array<Pointer, kNativeCallbackSlots> table =
            MakeTrampolines(std::make_index_sequence<kNativeCallbackSlots>());
        return table.data();
    }
    static int32_t SlotOf(Pointer function)
    {
        const Pointer* table = Trampolines();
        for (int32_t i = 0; i < kNativeCallbackSlots; ++i)
            if (table[i] == function)
                return i;
        return -1;
    }
};
} // namespace cilnat
