#pragma once
// System.Exception and the class-library exceptions the runtime raises itself.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace System
{
class Exception;
}
namespace cilnat
{
[[noreturn]] void Raise(System::Exception* exception);
System::Exception* CreateException(ClassInfo* klass, const char* message);
}

namespace System
{
class Exception : public Object
{
    CIL_CLASS(Exception, Object)
public:
    Exception() {}
    explicit Exception(cilnat::Ref<String> message) : _message(message) {}

    // The text the log shows; ArgumentException adds the parameter name.
    virtual cilnat::Ref<String> GetMessage();
    cilnat::Ref<String> GetStackTrace() { return _stackTraceString; }
    cilnat::Ref<String> ToString() override;

    cilnat::Ref<String> _message;
    cilnat::Ref<Exception> _innerException;
    cilnat::Ref<String> _stackTraceString;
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
    cilnat::Ref<String> GetMessage() override;
    cilnat::Ref<String> _paramName;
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

namespace Collections::Generic
{
CIL_DECLARE_EXCEPTION(KeyNotFoundException, SystemException)
}
namespace IO
{
CIL_DECLARE_EXCEPTION(IOException, SystemException)
CIL_DECLARE_EXCEPTION(EndOfStreamException, IOException)
CIL_DECLARE_EXCEPTION(FileNotFoundException, IOException)
}
} // namespace System

namespace cilnat
{
// The message an exception of the class gets from its parameterless constructor in the
// class library (inherited from the nearest class that has one); null for classes that
// only say "Exception of type '...' was thrown.".
const char* DefaultExceptionMessage(const ClassInfo* klass);

// Creates and raises an exception of the C++ class E with the given message (the class
// default when null).
template<class E>
[[noreturn]] void RaiseNew(const char* message = nullptr)
{
    Raise(CreateException(ClassSlot<E>(), message));
}
template<class E>
[[noreturn]] void RaiseArgument(const char* message, const char* paramName)
{
    System::Exception* e = CreateException(ClassSlot<E>(), message);
    static_cast<System::ArgumentException*>(e)->_paramName = paramName ? System::String::New(paramName) : nullptr;
    Raise(e);
}

// Integer division as managed code does it: DivideByZeroException for a zero divisor.
[[noreturn]] void RaiseDivideByZeroException();
template<class I>
I Divide(I a, I b)
{
    if (b == 0)
        RaiseDivideByZeroException();
    return a / b;
}
template<class I>
I Remainder(I a, I b)
{
    if (b == 0)
        RaiseDivideByZeroException();
    return a % b;
}
} // namespace cilnat
