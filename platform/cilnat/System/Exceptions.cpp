// The class library's exceptions: their default messages, their message and text forms,
// and their creation for raising by class.
#include <cstdio>
#include <map>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
// Looks for the class's full name, then for each parent's, so a derived class without an entry
// takes the text of its nearest listed ancestor. The walk stops before System.Exception; a class
// deriving directly from it without an entry therefore gives null, and get_Message builds a text
// from the class name instead.
const char* DefaultExceptionMessage(const ClassInfo* klass)
{
    // Built once, on the first call, and shared afterwards. The values are string literals, so the
    // returned pointers stay valid for the life of the program. Keys must equal
    // ClassInfo::fullName exactly, namespace included.
    static const std::map<std::string, const char*> kMessages = {
        {"System.SystemException", "System error."},
        {"System.ApplicationException", "Error in the application."},
        {"System.NullReferenceException", "Object reference not set to an instance of an object."},
        {"System.InvalidCastException", "Specified cast is not valid."},
        {"System.InvalidOperationException", "Operation is not valid due to the current state of the object."},
        {"System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."},
        {"System.ExecutionEngineException", "Internal error in the runtime."},
        {"System.ArithmeticException", "Overflow or underflow in the arithmetic operation."},
        {"System.DivideByZeroException", "Attempted to divide by zero."},
        {"System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {"System.MemberAccessException", "Cannot access member."},
        {"System.MissingMemberException", "Attempted to access a missing member."},
        {"System.MissingMethodException", "Attempted to access a missing method."},
        {"System.ArgumentException", "Value does not fall within the expected range."},
        {"System.ArgumentNullException", "Value cannot be null."},
        {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."},
        {"System.FormatException", "One of the identified items was in an invalid format."},
        {"System.NotSupportedException", "Specified method is not supported."},
        {"System.NotImplementedException", "The method or operation is not implemented."},
        {"System.ObjectDisposedException", "Cannot access a disposed object."},
        {"System.TimeoutException", "The operation has timed out."},
        {"System.ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array."},
        {"System.RankException", "Attempted to operate on an array with the incorrect number of dimensions."},
        {"System.InvalidProgramException", "Common Language Runtime detected an invalid program."},
        {"System.PlatformNotSupportedException", "Operation is not supported on this platform."},
        {"System.Collections.Generic.KeyNotFoundException", "The given key was not present in the dictionary."},
        {"System.Runtime.InteropServices.MarshalDirectiveException", "Marshaling directives are invalid."},
        {"System.IO.IOException", "I/O error occurred."},
        {"System.IO.EndOfStreamException", "Attempted to read past the end of the stream."},
        {"System.IO.FileNotFoundException", "Unable to find the specified file."},
        {"System.IO.DirectoryNotFoundException", "Attempted to access a path that is not on the disk."},
        {"System.UnauthorizedAccessException", "Attempted to perform an unauthorized operation."},
        {"System.Security.Cryptography.CryptographicException", "Error occurred during a cryptographic operation."},
        {"System.Reflection.TargetInvocationException", "Exception has been thrown by the target of an invocation."},
        {"System.Reflection.TargetParameterCountException", "Parameter count mismatch."},
        {"System.Reflection.TargetException", "Non-static method requires a target."},
        {"System.Reflection.AmbiguousMatchException", "Ambiguous match found."},
    };
    for (const ClassInfo* c = klass; c != nullptr && c->fullName != "System.Exception"; c = c->parent)
    {
        auto it = kMessages.find(c->fullName);
        if (it != kMessages.end())
            return it->second;
    }
    return nullptr;
}

// A null message leaves _message unset; the default text is then looked up by get_Message when
// somebody asks for it. A null class falls back to System.Exception, and the result is null only
// when that class has no slot value either, so callers must allow for null as RaiseArgument does.
System::Exception* NewException(ClassInfo* klass, const char* message)
{
    if (klass == nullptr)
        klass = ClassSlot<System::Exception>();
    if (klass == nullptr)
        return nullptr;   // before the class library registered: the wrapper carries null
    System::Exception* exception = static_cast<System::Exception*>(AllocateObject(klass));
    if (message != nullptr)
        exception->_message = System::String::New(message);
    return exception;
}

System::Exception* NewExceptionFormatV(ClassInfo* klass, const char* format, va_list args)
{
    // Messages are cut to the 5119 bytes the engine's own formatting keeps.
    char buffer[5120];
    // vsnprintf ends the text with a zero within the given size, so a 6000-byte message keeps its
    // first 5119 bytes. It also uses up args: the caller may only call va_end on them afterwards,
    // as both templates in the header do.
    vsnprintf(buffer, sizeof(buffer), format, args);
    return NewException(klass, buffer);
}

void RaiseNullReferenceException()
{
    RaiseNew<System::NullReferenceException>("Object reference not set to an instance of an object.");
}

void RaiseDivideByZeroException()
{
    RaiseNew<System::DivideByZeroException>("Attempted to divide by zero.");
}

void RaiseOverflowException()
{
    RaiseNew<System::OverflowException>("Arithmetic operation resulted in an overflow.");
}

// Needs its own text, since the default for InvalidOperationException speaks only of the object's
// state.
void RaiseCollectionModified()
{
    RaiseNew<System::InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
}

// Either class may be null and is then shown as a question mark: a null source cast to
// System.String reads "Unable to cast object of type '?' to type 'System.String'."
void RaiseInvalidCast(ClassInfo* from, ClassInfo* to)
{
    RaiseFormat<System::InvalidCastException>("Unable to cast object of type '%s' to type '%s'.",
                                              from ? from->fullName.c_str() : "?", to ? to->fullName.c_str() : "?");
}
} // namespace cilnat

namespace System
{
// Picks the first text available: the stored message, the default for the class or a listed
// ancestor, then the generic sentence with the class name. The result of the last two is not
// stored, so each call makes a new string.
cilnat::Ref<String> Exception::get_Message()
{
    if (_message.Get() != nullptr)
        return _message;
    if (const char* text = cilnat::DefaultExceptionMessage(GetClass()))
        return String::New(text);
    return String::New(std::string("Exception of type '") + GetClass()->fullName + "' was thrown.");
}

// Joins the class name, the message and the recorded stack trace, leaving out the parts that are
// absent. An empty message also drops the colon, so the text is then just the class name, plus any
// trace on the next line.
cilnat::Ref<String> Exception::ToString()
{
    std::string text = GetClass()->fullName;
    // Goes through get_Message instead of reading _message, so default texts appear here and an
    // ArgumentException shows its parameter name.
    cilnat::Ref<String> message = get_Message();
    if (message.Get() != nullptr && message->Length() > 0)
        text += ": " + message->ToUtf8();
    if (_stackTraceString.Get() != nullptr)
        text += "\n" + _stackTraceString->ToUtf8();
    return String::New(text);
}

// Adds a second line to whatever the base class chose, default text included. With _paramName
// "mode" and no message, the result is "Value does not fall within the expected range." followed
// by "Parameter name: mode".
cilnat::Ref<String> ArgumentException::get_Message()
{
    // The qualified call runs the base version; an unqualified one would call this method again
    // without end.
    cilnat::Ref<String> message = Exception::get_Message();
    if (_paramName.Get() == nullptr || _paramName->Length() == 0)
        return message;
    return String::New(message->ToUtf8() + "\nParameter name: " + _paramName->ToUtf8());
}
} // namespace System
