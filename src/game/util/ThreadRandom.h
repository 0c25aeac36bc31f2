#pragma once
// Random picks from per-thread generators: each thread has its own System.Random for the
// array picks and another for the list picks and NextInt, seeded from the clock's
// millisecond plus the thread's managed id.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Random.h"
#include "game/util/GameText.h"

namespace Game
{
class ThreadRandom : public System::Object
{
    CIL_CLASS(ThreadRandom, System::Object)
public:
    ThreadRandom() {}
    using WeightList = System::Collections::Generic::List<float>;

    // A non-negative int of the list generator.
    CIL_STATIC_METHOD(public, int32_t, NextInt, ());
    // This thread's generators.
    static System::Random& ArrayGenerator();
    static System::Random& ListGenerator();
    // The index of the first weight whose running sum reaches NextDouble times the weights'
    // sum; -1 when none does (negative weights).
    static int32_t WeightedIndex(System::Random& generator, cilnat::Ref<WeightList> weights);

    template<class T>
    static T Pick(cilnat::Ref<cilnat::Array<T>> items)
    {
        if (items->Length() == 0)
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kEmptyArrayPick);
        return (*items)[ArrayGenerator().Next(items->Length())];
    }
    template<class T>
    static T Pick(cilnat::Ref<System::Collections::Generic::List<T>> items)
    {
        if (items->Count() == 0)
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kEmptyListPick);
        return (*items)[ListGenerator().Next(items->Count())];
    }
    template<class T>
    static T PickWeighted(cilnat::Ref<cilnat::Array<T>> items, cilnat::Ref<WeightList> weights)
    {
        if (items->Length() == 0)
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kEmptyArrayPick);
        if (items->Length() != weights->Count())
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kArrayWeightCount);
        return (*items)[WeightedIndex(ArrayGenerator(), weights)];
    }
    template<class T>
    static T PickWeighted(cilnat::Ref<System::Collections::Generic::List<T>> items, cilnat::Ref<WeightList> weights)
    {
        if (items->Count() == 0)
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kEmptyListPick);
        if (items->Count() != weights->Count())
            cilnat::RaiseNew<System::IndexOutOfRangeException>(Text::kListWeightCount);
        return (*items)[WeightedIndex(ListGenerator(), weights)];
    }
    // Weights of any float sequence: copied into a list first.
    template<class Items, class Weights>
    static auto Pick(Items items, Weights weights)
    {
        cilnat::Ref<WeightList> list = WeightList::New();
        for (float w : *weights)
            list->Add(w);
        return PickWeighted(items, list);
    }
};

// One weighted pick's running sum against its target.
class WeightedPickStep : public System::Object
{
    CIL_CLASS(WeightedPickStep, System::Object)
public:
    WeightedPickStep() {}
    CIL_FIELD(public, float, sum) = 0.0f;
    CIL_FIELD(public, double, target) = 0.0;
    // Adds the weight; true once the target is reached.
    bool Step(float weight)
    {
        sum += weight;
        return target <= sum;
    }
};
} // namespace Game
