// Registration of the class library's classes into the corlib image "mscorlib.dll".
#include "cilnat/Coroutine.h"
#include "cilnat/System/AppDomain.h"
#include "cilnat/System/AsyncResult.h"
#include "cilnat/System/Decimal.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/IO/File.h"
#include "cilnat/System/IO/FileStream.h"
#include "cilnat/System/IO/Path.h"
#include "cilnat/System/Security/Cryptography.h"
#include "cilnat/System/Threading.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/DefaultMemberAttribute.h"
#include "cilnat/System/Diagnostics.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Guid.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "cilnat/System/Random.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/Text/Encoding.h"
#include "cilnat/System/Text/StringBuilder.h"
#include "cilnat/System/WeakReference.h"
#include "cilnat/System/GC.h"
#include "cilnat/System/Text/Regex.h"
#include "cilnat/System/Uri.h"

namespace cilnat
{
namespace
{
// The common case: a public class marked serializable. Sealed or abstract is added to it with |
// where needed; classes that are not serializable spell out their flags from kTypeAttrPublic
// instead.
const uint32_t kSerializable = kTypeAttrPublic | kTypeAttrSerializable;

// Registers one generic delegate definition. Kind and Arity select the C++ type, while the name
// and the parameter names go into the metadata as text, so the caller keeps all three in
// agreement: arity 2 goes with "Action`2" and two names.
template<int Kind, int Arity>
void DelegateType(ImageBuilder& image, const char* name, std::initializer_list<const char*> parameters)
{
    image.Class<System::DelegateDefinition<Kind, Arity>>("System", name,
                                                         kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable, parameters);
}

// Registers an exception class with the common flags. The managed namespace and name are passed as
// text and are not derived from E, so renaming the C++ class leaves the managed name as it was.
template<class E>
void Exception(ImageBuilder& image, const char* namespaze, const char* name)
{
    image.Class<E>(namespaze, name, kSerializable);
}
} // namespace

// Adds the library's types to the image group by group. Class, Interface and ValueType calls stand
// alone, while Enum calls return the ClassInfo to which the value names, and for bit sets the
// Flags attribute, are then added. A new class library type needs its entry here, with its managed
// name written out.
void RegisterClassLibrary(ImageBuilder& image)
{
    using namespace System;
    using namespace System::Collections;
    using namespace System::Collections::Generic;

    // Exceptions beyond the runtime's own.
    Exception<ApplicationException>(image, "System", "ApplicationException");
    Exception<FormatException>(image, "System", "FormatException");
    Exception<NotSupportedException>(image, "System", "NotSupportedException");
    Exception<NotImplementedException>(image, "System", "NotImplementedException");
    Exception<ObjectDisposedException>(image, "System", "ObjectDisposedException");
    Exception<TimeoutException>(image, "System", "TimeoutException");
    Exception<ArrayTypeMismatchException>(image, "System", "ArrayTypeMismatchException");
    Exception<RankException>(image, "System", "RankException");
    Exception<InvalidProgramException>(image, "System", "InvalidProgramException");
    Exception<PlatformNotSupportedException>(image, "System", "PlatformNotSupportedException");
    // Exceptions are registered under their own managed namespace, not all under System; this one
    // belongs with the generic collections.
    Exception<KeyNotFoundException>(image, "System.Collections.Generic", "KeyNotFoundException");
    Exception<Runtime::InteropServices::MarshalDirectiveException>(image, "System.Runtime.InteropServices",
                                                                  "MarshalDirectiveException");
    Exception<IO::IOException>(image, "System.IO", "IOException");
    Exception<IO::EndOfStreamException>(image, "System.IO", "EndOfStreamException");
    Exception<IO::FileNotFoundException>(image, "System.IO", "FileNotFoundException");
    // In .NET, reflection wraps an exception raised by the invoked method in this one, with the
    // original as its inner exception. The three after it report a bad call or lookup instead.
    Exception<Reflection::TargetInvocationException>(image, "System.Reflection", "TargetInvocationException");
    Exception<Reflection::TargetParameterCountException>(image, "System.Reflection", "TargetParameterCountException");
    Exception<Reflection::TargetException>(image, "System.Reflection", "TargetException");
    Exception<Reflection::AmbiguousMatchException>(image, "System.Reflection", "AmbiguousMatchException");
    // This attribute is registered as a class here and also attached by hand to the bit-set enums
    // below.
    image.Class<FlagsAttribute>("System", "FlagsAttribute", kSerializable | kTypeAttrSealed);
    image.Class<AttributeUsageAttribute>("System", "AttributeUsageAttribute", kSerializable | kTypeAttrSealed);
    image.Class<ObsoleteAttribute>("System", "ObsoleteAttribute", kSerializable | kTypeAttrSealed);
    image.Class<Reflection::DefaultMemberAttribute>("System.Reflection", "DefaultMemberAttribute", kSerializable | kTypeAttrSealed);
    // Public and sealed but not serializable, unlike the attributes above, so the flags are
    // written out instead of building on kSerializable.
    image.Class<Runtime::CompilerServices::FixedBufferAttribute>("System.Runtime.CompilerServices", "FixedBufferAttribute",
                                                                 kTypeAttrPublic | kTypeAttrSealed);
    // Interfaces are registered without type flags, so there is no serializable or sealed choice
    // to make for them here.
    image.Interface<IDisposable>("System", "IDisposable");
    image.Class<WeakReference>("System", "WeakReference", kSerializable);

    // Enumerators and iterator methods. The iterator's fields carry the names compiled
    // iterators give them, which are no C++ names: they are listed here by hand.
    image.Interface<IEnumerator>("System.Collections", "IEnumerator");
    image.Interface<IEnumerable>("System.Collections", "IEnumerable");
    image.Interface<IList>("System.Collections", "IList");
    image.Interface<IDictionary>("System.Collections", "IDictionary");
    // Not public, since managed code reaches an iterator through the interfaces above. Each Field
    // call pairs a metadata name with a member pointer, so a field added to CoroutineIterator
    // needs its own line here to be listed with the others.
    image.Class<CoroutineIterator>("System.Runtime.CompilerServices", "IteratorStateMachine", kTypeAttrNotPublic | kTypeAttrSealed)
        .Field("<>1__frame", &CoroutineIterator::m_Frame, kFieldAttrPrivate)
        .Field("<>2__current", &CoroutineIterator::m_Current, kFieldAttrPrivate)
        .Field("<>1__state", &CoroutineIterator::m_State, kFieldAttrPrivate)
        .Field("<>1__padding", &CoroutineIterator::m_Padding, kFieldAttrPrivate)
        .Field("<>1__function", &CoroutineIterator::m_Function, kFieldAttrPrivate)
        .Field("<>1__method", &CoroutineIterator::m_Method, kFieldAttrPrivate);

    // Delegates.
    image.Class<Delegate>("System", "Delegate", kSerializable | kTypeAttrAbstract);
    // Both delegate bases are abstract; the concrete delegate types below are sealed.
    image.Class<MulticastDelegate>("System", "MulticastDelegate", kSerializable | kTypeAttrAbstract);
    // The suffix after the backtick in a metadata name counts the generic parameters. Plain Action
    // has none, so it carries no suffix and an empty name list.
    DelegateType<kDelegateAction, 0>(image, "Action", {});
    DelegateType<kDelegateAction, 1>(image, "Action`1", {"T"});
    DelegateType<kDelegateAction, 2>(image, "Action`2", {"T1", "T2"});
    DelegateType<kDelegateAction, 3>(image, "Action`3", {"T1", "T2", "T3"});
    DelegateType<kDelegateAction, 4>(image, "Action`4", {"T1", "T2", "T3", "T4"});
    // For Func the arity counts the result too: Func`1 takes no argument and returns TResult, and
    // Func`4 takes three arguments, T1 to T3, with TResult as its fourth parameter.
    DelegateType<kDelegateFunc, 1>(image, "Func`1", {"TResult"});
    DelegateType<kDelegateFunc, 2>(image, "Func`2", {"T", "TResult"});
    DelegateType<kDelegateFunc, 3>(image, "Func`3", {"T1", "T2", "TResult"});
    DelegateType<kDelegateFunc, 4>(image, "Func`4", {"T1", "T2", "T3", "TResult"});
    // Its one parameter is the argument type; the bool result is fixed and so is not counted.
    DelegateType<kDelegatePredicate, 1>(image, "Predicate`1", {"T"});
    // Arity 1 although it takes two arguments, because both values compared have the same type T
    // and the int result is fixed.
    DelegateType<kDelegateComparison, 1>(image, "Comparison`1", {"T"});

    // Collections.
    image.Class<DictionaryBase>("System.Collections.Generic", "Dictionary`2", kSerializable, {"TKey", "TValue"});
    // As with Dictionary, Queue and Stack, the registered C++ type is a base that is not itself a
    // template; the type parameters appear here only as names.
    image.Class<HashSetBase>("System.Collections.Generic", "HashSet`1", kSerializable, {"T"});
    image.Class<QueueBase>("System.Collections.Generic", "Queue`1", kSerializable, {"T"});
    image.Class<StackBase>("System.Collections.Generic", "Stack`1", kSerializable, {"T"});
    image.Class<ArrayList>("System.Collections", "ArrayList", kSerializable);
    // Written in full to pick the non-generic stack: both collection namespaces are open in this
    // function, so a bare Stack could also mean the generic one. The two managed names differ as
    // well, "Stack" here and "Stack`1" above.
    image.Class<System::Collections::Stack>("System.Collections", "Stack", kSerializable);
    image.Class<Hashtable>("System.Collections", "Hashtable", kSerializable);

    // Reflection.
    image.Class<Reflection::MemberInfo>("System.Reflection", "MemberInfo", kSerializable | kTypeAttrAbstract);
    // Unlike their base MemberInfo, the four member kinds are registered without the abstract
    // flag.
    image.Class<Reflection::MethodInfo>("System.Reflection", "MethodInfo", kSerializable);
    image.Class<Reflection::ConstructorInfo>("System.Reflection", "ConstructorInfo", kSerializable);
    image.Class<Reflection::FieldInfo>("System.Reflection", "FieldInfo", kSerializable);
    image.Class<Reflection::PropertyInfo>("System.Reflection", "PropertyInfo", kSerializable);
    image.Class<Diagnostics::StackFrame>("System.Diagnostics", "StackFrame", kSerializable);
    image.Class<Diagnostics::StackTrace>("System.Diagnostics", "StackTrace", kSerializable);
    // The returned ClassInfo is kept because the attribute and the named values are added to it in
    // separate steps.
    ClassInfo* bindingFlags = image.Enum<Reflection::BindingFlags>("System.Reflection", "BindingFlags");
    // Marks the enum as a bit set, as [Flags] does in C#. The attribute is pushed onto the
    // ClassInfo directly, and the same is done for FileAccess and FileShare below.
    bindingFlags->attributes.push_back(AttributeInfo{ClassSlot<FlagsAttribute>(), &ClassSlotValue<FlagsAttribute>, {}});
    // Apart from Default, each value is a single bit, so they combine with |: Instance and Public
    // give 4 | 16 = 20. The numbers are listed separately from the C++ enum and must agree with
    // it; a name left out of this table is not added to the metadata.
    const std::pair<const char*, int64_t> kBindingFlags[] = {{"Default", 0},  {"IgnoreCase", 1}, {"DeclaredOnly", 2},
                                                             {"Instance", 4}, {"Static", 8},     {"Public", 16},
                                                             {"NonPublic", 32}, {"FlattenHierarchy", 64}, {"InvokeMethod", 256}};
    for (const auto& v : kBindingFlags)
        AddEnumValue(bindingFlags, v.first, v.second);

    // Text, numbers and values.
    image.Class<Text::StringBuilder>("System.Text", "StringBuilder", kSerializable | kTypeAttrSealed);
    image.Class<Text::Encoding>("System.Text", "Encoding", kSerializable);
    image.Class<System::Random>("System", "Random", kSerializable);
    // These four are structs in managed code: assignment copies the value, and holding one as an
    // Object boxes it. They therefore go through ValueType and not Class.
    image.ValueType<TimeSpan>("System", "TimeSpan");
    image.ValueType<DateTime>("System", "DateTime");
    image.ValueType<Decimal>("System", "Decimal");
    image.ValueType<Guid>("System", "Guid");

    // Streams and text output.
    image.Class<IO::TextWriter>("System.IO", "TextWriter", kSerializable | kTypeAttrAbstract);
    // The abstract base of the concrete streams registered here, such as MemoryStream, FileStream
    // and CryptoStream.
    image.Class<IO::Stream>("System.IO", "Stream", kSerializable | kTypeAttrAbstract);
    image.Class<IO::MemoryStream>("System.IO", "MemoryStream", kSerializable);
    image.Class<IO::BinaryWriter>("System.IO", "BinaryWriter", kSerializable);
    // Not serializable, unlike BinaryWriter just above.
    image.Class<IO::BinaryReader>("System.IO", "BinaryReader", kTypeAttrPublic);
    // The values are alternatives, not bits, so no Flags attribute is attached. In .NET they say
    // where an offset counts from: in a stream of 10 bytes, offset -2 from End is position 8.
    ClassInfo* seekOrigin = image.Enum<IO::SeekOrigin>("System.IO", "SeekOrigin");
    AddEnumValue(seekOrigin, "Begin", 0);
    AddEnumValue(seekOrigin, "Current", 1);
    AddEnumValue(seekOrigin, "End", 2);

    // Files, folders and paths.
    Exception<UnauthorizedAccessException>(image, "System", "UnauthorizedAccessException");
    Exception<IO::DirectoryNotFoundException>(image, "System.IO", "DirectoryNotFoundException");
    image.Class<IO::FileStream>("System.IO", "FileStream", kTypeAttrPublic);
    // Abstract together with sealed is how metadata expresses a C# static class: it can be neither
    // instantiated nor derived from. Directory, Path and GC use the same pair, while DirectoryInfo
    // is sealed only, because it has instances.
    image.Class<IO::File>("System.IO", "File", kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    image.Class<IO::Directory>("System.IO", "Directory", kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    image.Class<IO::DirectoryInfo>("System.IO", "DirectoryInfo", kSerializable | kTypeAttrSealed);
    image.Class<IO::Path>("System.IO", "Path", kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    // A mode is one choice out of six, so this enum is not marked as a bit set.
    ClassInfo* fileMode = image.Enum<IO::FileMode>("System.IO", "FileMode");
    // The numbering starts at 1, so a zero-initialised FileMode matches none of these names.
    const std::pair<const char*, int64_t> kFileModes[] = {{"CreateNew", 1}, {"Create", 2},   {"Open", 3},
                                                          {"OpenOrCreate", 4}, {"Truncate", 5}, {"Append", 6}};
    for (const auto& v : kFileModes)
        AddEnumValue(fileMode, v.first, v.second);
    // Read and Write are the two bits, and ReadWrite is their union, 1 | 2 = 3, not a third
    // independent flag.
    ClassInfo* fileAccess = image.Enum<IO::FileAccess>("System.IO", "FileAccess");
    fileAccess->attributes.push_back(AttributeInfo{ClassSlot<FlagsAttribute>(), &ClassSlotValue<FlagsAttribute>, {}});
    AddEnumValue(fileAccess, "Read", 1);
    AddEnumValue(fileAccess, "Write", 2);
    AddEnumValue(fileAccess, "ReadWrite", 3);
    ClassInfo* fileShare = image.Enum<IO::FileShare>("System.IO", "FileShare");
    fileShare->attributes.push_back(AttributeInfo{ClassSlot<FlagsAttribute>(), &ClassSlotValue<FlagsAttribute>, {}});
    // None is the absence of all bits and ReadWrite is again 1 | 2. The bits are not contiguous:
    // Inheritable is 16, and 8 has no name, so the values cannot be derived from their position in
    // the table.
    const std::pair<const char*, int64_t> kFileShares[] = {{"None", 0},      {"Read", 1},   {"Write", 2},
                                                           {"ReadWrite", 3}, {"Delete", 4}, {"Inheritable", 16}};
    for (const auto& v : kFileShares)
        AddEnumValue(fileShare, v.first, v.second);

    // Key derivation, the AES cipher and its stream, MD5.
    {
        using namespace System::Security::Cryptography;
        // One constant serves the whole block, so its classes share exactly the same namespace
        // text. The braces also keep the using-directive for the cryptography names out of the
        // rest of the function.
        const char* const space = "System.Security.Cryptography";
        Exception<CryptographicException>(image, space, "CryptographicException");
        image.Class<Rfc2898DeriveBytes>(space, "Rfc2898DeriveBytes", kTypeAttrPublic);
        image.Interface<ICryptoTransform>(space, "ICryptoTransform");
        image.Class<RijndaelManagedTransform>(space, "RijndaelManagedTransform", kTypeAttrPublic | kTypeAttrSealed);
        // The cipher classes follow their .NET inheritance, base first: SymmetricAlgorithm, then
        // Rijndael, both abstract, then the sealed RijndaelManaged that can be instantiated.
        image.Class<SymmetricAlgorithm>(space, "SymmetricAlgorithm", kTypeAttrPublic | kTypeAttrAbstract);
        image.Class<Rijndael>(space, "Rijndael", kTypeAttrPublic | kTypeAttrAbstract);
        image.Class<RijndaelManaged>(space, "RijndaelManaged", kTypeAttrPublic | kTypeAttrSealed);
        image.Class<CryptoStream>(space, "CryptoStream", kTypeAttrPublic);
        ClassInfo* cryptoStreamMode = image.Enum<CryptoStreamMode>(space, "CryptoStreamMode");
        // Read is 0, so a zero-initialised mode means reading. The two modes exclude each other
        // and are not combined as bits.
        AddEnumValue(cryptoStreamMode, "Read", 0);
        AddEnumValue(cryptoStreamMode, "Write", 1);
        // The same split as for the cipher: an abstract algorithm class, with the sealed provider
        // after it as the concrete one.
        image.Class<MD5>(space, "MD5", kTypeAttrPublic | kTypeAttrAbstract);
        image.Class<MD5CryptoServiceProvider>(space, "MD5CryptoServiceProvider", kTypeAttrPublic | kTypeAttrSealed);
    }

    // Threads and the application domain.
    Exception<Threading::SynchronizationLockException>(image, "System.Threading", "SynchronizationLockException");
    // Also the type of the wait handle that an asynchronous delegate call sets when it is done.
    image.Class<Threading::ManualResetEvent>("System.Threading", "ManualResetEvent", kTypeAttrPublic | kTypeAttrSealed);
    image.Class<Threading::SendOrPostCallback>("System.Threading", "SendOrPostCallback", kTypeAttrPublic | kTypeAttrSealed);
    image.Class<Threading::SynchronizationContext>("System.Threading", "SynchronizationContext", kTypeAttrPublic);
    // Managed code sees an asynchronous call through this interface; the AsyncResult class
    // registered below implements it.
    image.Interface<IAsyncResult>("System", "IAsyncResult");
    // This delegate has a C++ class of its own and no type parameters, so it is registered
    // directly and not through DelegateType. The same holds for SendOrPostCallback and
    // UnhandledExceptionEventHandler.
    image.Class<AsyncCallback>("System", "AsyncCallback", kSerializable | kTypeAttrSealed);
    // Not serializable: an object of this class stands for one call that may still be running,
    // with its event and its delegate.
    image.Class<Runtime::Remoting::Messaging::AsyncResult>("System.Runtime.Remoting.Messaging", "AsyncResult", kTypeAttrPublic);
    // The arguments, the handler and the domain belong together: AppDomain's UnhandledException
    // event holds handlers of the type below, and each receives an object of this class.
    image.Class<UnhandledExceptionEventArgs>("System", "UnhandledExceptionEventArgs", kSerializable);
    image.Class<UnhandledExceptionEventHandler>("System", "UnhandledExceptionEventHandler", kSerializable | kTypeAttrSealed);
    image.Class<AppDomain>("System", "AppDomain", kTypeAttrPublic | kTypeAttrSealed);

    // URIs, patterns and the collector, for the web request module.
    image.Class<Uri>("System", "Uri", kSerializable);
    ClassInfo* uriKind = image.Enum<UriKind>("System", "UriKind");
    // As 0 is RelativeOrAbsolute, a zero-initialised UriKind accepts either form instead of
    // demanding one.
    AddEnumValue(uriKind, "RelativeOrAbsolute", 0);
    AddEnumValue(uriKind, "Absolute", 1);
    AddEnumValue(uriKind, "Relative", 2);
    Exception<UriFormatException>(image, "System", "UriFormatException");
    image.Class<Text::RegularExpressions::Regex>("System.Text.RegularExpressions", "Regex", kSerializable);
    // A static class in managed terms, like File above, so its members are reached through the
    // type and there is never a GC object.
    image.Class<GC>("System", "GC", kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
}
} // namespace cilnat
