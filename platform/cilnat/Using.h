#pragma once
// The managed `using` statement: runs a body with a disposable object (anything with a
// Dispose method: a reader, a writer, a stream) and disposes of it however the body ends.
// What the body raises passes through once the object is disposed; the body's result is
// returned after the disposal.
//
//   Ref<SaveKitReader> reader = SaveKitReader::Create(settings);
//   return cilnat::Using(reader, [&] { return reader->Read<int32_t>(tag); });
//
// A function rather than a destructor: a Dispose that raises while the body's exception
// unwinds replaces it (as a managed finally block does) instead of ending the process.
#include <type_traits>
#include <utility>

#include "cilnat/Ref.h"

namespace cilnat
{
template<class D, class F>
std::invoke_result_t<F&> Using(const Ref<D>& disposable, F&& body)
{
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>)
    {
        try
        {
            body();
        }
        catch (...)
        {
            disposable->Dispose();
            throw;
        }
        disposable->Dispose();
    }
    else
    {
        Result result = [&]() -> Result {
            try
            {
                return body();
            }
            catch (...)
            {
                disposable->Dispose();
                throw;
            }
        }();
        disposable->Dispose();
        return result;
    }
}
} // namespace cilnat
