/*
 * Moves typed values between the program and the web object's request. An upload pairs the boxed
 * value with a write function chosen at compile time, which the enumerator calls in its first
 * step. The loads differ only in the reader method they call; WithReader opens the reader over the
 * downloaded body and disposes it, so a load needs a finished download first.
 */
#pragma once
// The typed uploads and loads of SaveKitWeb; only the code that calls them includes this.
#include "cilnat/Using.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/web/SaveKitWeb.h"
#include "savekit/web/SaveKitWebOperation.h"

namespace savekit
{
namespace typed
{
// Restores the static type that boxing removed. As a plain function without captured state, its
// address fits the enumerator's WriteFunction field, and T lives on in the instantiation.
template<class T>
void WriteTagged(Ref<SaveKitWriter> writer, Ref<System::Object> value, Ref<System::String> tag)
{
    writer->Write<T>(FromObject<T>(value), tag);
}
} // namespace typed

// A Ref to a byte array or a string selects the non-template overloads and is sent as raw bytes;
// other types arrive here and are written as a tagged record.
template<class T>
SaveKitWeb::Enumerator SaveKitWeb::Upload(const T& value)
{
    Ref<SaveKitWebTypedUpload> upload = SaveKitWebTypedUpload::New(Ref<SaveKitWeb>(this), typed::ToObject(value), &typed::WriteTagged<T>);
    return Enumerator::FromObject(upload.Object());
}

// The single place where a load gets its reader. LoadBytes logs an unfinished or empty body but
// does not stop, so the reader may be given such a body. The callbacks capture the tag and target
// by reference, which holds because they run before this returns.
template<class F>
auto SaveKitWeb::WithReader(F read)
{
    Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(LoadBytes(), settings);
    return cilnat::Using(reader, [&] { return read(reader); });
}

// T cannot be deduced from the tag, so callers name it, as in Load<int32_t>(tag).
template<class T>
T SaveKitWeb::Load(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->Read<T>(tag); });
}

template<class T>
void SaveKitWeb::LoadInto(Ref<System::String> tag, const T& target)
{
    WithReader([&](Ref<SaveKitReader> r) {
        r->ReadInto<T>(tag, target);
        // A dummy result: WithReader passes on the callback's value, and this load has none of its
        // own.
        return 0;
    });
}

template<class T>
Ref<cilnat::Array<T>> SaveKitWeb::LoadArray(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadArray<T>(tag); });
}

template<class T>
void SaveKitWeb::LoadArrayInto(Ref<System::String> tag, Ref<cilnat::Array<T>> target)
{
    WithReader([&](Ref<SaveKitReader> r) {
        r->template ReadArrayInto<T>(tag, target);
        return 0;
    });
}

template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKitWeb::Load2DArray(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->Read2DArray<T>(tag); });
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKitWeb::Load3DArray(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->Read3DArray<T>(tag); });
}

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitWeb::LoadDictionary(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadDictionary<K, V>(tag); });
}

template<class T>
Ref<System::Collections::Generic::List<T>> SaveKitWeb::LoadList(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadList<T>(tag); });
}

template<class T>
Ref<System::Collections::Generic::HashSet<T>> SaveKitWeb::LoadHashSet(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadHashSet<T>(tag); });
}

template<class T>
Ref<System::Collections::Generic::Queue<T>> SaveKitWeb::LoadQueue(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadQueue<T>(tag); });
}

template<class T>
Ref<System::Collections::Generic::Stack<T>> SaveKitWeb::LoadStack(Ref<System::String> tag)
{
    return WithReader([&](Ref<SaveKitReader> r) { return r->ReadStack<T>(tag); });
}
} // namespace savekit
