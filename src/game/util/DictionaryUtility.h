#pragma once
// Dictionary helpers of the game's scripts.
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "game/util/EnumerableUtility.h"

namespace Game
{
class DictionaryUtility : public System::Object
{
    CIL_CLASS(DictionaryUtility, System::Object)
public:
    DictionaryUtility() {}

    // The action with each key and value, in enumeration order.
    template<class K, class V, class F>
    static void ForEach(cilnat::Ref<System::Collections::Generic::Dictionary<K, V>> dictionary, F action)
    {
        for (auto entry : *dictionary)
            detail::CallAction(action, entry.Key, entry.Value);
    }
    // Removes the entries the predicate holds for. The keys are collected first and removed
    // after the walk, which keeps the walk valid.
    template<class K, class V, class P>
    static void RemoveWhere(cilnat::Ref<System::Collections::Generic::Dictionary<K, V>> dictionary, P predicate)
    {
        cilnat::Ref<System::Collections::Generic::List<K>> doomed = System::Collections::Generic::List<K>::New();
        for (auto entry : *dictionary)
        {
            bool remove;
            if constexpr (cilnat::kIsRef<P>)
                remove = predicate->Invoke(entry.Key, entry.Value);
            else
                remove = predicate(entry.Key, entry.Value);
            if (remove)
                doomed->Add(entry.Key);
        }
        for (const K& key : *doomed)
            dictionary->Remove(key);
    }
};
} // namespace Game
