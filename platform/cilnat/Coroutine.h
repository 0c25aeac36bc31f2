#pragma once
// Iterator methods: a C++ function returning Ref<System::Collections::IEnumerator> that uses
// co_yield is a C++20 coroutine with these rules, as managed iterators have them:
// - the frame is allocated from the collector and scanned, so locals (managed references
//   included) stay alive while the enumerator is reachable; the enumerator's finalizer
//   destroys the frame;
// - nothing of the body runs until the first MoveNext;
// - `co_yield nullptr`, `co_yield someObject` and `co_yield value` (boxed) set Current;
// - an exception raised by the body leaves the enumerator finished and surfaces from the
//   MoveNext that ran it;
// - each step is a frame of managed stack traces named after the iterator method.
#include <coroutine>
#include <exception>
#include <source_location>
#include <type_traits>

#include "cilnat/Class.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace cilnat
{
void* AllocateCoroutineFrame(size_t size);   // collector memory, scanned; raises on failure

struct CoroutinePromise;

// The enumerator of one iterator call. Its fields carry the names compiled iterators give
// them, so the class library's list registers them by hand.
class CoroutineIterator : public System::Object, public System::Collections::IEnumerator
{
    CIL_CLASS(CoroutineIterator, System::Object, System::Collections::IEnumerator)
public:
    CoroutineIterator() {}

    CIL_OVERRIDE_METHOD(public, bool, MoveNext, ());
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, get_Current, ()) { return m_Current; }
    CIL_OVERRIDE_METHOD(public, void, Reset, ());   // NotSupportedException, as compiled iterators do
    CIL_PROPERTY(Current, get_Current, );

public:
    void Finalize() override;
    bool IsFinished() const { return m_State == kFinished; }
    // The frame's parameters and locals while the body can still run.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk);

    enum State : int32_t
    {
        kNotStarted = 0,
        kSuspended = 1,
        kRunning = 2,
        kFinished = 3,
    };

    void* m_Frame;                  // the coroutine frame (collector memory)
    Ref<System::Object> m_Current;
    int32_t m_State;
    int32_t m_Padding;
    const char* m_Function;         // the iterator method's C++ signature, for its stack-trace frame
    const MethodInfo* m_Method;     // the method that frame names, found on the first step
};

struct CoroutinePromise
{
    // The default argument is evaluated where the coroutine builds its promise: inside the
    // iterator method, whose name it records.
#if defined(__cpp_lib_source_location)
    explicit CoroutinePromise(std::source_location where = std::source_location::current()) : function(where.function_name()) {}
#else
    // Compilers whose standard library lacks source_location (clang 14 over libstdc++ 12, the
    // fuzz builds) record the bare method name, which names the frame less precisely.
    explicit CoroutinePromise(const char* where = __builtin_FUNCTION()) : function(where) {}
#endif

    System::Object* current = nullptr;
    std::exception_ptr exception;
    const char* function;

    static void* operator new(size_t size) { return AllocateCoroutineFrame(size); }
    // The collector reclaims the frame once nothing refers to it.
    static void operator delete(void*) noexcept {}

    Ref<System::Collections::IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) noexcept
    {
        current = nullptr;
        return {};
    }
    template<class V>
    std::suspend_always yield_value(V&& value)
    {
        using D = std::remove_cvref_t<V>;
        if constexpr (kIsRef<D>)
            current = value.Object();
        else
            current = Box<D>(value).Object();
        return {};
    }
};

// The method record an iterator's frames name: the registered method of that C++ name, or
// a record made once for a method the registry does not list.
const MethodInfo* IteratorMethod(const char* function);
} // namespace cilnat

template<class... Args>
struct std::coroutine_traits<cilnat::Ref<System::Collections::IEnumerator>, Args...>
{
    using promise_type = cilnat::CoroutinePromise;
};
