#pragma once
// Sequence helpers of the game's scripts. A sequence is any managed collection a script
// walks in order (a list, an array, a live-object sequence); an action is a delegate or a
// plain callable. A null sequence or delegate raises NullReferenceException.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Exception.h"
#include "game/util/GameText.h"

namespace Game
{
namespace detail
{
template<class F, class... A>
void CallAction(F& action, A&&... args)
{
    if constexpr (cilnat::kIsRef<F>)
        action->Invoke(std::forward<A>(args)...);
    else
        action(std::forward<A>(args)...);
}

// Whether the action takes these arguments: a delegate through Invoke, a callable directly.
template<class F, class... A>
concept ActionTakes = requires(F& action, A&&... args) { action->Invoke(std::forward<A>(args)...); } ||
                      requires(F& action, A&&... args) { action(std::forward<A>(args)...); };

template<class S>
int32_t CountOf(S& sequence)
{
    int32_t count = 0;
    for (auto it = sequence->begin(), end = sequence->end(); it != end; ++it)
        ++count;
    return count;
}
} // namespace detail

class EnumerableUtility : public System::Object
{
    CIL_CLASS(EnumerableUtility, System::Object)
public:
    EnumerableUtility() {}
    using Untyped = cilnat::Ref<System::Collections::IEnumerable>;

    // No element at all.
    template<class S>
    static bool IsEmpty(S sequence)
    {
        return !(sequence->begin() != sequence->end());
    }

    // The action on each element in order; an action that also takes an int gets each
    // element's index from 0.
    template<class S, class F>
    static void ForEach(S sequence, F action)
    {
        int32_t index = 0;
        for (auto&& element : *sequence)
        {
            if constexpr (detail::ActionTakes<F, decltype(element), int32_t>)
                detail::CallAction(action, element, index++);
            else
                detail::CallAction(action, element);
        }
    }
    // The same over an untyped sequence: each element cast to T (InvalidCastException for
    // another class; null stays null).
    template<class T, class F>
    static void ForEach(Untyped sequence, F action)
    {
        cilnat::Ref<System::Collections::IEnumerator> e = sequence->GetEnumerator();
        for (int32_t index = 0; e->MoveNext(); ++index)
        {
            if constexpr (detail::ActionTakes<F, cilnat::Ref<T>, int32_t>)
                detail::CallAction(action, cilnat::Cast<T>(e->get_Current()), index);
            else
                detail::CallAction(action, cilnat::Cast<T>(e->get_Current()));
        }
    }

    // The action with the elements of both sequences in step; ArgumentException before any
    // call when their lengths differ.
    template<class S1, class S2, class F>
    static void ForEachPair(S1 first, S2 second, F action)
    {
        const int32_t firstCount = detail::CountOf(first);
        const int32_t secondCount = detail::CountOf(second);
        if (firstCount != secondCount)
        {
            cilnat::Ref<System::String> message = System::String::Format(Text::kPairCountMismatchFormat, firstCount, secondCount);
            cilnat::RaiseNew<System::ArgumentException>(message->ToUtf8().c_str());
        }
        auto b = second->begin();
        for (auto a = first->begin(), end = first->end(); a != end; ++a, ++b)
            detail::CallAction(action, *a, *b);
    }

    // The index of the first element whose own equality reports the value equal; -1 when none.
    template<class S, class T>
    static int32_t IndexOf(S sequence, const T& value)
    {
        int32_t index = 0;
        for (auto&& element : *sequence)
        {
            if (Equal(element, value))
                return index;
            ++index;
        }
        return -1;
    }

    // A new list (or array) of the elements from start to the end.
    template<class T>
    static cilnat::Ref<System::Collections::Generic::List<T>> Tail(cilnat::Ref<System::Collections::Generic::List<T>> list, int32_t start)
    {
        cilnat::Ref<System::Collections::Generic::List<T>> tail = System::Collections::Generic::List<T>::New();
        for (int32_t i = start; i < list->Count(); ++i)
            tail->Add((*list)[i]);
        return tail;
    }
    template<class T>
    static cilnat::Ref<cilnat::Array<T>> Tail(cilnat::Ref<cilnat::Array<T>> array, int32_t start)
    {
        const int32_t length = array->Length();
        if (start < 0 || start > length)
            cilnat::RaiseNew<System::ArgumentOutOfRangeException>();
        cilnat::Ref<cilnat::Array<T>> tail = cilnat::Array<T>::New(length - start);
        for (int32_t i = start; i < length; ++i)
            (*tail)[i - start] = (*array)[i];
        return tail;
    }

    // A new list of map applied to each element.
    template<class R, class S, class F>
    static cilnat::Ref<System::Collections::Generic::List<R>> MapToCollection(S sequence, F map)
    {
        cilnat::Ref<System::Collections::Generic::List<R>> mapped = System::Collections::Generic::List<R>::New();
        for (auto&& element : *sequence)
        {
            if constexpr (cilnat::kIsRef<F>)
                mapped->Add(map->Invoke(element));
            else
                mapped->Add(map(element));
        }
        return mapped;
    }

    // The action n times (nothing for n <= 0).
    template<class F>
    static void Times(int32_t n, F action)
    {
        for (int32_t i = 0; i < n; ++i)
            detail::CallAction(action);
    }
    // The action with start, start + 1, ... up to end.
    template<class F>
    static void ForRange(int32_t start, int32_t end, F action)
    {
        for (int32_t i = start; i <= end; ++i)
            detail::CallAction(action, i);
    }
    // The action with start, start - 1, ... down to end.
    template<class F>
    static void ForRangeDown(int32_t start, int32_t end, F action)
    {
        for (int32_t i = start; i >= end; --i)
            detail::CallAction(action, i);
    }

private:
    template<class E, class T>
    static bool Equal(E& element, const T& value)
    {
        if constexpr (cilnat::kIsRef<std::remove_cvref_t<E>>)
            return element->Equals(cilnat::Ref<System::Object>::FromObject(value.Object()));
        else
            return element == value;
    }
};
} // namespace Game
