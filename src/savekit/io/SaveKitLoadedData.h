#pragma once
// SaveKitLoadedData: every record of one save stream read at once, as a map from each tag
// to the value its record holds (objects and collections of objects, as ReadObject gives
// them). A tag set again keeps its first place.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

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

    CIL_CONSTRUCTOR(public, SaveKitLoadedData, ());
    // Adds the tag or replaces its value; a null tag raises ArgumentNullException.
    CIL_METHOD(public, void, Set, (Ref<System::String> tag, Ref<System::Object> value));
    // True when the tag has a value, a null value included.
    CIL_METHOD(public, bool, TagExists, (Ref<System::String> tag));
    // The tags in the order they were first added.
    CIL_METHOD(public, Ref<cilnat::Array<Ref<System::String>>>, GetTags, ());

    // The typed getters (SaveKitLoadedDataTyped.h); a missing tag is logged and gives null.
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
} // namespace savekit
