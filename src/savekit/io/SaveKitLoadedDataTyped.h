/*
 * Turns the untyped values of a SaveKitLoadedData into arrays and collections of the type the
 * caller asks for. The getters share one path: Find looks up the tag, StoredArray or Stored checks
 * the form of a container, and typed::FromObject converts what it holds. A missing tag ends the
 * path early with an empty result, while a container of the wrong form raises, so callers must be
 * ready for both.
 */
#pragma once
// The typed getters of SaveKitLoadedData: element by element, null stays null, an element of
// the asked type is taken as it is, any other raises InvalidCastException naming both types;
// each returns a new array or collection. Only the code that calls them includes this.
#include "cilnat/System/Exception.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitTypedForms.h"

namespace savekit
{
// The cast needs the exact collection of objects, so asking for a list where a queue is stored
// raises just as a null value does.
template<class C>
Ref<C> SaveKitLoadedData::Stored(Ref<System::Object> stored)
{
    Ref<C> collection = cilnat::As<C>(stored);
    if (collection.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    return collection;
}

template<class T>
T SaveKitLoadedData::Load(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    // For a value type the empty result is its zero value, so a missing number reads like a stored
    // 0; TagExists tells the two apart.
    if (!Find(tag, stored))
        return T{};
    return typed::FromObject<T>(stored);
}

template<class T>
Ref<cilnat::Array<T>> SaveKitLoadedData::LoadArray(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    // Rank 1 only: a stored two-dimensional array raises here instead of being flattened.
    Ref<System::Array> array = StoredArray(stored, 1);
    // An empty stored array gives an empty result, not null, so null means that the tag was
    // missing.
    Ref<cilnat::Array<T>> result = cilnat::Array<T>::New(array->Length());
    for (int32_t i = 0; i < array->Length(); ++i)
        (*result)[i] = typed::FromObject<T>(Ref<System::Object>::FromObject(Elements(array)[i]));
    return result;
}

// Serves Load2DArray and Load3DArray, with R as both the rank demanded of the stored array and the
// number of lengths copied.
template<class T, int R>
Ref<cilnat::MultiArray<T, R>> SaveKitLoadedData::LoadMultiArray(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<System::Array> array = StoredArray(stored, R);
    // The result takes the stored shape: a 2 by 3 array gives lengths 2 and 3 and six elements.
    int32_t lengths[R];
    for (int32_t d = 0; d < R; ++d)
        lengths[d] = cilnat::ArrayLength(array.Get(), d);
    Ref<cilnat::MultiArray<T, R>> result = cilnat::MultiArray<T, R>::New(lengths);
    // Both arrays keep their elements with the last index fastest.
    int32_t i = 0;
    // One running index is enough for any rank; in a 2 by 3 array, element [1, 0] is the fourth
    // visited and is read from index 3.
    for (T& element : *result)
        element = typed::FromObject<T>(Ref<System::Object>::FromObject(Elements(array)[i++]));
    return result;
}

// Keys and values are converted separately, so one entry of another type in either place makes the
// whole load raise and no partial dictionary is returned.
template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitLoadedData::LoadDictionary(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<ObjectDictionary> dictionary = Stored<ObjectDictionary>(stored);
    // Entries go in with Add, which raises ArgumentException if two stored keys become equal as K.
    auto result = System::Collections::Generic::Dictionary<K, V>::New();
    for (const auto& entry : *dictionary)
        result->Add(typed::FromObject<K>(entry.Key), typed::FromObject<V>(entry.Value));
    return result;
}

// Keeps order and duplicates, so each element stays at its stored index.
template<class T>
Ref<System::Collections::Generic::List<T>> SaveKitLoadedData::LoadList(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<Objects> list = Stored<Objects>(stored);
    auto result = System::Collections::Generic::List<T>::New();
    for (const Ref<System::Object>& element : *list)
        result->Add(typed::FromObject<T>(element));
    return result;
}

template<class T>
Ref<System::Collections::Generic::HashSet<T>> SaveKitLoadedData::LoadHashSet(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<ObjectSet> set = Stored<ObjectSet>(stored);
    // Uniqueness is decided again by T's own equality, so elements that become equal as T merge
    // and the result can hold fewer than the stored set.
    auto result = System::Collections::Generic::HashSet<T>::New();
    for (const Ref<System::Object>& element : *set)
        result->Add(typed::FromObject<T>(element));
    return result;
}

template<class T>
Ref<System::Collections::Generic::Queue<T>> SaveKitLoadedData::LoadQueue(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<ObjectQueue> queue = Stored<ObjectQueue>(stored);
    auto result = System::Collections::Generic::Queue<T>::New();
    // Walks the stored queue without dequeuing, so the same tag can be loaded again.
    queue->ForEach([&](const Ref<System::Object>& element) { result->Enqueue(typed::FromObject<T>(element)); });
    return result;
}

template<class T>
Ref<System::Collections::Generic::Stack<T>> SaveKitLoadedData::LoadStack(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<ObjectStack> stack = Stored<ObjectStack>(stored);
    // With three elements the loop reads At(2), At(1) and At(0); pushing in the opposite order
    // would turn the stack upside down.
    auto result = System::Collections::Generic::Stack<T>::New();
    // Bottom first, so the stored top ends on top.
    for (int32_t i = stack->Count() - 1; i >= 0; --i)
        result->Push(typed::FromObject<T>(stack->At(i)));
    return result;
}
} // namespace savekit
