#pragma once
// How a member of the script API reaches the engine: its wrapper names the native binding by
// the member's full managed signature and resolves it once, on first call, through the
// runtime's internal-call table (which falls back to the name before "(" - the form the
// scripting bridge registers). An unregistered binding raises System.MissingMethodException
// with the signature on every call and calls nothing.
//
// Each wrapper keeps its own slot in a function-local static, constant-initialised, so a
// resolved call costs one load, one test and one indirect call:
//
//   Quaternion Quaternion::Inverse(Quaternion rotation)
//   {
//       static constinit api::InternalCall<void(Quaternion*, Quaternion*)> inverse(
//           "TolvaEngine.Quaternion::INTERNAL_CALL_Inverse(TolvaEngine.Quaternion&,TolvaEngine.Quaternion&)");
//       return api::ResultThroughLocal<Quaternion>(inverse, &rotation);
//   }
//
// How values cross: references as the object (System::Object*, or the typed pointer), numbers,
// booleans and enumerations by value, value types of several fields always by address. An
// instance member passes the object first. The wrapper checks nothing: null or destroyed
// objects and bad arguments are the binding's to diagnose.
#include <utility>

#include "cilnat/Runtime.h"

namespace api
{
template<class Fn>
class InternalCall;

template<class R, class... A>
class InternalCall<R(A...)>
{
public:
    using Function = R (*)(A...);

    explicit constexpr InternalCall(const char* signature) : m_Slot(nullptr), m_Signature(signature) {}
    InternalCall(const InternalCall&) = delete;
    InternalCall& operator=(const InternalCall&) = delete;

    R operator()(A... args) { return Resolve()(args...); }

    // The native function; raises System.MissingMethodException while it is not registered.
    Function Resolve()
    {
        // The slot goes from null to the function once and never changes again, so a plain
        // acquire load (an ordinary load on the target machines) is all a resolved call pays.
        void* function = __atomic_load_n(&m_Slot, __ATOMIC_ACQUIRE);
        if (__builtin_expect(function == nullptr, 0))
            function = cilnat::ResolveInternalCallOrRaise(&m_Slot, m_Signature);
        return reinterpret_cast<Function>(function);
    }

    const char* Signature() const { return m_Signature; }

private:
    void* m_Slot;
    const char* m_Signature;
};

// The struct-result forms (old-style getters, old-style static calls, new-style members):
// the wrapper clears a local, passes its address last, and returns the local, so a binding
// that writes nothing gives a zeroed value.
template<class V, class Fn, class... P>
V ResultThroughLocal(InternalCall<Fn>& call, P&&... args)
{
    V result{};
    call(std::forward<P>(args)..., &result);
    return result;
}
} // namespace api
