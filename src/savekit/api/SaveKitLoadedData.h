#pragma once
// SaveKitLoadedData: every record of one save read at once, tag to value as the records
// store them (objects and collections of objects). The typed getters convert element by
// element: null stays null, an element of the asked type is taken as it is, any other raises
// InvalidCastException naming both types; each returns a new array or collection.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/MultiArray.h"
#include "savekit/io/SaveKitTypedForms.h"

namespace savekit
{
class SaveKitLoadedData : public System::Object
{
    CIL_CLASS(SaveKitLoadedData, System::Object)
public:
    using Values = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using Objects = System::Collections::Generic::List<Ref<System::Object>>;
    using ObjectSet = System::Collections::Generic::HashSet<Ref<System::Object>>;
    using ObjectQueue = System::Collections::Generic::Queue<Ref<System::Object>>;
    using ObjectStack = System::Collections::Generic::Stack<Ref<System::Object>>;
    using ObjectDictionary = System::Collections::Generic::Dictionary<Ref<System::Object>, Ref<System::Object>>;

    SaveKitLoadedData();

    // Adds the tag or replaces its value (a replaced tag keeps its place).
    CIL_METHOD(public, void, Set, (Ref<System::String> tag, Ref<System::Object> value));
    // True for a null value too.
    CIL_METHOD(public, bool, TagExists, (Ref<System::String> tag));
    // In the order the tags were first set.
    CIL_METHOD(public, Ref<cilnat::Array<Ref<System::String>>>, GetTags, ());

    template<class T> T Load(Ref<System::String> tag);
    template<class T> Ref<cilnat::Array<T>> LoadArray(Ref<System::String> tag);
    template<class T> Ref<cilnat::MultiArray<T, 2>> Load2DArray(Ref<System::String> tag) { return LoadMultiArray<T, 2>(tag); }
    template<class T> Ref<cilnat::MultiArray<T, 3>> Load3DArray(Ref<System::String> tag) { return LoadMultiArray<T, 3>(tag); }
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> LoadDictionary(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::List<T>> LoadList(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::HashSet<T>> LoadHashSet(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Queue<T>> LoadQueue(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Stack<T>> LoadStack(Ref<System::String> tag);

    // The stored value of the tag into found; false, logged, for a missing tag.
    bool Find(Ref<System::String> tag, Ref<System::Object>& found);
    // The stored value as a reference-element array of the rank; NullReferenceException for
    // any other form or for null.
    static Ref<System::Array> StoredArray(Ref<System::Object> stored, int32_t rank);
    static System::Object* const* Elements(Ref<System::Array> array) { return reinterpret_cast<System::Object* const*>(array->Data()); }
    // The stored collection of the form; NullReferenceException for another form or null.
    template<class C> static Ref<C> Stored(Ref<System::Object> stored);

    CIL_FIELD(public, Ref<Values>, values);

private:
    template<class T, int R> Ref<cilnat::MultiArray<T, R>> LoadMultiArray(Ref<System::String> tag);
};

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
    Ref<System::Array> array = StoredArray(stored, 1);
    Ref<cilnat::Array<T>> result = cilnat::Array<T>::New(array->Length());
    for (int32_t i = 0; i < array->Length(); ++i)
        (*result)[i] = typed::FromObject<T>(Ref<System::Object>::FromObject(Elements(array)[i]));
    return result;
}

template<class T, int R>
Ref<cilnat::MultiArray<T, R>> SaveKitLoadedData::LoadMultiArray(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<System::Array> array = StoredArray(stored, R);
    int32_t lengths[R];
    for (int32_t d = 0; d < R; ++d)
        lengths[d] = cilnat::ArrayLength(array.Get(), d);
    Ref<cilnat::MultiArray<T, R>> result = cilnat::MultiArray<T, R>::New(lengths);
    // Both arrays keep their elements with the last index fastest.
    int32_t i = 0;
    for (T& element : *result)
        element = typed::FromObject<T>(Ref<System::Object>::FromObject(Elements(array)[i++]));
    return result;
}

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitLoadedData::LoadDictionary(Ref<System::String> tag)
{
    Ref<System::Object> stored;
    if (!Find(tag, stored))
        return nullptr;
    Ref<ObjectDictionary> dictionary = Stored<ObjectDictionary>(stored);
    auto result = System::Collections::Generic::Dictionary<K, V>::New();
    for (const auto& entry : *dictionary)
        result->Add(typed::FromObject<K>(entry.Key), typed::FromObject<V>(entry.Value));
    return result;
}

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
    auto result = System::Collections::Generic::Stack<T>::New();
    // Bottom first, so the stored top ends on top.
    for (int32_t i = stack->Count() - 1; i >= 0; --i)
        result->Push(typed::FromObject<T>(stack->At(i)));
    return result;
}
} // namespace savekit
