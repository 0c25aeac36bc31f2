#pragma once
// System.Exception, the class-library exceptions, and how managed code raises them: always
// by the C++ class of the exception (RaiseNew<E>, RaiseFormat<E>, RaiseArgument<E>).
#include <cstdarg>
#include <limits>
#include <type_traits>

#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace System
{
class Exception : public Object
{
    CIL_CLASS(Exception, Object)
public:
    Exception() {}
    explicit Exception(cilnat::Ref<String> message) : _message(message) {}

    // The text the log shows; ArgumentException adds the parameter name.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<String>, get_Message, ());
    CIL_METHOD(public, cilnat::Ref<String>, get_StackTrace, ()) { return _stackTraceString; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<String>, ToString, ());
    CIL_PROPERTY(Message, get_Message, );
    CIL_PROPERTY(StackTrace, get_StackTrace, );

    // The runtime reads and writes these directly.
    CIL_FIELD(internal, cilnat::Ref<String>, _message);
    CIL_FIELD(internal, cilnat::Ref<Exception>, _innerException);
    CIL_FIELD(internal, cilnat::Ref<String>, _stackTraceString);
    // The error code of the exception's kind (COR_E_EXCEPTION unless a class sets its own).
    CIL_FIELD(internal, int32_t, _HResult) = -2146233088;

public:
    CIL_METHOD(public, int32_t, get_HResult, ()) { return _HResult; }
    CIL_PROPERTY(HResult, get_HResult, );
};

#define CIL_DECLARE_EXCEPTION(Name, Base)                                       \
    class Name : public Base                                                    \
    {                                                                           \
        CIL_CLASS(Name, Base)                                                   \
    public:                                                                     \
        Name() {}                                                               \
        explicit Name(cilnat::Ref<String> message) : Base(message) {}           \
    };

CIL_DECLARE_EXCEPTION(SystemException, Exception)
CIL_DECLARE_EXCEPTION(ApplicationException, Exception)
CIL_DECLARE_EXCEPTION(NullReferenceException, SystemException)
CIL_DECLARE_EXCEPTION(InvalidCastException, SystemException)
CIL_DECLARE_EXCEPTION(InvalidOperationException, SystemException)
CIL_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException)
CIL_DECLARE_EXCEPTION(OutOfMemoryException, SystemException)
CIL_DECLARE_EXCEPTION(ExecutionEngineException, SystemException)
CIL_DECLARE_EXCEPTION(ArithmeticException, SystemException)
CIL_DECLARE_EXCEPTION(DivideByZeroException, ArithmeticException)
CIL_DECLARE_EXCEPTION(OverflowException, ArithmeticException)
CIL_DECLARE_EXCEPTION(MemberAccessException, SystemException)
CIL_DECLARE_EXCEPTION(MissingMemberException, MemberAccessException)
CIL_DECLARE_EXCEPTION(MissingMethodException, MissingMemberException)
CIL_DECLARE_EXCEPTION(TypeInitializationException, SystemException)

class ArgumentException : public SystemException
{
    CIL_CLASS(ArgumentException, SystemException)
public:
    ArgumentException() {}
    explicit ArgumentException(cilnat::Ref<String> message) : SystemException(message) {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<String>, get_Message, ());
    CIL_FIELD(internal, cilnat::Ref<String>, _paramName);
};
CIL_DECLARE_EXCEPTION(ArgumentNullException, ArgumentException)
CIL_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
CIL_DECLARE_EXCEPTION(FormatException, SystemException)
CIL_DECLARE_EXCEPTION(NotSupportedException, SystemException)
CIL_DECLARE_EXCEPTION(NotImplementedException, SystemException)
CIL_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException)
CIL_DECLARE_EXCEPTION(TimeoutException, SystemException)
CIL_DECLARE_EXCEPTION(ArrayTypeMismatchException, SystemException)
CIL_DECLARE_EXCEPTION(RankException, SystemException)
CIL_DECLARE_EXCEPTION(InvalidProgramException, SystemException)
CIL_DECLARE_EXCEPTION(PlatformNotSupportedException, NotSupportedException)
CIL_DECLARE_EXCEPTION(UnauthorizedAccessException, SystemException)

namespace Collections::Generic
{
CIL_DECLARE_EXCEPTION(KeyNotFoundException, SystemException)
}
namespace Runtime::InteropServices
{
CIL_DECLARE_EXCEPTION(MarshalDirectiveException, SystemException)
}
namespace IO
{
CIL_DECLARE_EXCEPTION(IOException, SystemException)
CIL_DECLARE_EXCEPTION(EndOfStreamException, IOException)
CIL_DECLARE_EXCEPTION(FileNotFoundException, IOException)
CIL_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException)
}
namespace Security::Cryptography
{
CIL_DECLARE_EXCEPTION(CryptographicException, SystemException)
}
} // namespace System

namespace cilnat
{
// The message an exception of the class gets from its parameterless constructor in the
// class library (inherited from the nearest class that has one); null for classes that
// only say "Exception of type '...' was thrown.".
const char* DefaultExceptionMessage(const ClassInfo* klass);

// Raises the exception into the nearest managed handler (a runtime invoke). Records the
// current managed stack trace in the exception when it has none yet; null raises
// NullReferenceException.
[[noreturn]] void Raise(System::Exception* exception);
// A new exception of the class with the message (the class's default when null), or with
// a printf-formatted message cut to 5119 bytes. Raise on allocation failure.
System::Exception* NewException(ClassInfo* klass, const char* message);
System::Exception* NewExceptionFormatV(ClassInfo* klass, const char* format, va_list args);

template<class E>
__attribute__((format(printf, 1, 2))) System::Exception* NewExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    System::Exception* exception = NewExceptionFormatV(ClassSlot<E>(), format, args);
    va_end(args);
    return exception;
}
template<class E>
[[noreturn]] void RaiseNew(const char* message = nullptr)
{
    Raise(NewException(ClassSlot<E>(), message));
}
template<class E>
[[noreturn]] __attribute__((format(printf, 1, 2))) void RaiseFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    System::Exception* exception = NewExceptionFormatV(ClassSlot<E>(), format, args);
    va_end(args);
    Raise(exception);
}
// An ArgumentException (or derived class) naming its parameter.
template<class E>
[[noreturn]] void RaiseArgument(const char* message, const char* paramName)
{
    static_assert(std::is_base_of_v<System::ArgumentException, E>, "only argument exceptions name a parameter");
    System::Exception* e = NewException(ClassSlot<E>(), message);
    if (e != nullptr && paramName != nullptr)
        static_cast<System::ArgumentException*>(e)->_paramName = System::String::New(paramName);
    Raise(e);
}

[[noreturn]] void RaiseDivideByZeroException();
[[noreturn]] void RaiseOverflowException();
// A collection changed while it was being enumerated.
[[noreturn]] void RaiseCollectionModified();

// Integer division and remainder as managed code does them: DivideByZeroException for a
// zero divisor, OverflowException for the smallest value divided by -1 (the processor
// would stop the program on both). A helper rather than a signal handler: it works the same
// on every thread and under the sanitizers, costs one compare, and a fault in engine code
// still stops the program instead of surfacing as a managed exception.
template<class A, class B>
auto Divide(A a, B b) -> decltype(a / b)
{
    using R = decltype(a / b);
    static_assert(std::is_integral_v<R>, "floating division never raises; divide directly");
    if (b == 0)
        RaiseDivideByZeroException();
    if constexpr (std::is_signed_v<R>)
        if (R(b) == R(-1) && R(a) == std::numeric_limits<R>::min())
            RaiseOverflowException();
    return R(a) / R(b);
}
template<class A, class B>
auto Remainder(A a, B b) -> decltype(a % b)
{
    using R = decltype(a % b);
    if (b == 0)
        RaiseDivideByZeroException();
    if constexpr (std::is_signed_v<R>)
        if (R(b) == R(-1) && R(a) == std::numeric_limits<R>::min())
            RaiseOverflowException();
    return R(a) % R(b);
}
} // namespace cilnat
