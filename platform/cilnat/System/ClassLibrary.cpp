// Registration of the class library's classes into the corlib image "mscorlib.dll".
#include "cilnat/Coroutine.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Guid.h"
#include "cilnat/System/Random.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/Text/Encoding.h"
#include "cilnat/System/Text/StringBuilder.h"

namespace cilnat
{
namespace
{
const uint32_t kSerializable = kTypeAttrPublic | kTypeAttrSerializable;

template<int Kind, int Arity>
void DelegateType(ImageBuilder& image, const char* name, bool generic)
{
    auto builder = image.Class<System::DelegateDefinition<Kind, Arity>, System::MulticastDelegate>(
        "System", name, kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    if (generic)
        builder.GenericDefinition();
}

template<class E>
void Exception(ImageBuilder& image, const char* namespaze, const char* name)
{
    image.Class<E>(namespaze, name, kSerializable);
}
} // namespace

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
    Exception<KeyNotFoundException>(image, "System.Collections.Generic", "KeyNotFoundException");
    Exception<IO::IOException>(image, "System.IO", "IOException");
    Exception<IO::EndOfStreamException>(image, "System.IO", "EndOfStreamException");
    Exception<IO::FileNotFoundException>(image, "System.IO", "FileNotFoundException");
    Exception<Reflection::TargetInvocationException>(image, "System.Reflection", "TargetInvocationException");
    Exception<Reflection::TargetParameterCountException>(image, "System.Reflection", "TargetParameterCountException");
    Exception<Reflection::TargetException>(image, "System.Reflection", "TargetException");
    Exception<Reflection::AmbiguousMatchException>(image, "System.Reflection", "AmbiguousMatchException");
    image.Class<FlagsAttribute>("System", "FlagsAttribute", kSerializable | kTypeAttrSealed);

    // Enumerators and iterator methods.
    image.Interface<IEnumerator>("System.Collections", "IEnumerator");
    image.Interface<IEnumerable>("System.Collections", "IEnumerable");
    {
        ClassInfo* enumerator = ClassSlot<IEnumerator>();
        const uint32_t kAbstract = kMethodAttrPublic | kMethodAttrVirtual | kMethodAttrAbstract | kMethodAttrHideBySig;
        ClassBuilder<IEnumerator> b(enumerator, nullptr);
        b.Method<&IEnumerator::MoveNext>("MoveNext", kAbstract)
            .Method<&IEnumerator::get_Current>("get_Current", kAbstract | kMethodAttrSpecialName)
            .Method<&IEnumerator::Reset>("Reset", kAbstract)
            .Property("Current", "get_Current", nullptr);
    }
    image.Class<CoroutineIterator, System::Object>("System.Runtime.CompilerServices", "IteratorStateMachine",
                                                   kTypeAttrNotPublic | kTypeAttrSealed)
        .Implements<IEnumerator>()
        .Field("<>2__current", &CoroutineIterator::m_Current, kFieldAttrPrivate)
        .Field("<>1__state", &CoroutineIterator::m_State, kFieldAttrPrivate)
        .Method<&CoroutineIterator::MoveNext>("MoveNext", kMethodAttrPublic | kMethodAttrVirtual | kMethodAttrFinal)
        .Method<&CoroutineIterator::get_Current>("get_Current",
                                                 kMethodAttrPublic | kMethodAttrVirtual | kMethodAttrFinal | kMethodAttrSpecialName)
        .Method<&CoroutineIterator::Reset>("Reset", kMethodAttrPublic | kMethodAttrVirtual | kMethodAttrFinal)
        .Property("Current", "get_Current", nullptr);

    // Delegates.
    image.Class<Delegate>("System", "Delegate", kSerializable | kTypeAttrAbstract)
        .Field("m_target", &Delegate::m_target, kFieldAttrPrivate)
        .Field("method_ptr", &Delegate::method_ptr, kFieldAttrPrivate)
        .Field("delegates", &Delegate::m_InvocationList, kFieldAttrPrivate);
    image.Class<MulticastDelegate>("System", "MulticastDelegate", kSerializable | kTypeAttrAbstract);
    DelegateType<kDelegateAction, 0>(image, "Action", false);
    DelegateType<kDelegateAction, 1>(image, "Action`1", true);
    DelegateType<kDelegateAction, 2>(image, "Action`2", true);
    DelegateType<kDelegateAction, 3>(image, "Action`3", true);
    DelegateType<kDelegateAction, 4>(image, "Action`4", true);
    DelegateType<kDelegateFunc, 1>(image, "Func`1", true);
    DelegateType<kDelegateFunc, 2>(image, "Func`2", true);
    DelegateType<kDelegateFunc, 3>(image, "Func`3", true);
    DelegateType<kDelegateFunc, 4>(image, "Func`4", true);
    DelegateType<kDelegatePredicate, 1>(image, "Predicate`1", true);
    DelegateType<kDelegateComparison, 1>(image, "Comparison`1", true);

    // Collections.
    image.Class<DictionaryBase>("System.Collections.Generic", "Dictionary`2", kSerializable)
        .GenericDefinition()
        .Field("buckets", &DictionaryBase::buckets, kFieldAttrPrivate)
        .Field("count", &DictionaryBase::count, kFieldAttrPrivate)
        .Field("version", &DictionaryBase::version, kFieldAttrPrivate)
        .Field("freeList", &DictionaryBase::freeList, kFieldAttrPrivate)
        .Field("freeCount", &DictionaryBase::freeCount, kFieldAttrPrivate);
    image.Class<HashSetBase>("System.Collections.Generic", "HashSet`1", kSerializable)
        .GenericDefinition()
        .Field("m_buckets", &HashSetBase::m_buckets, kFieldAttrPrivate)
        .Field("m_count", &HashSetBase::m_count, kFieldAttrPrivate)
        .Field("m_lastIndex", &HashSetBase::m_lastIndex, kFieldAttrPrivate)
        .Field("m_freeList", &HashSetBase::m_freeList, kFieldAttrPrivate)
        .Field("m_version", &HashSetBase::m_version, kFieldAttrPrivate);
    image.Class<QueueBase>("System.Collections.Generic", "Queue`1", kSerializable)
        .GenericDefinition()
        .Field("_head", &QueueBase::_head, kFieldAttrPrivate)
        .Field("_tail", &QueueBase::_tail, kFieldAttrPrivate)
        .Field("_size", &QueueBase::_size, kFieldAttrPrivate)
        .Field("_version", &QueueBase::_version, kFieldAttrPrivate);
    image.Class<StackBase>("System.Collections.Generic", "Stack`1", kSerializable)
        .GenericDefinition()
        .Field("_size", &StackBase::_size, kFieldAttrPrivate)
        .Field("_version", &StackBase::_version, kFieldAttrPrivate);
    image.Class<ArrayList>("System.Collections", "ArrayList", kSerializable);
    image.Class<System::Collections::Stack>("System.Collections", "Stack", kSerializable);
    image.Class<Hashtable>("System.Collections", "Hashtable", kSerializable)
        .Field("count", &Hashtable::count, kFieldAttrPrivate)
        .Field("occupancy", &Hashtable::occupancy, kFieldAttrPrivate)
        .Field("loadsize", &Hashtable::loadsize, kFieldAttrPrivate)
        .Field("loadFactor", &Hashtable::loadFactor, kFieldAttrPrivate)
        .Field("version", &Hashtable::version, kFieldAttrPrivate);

    // Reflection.
    image.Class<Reflection::MemberInfo>("System.Reflection", "MemberInfo", kSerializable | kTypeAttrAbstract);
    image.Class<Reflection::MethodInfo>("System.Reflection", "MethodInfo", kSerializable);
    image.Class<Reflection::FieldInfo>("System.Reflection", "FieldInfo", kSerializable);
    image.Class<Reflection::PropertyInfo>("System.Reflection", "PropertyInfo", kSerializable);
    ClassInfo* bindingFlags = image.Enum<Reflection::BindingFlags>("System.Reflection", "BindingFlags");
    bindingFlags->attributes.push_back(AttributeInfo{ClassSlot<FlagsAttribute>()});
    const std::pair<const char*, int64_t> kBindingFlags[] = {{"Default", 0},  {"IgnoreCase", 1}, {"DeclaredOnly", 2},
                                                             {"Instance", 4}, {"Static", 8},     {"Public", 16},
                                                             {"NonPublic", 32}, {"FlattenHierarchy", 64}};
    for (const auto& v : kBindingFlags)
        AddEnumValue(bindingFlags, v.first, v.second);

    // Text, numbers and values.
    image.Class<Text::StringBuilder>("System.Text", "StringBuilder", kSerializable | kTypeAttrSealed)
        .Field("m_ChunkChars", &Text::StringBuilder::m_ChunkChars, kFieldAttrPrivate)
        .Field("m_ChunkLength", &Text::StringBuilder::m_ChunkLength, kFieldAttrPrivate);
    image.Class<Text::Encoding>("System.Text", "Encoding", kSerializable);
    image.Class<System::Random>("System", "Random", kSerializable)
        .Field("inext", &System::Random::inext, kFieldAttrPrivate)
        .Field("inextp", &System::Random::inextp, kFieldAttrPrivate);
    image.ValueType<TimeSpan>("System", "TimeSpan").Field("_ticks", &TimeSpan::_ticks, kFieldAttrPrivate);
    image.ValueType<DateTime>("System", "DateTime").Field("dateData", &DateTime::dateData, kFieldAttrPrivate);
    image.ValueType<Guid>("System", "Guid").Field("_a", &Guid::_a, kFieldAttrPrivate);
}
} // namespace cilnat
