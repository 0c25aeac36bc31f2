/*
 * Runs queries directly over a source by walking it with range-for. Each operator first rejects a
 * null Ref, then reaches the collection through a helper that dereferences Refs, and calls
 * predicates or selectors through another that accepts both delegates and plain callables. Work
 * happens during the call, so later changes to the source do not alter a list already built.
 * Operators returning an element give a copy, not a reference into the source.
 */
#pragma once
// The query operators the scripts use, as templates over anything a range-for can walk
// (a collection, a Ref to one, a C++ container). Select, Where and ToList build a new
// List`1 at once rather than a lazy sequence.
#include <type_traits>
#include <utility>

#include "cilnat/System/Collections/Generic/List.h"

namespace System::Linq
{
namespace detail
{
// The operators pass their named parameter, an lvalue, so what comes back refers to the caller's
// own collection and nothing is copied before the walk.
template<class R>
decltype(auto) Range(R&& r)
{
    if constexpr (cilnat::kIsRef<R>)
        return *r;
    else
        return std::forward<R>(r);
}
// A Ref is taken to be a delegate and goes through Invoke; lambdas and function objects are called
// directly.
template<class F, class T>
decltype(auto) Call(F& f, T&& value)
{
    if constexpr (cilnat::kIsRef<F>)
        return f->Invoke(std::forward<T>(value));
    else
        return f(std::forward<T>(value));
}
// Only a Ref can be null; for other sources this compiles to nothing. It must run before Range,
// which dereferences the Ref.
template<class R>
void CheckSource(const R& r)
{
    if constexpr (cilnat::kIsRef<R>)
        if (r.Object() == nullptr)
            cilnat::RaiseArgument<ArgumentNullException>(nullptr, "source");
    (void)r;
}
// The element type without reference or const, so it can be declared as a local, returned by value
// and used as a list's type argument.
template<class R>
using Element = std::remove_cvref_t<decltype(*std::begin(Range(std::declval<R&>())))>;
[[noreturn]] inline void RaiseNoElements()
{
    cilnat::RaiseNew<InvalidOperationException>("Sequence contains no elements");
}
} // namespace detail

template<class R>
int32_t Count(R&& source)
{
    detail::CheckSource(source);
    int32_t n = 0;
    for (auto&& v : detail::Range(source))
    {
        (void)v;
        ++n;
    }
    return n;
}
template<class R, class P>
int32_t Count(R&& source, P predicate)
{
    detail::CheckSource(source);
    int32_t n = 0;
    for (auto&& v : detail::Range(source))
        if (detail::Call(predicate, v))
            ++n;
    return n;
}
// Stops at the first element, so it does not walk the whole source as Count would.
template<class R>
bool Any(R&& source)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
    {
        (void)v;
        return true;
    }
    return false;
}
template<class R, class P>
bool Any(R&& source, P predicate)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        if (detail::Call(predicate, v))
            return true;
    return false;
}
// An empty source gives true, since no element fails; the first failure ends the walk.
template<class R, class P>
bool All(R&& source, P predicate)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        if (!detail::Call(predicate, v))
            return false;
    return true;
}
// Without a predicate the loop body returns at once, so reaching the line after it means the
// source was empty.
template<class R>
auto First(R&& source)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        return detail::Element<R>(v);
    detail::RaiseNoElements();
}
template<class R, class P>
auto First(R&& source, P predicate)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        if (detail::Call(predicate, v))
            return detail::Element<R>(v);
    cilnat::RaiseNew<InvalidOperationException>("Sequence contains no matching element");
}
// An empty source gives a value-initialized element, such as 0 for int, which the caller cannot
// tell from a real first element of 0.
template<class R>
auto FirstOrDefault(R&& source)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        return detail::Element<R>(v);
    return detail::Element<R>{};
}
template<class R, class P>
auto FirstOrDefault(R&& source, P predicate)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        if (detail::Call(predicate, v))
            return detail::Element<R>(v);
    return detail::Element<R>{};
}
template<class R>
auto Last(R&& source)
{
    detail::CheckSource(source);
    bool found = false;
    // Walks to the end, overwriting the copy each time, so the element type must be
    // default-constructible and assignable. The flag separates an empty source from one whose last
    // element equals the default.
    detail::Element<R> last{};
    for (auto&& v : detail::Range(source))
    {
        last = v;
        found = true;
    }
    if (!found)
        detail::RaiseNoElements();
    return last;
}
// Min and Max with the default comparer; an empty sequence of a value type raises.
namespace detail
{
// Lets Min and Max without a selector share Extreme, by selecting each element as itself.
struct Identity
{
    template<class T>
    T operator()(const T& v) const { return v; }
};

// The element whose selected value compares with the sign given (-1 smallest, 1 largest);
// the first of equal ones wins.
template<class R, class F>
auto Extreme(R&& source, F selector, int sign)
{
    // Returns the selected value, not the element it came from: with a squaring selector, the
    // minimum over {-7, 4} is 16.
    CheckSource(source);
    using E = Element<R>;
    using V = std::remove_cvref_t<decltype(Call(selector, std::declval<E&>()))>;
    bool found = false;
    V best{};
    for (auto&& v : Range(source))
    {
        // The selector runs exactly once per element, and its result is kept for both the
        // comparison and the assignment.
        V x = Call(selector, v);
        // Until something is found, best is only a placeholder, so it is never compared. For {3,
        // 1, 1} with sign -1, 3 is taken unconditionally, the first 1 replaces it, and the second
        // compares equal and is ignored.
        const int c = found ? Collections::Generic::Comparer<V>::Compare(x, best) : 0;
        if (!found || (sign < 0 ? c < 0 : c > 0))
            best = x;
        found = true;
    }
    if (!found)
        RaiseNoElements();
    return best;
}
} // namespace detail

template<class R>
auto Min(R&& source) { return detail::Extreme(source, detail::Identity{}, -1); }
template<class R>
auto Max(R&& source) { return detail::Extreme(source, detail::Identity{}, 1); }
template<class R, class F>
auto Min(R&& source, F selector) { return detail::Extreme(source, selector, -1); }
template<class R, class F>
auto Max(R&& source, F selector) { return detail::Extreme(source, selector, 1); }
template<class R>
auto Sum(R&& source)
{
    detail::CheckSource(source);
    // The total has the element's own type and starts from its default value, which is also the
    // result for an empty source.
    detail::Element<R> total{};
    for (auto&& v : detail::Range(source))
        total += v;
    return total;
}
// The list's type comes from what the selector returns, so it may differ from the source's.
// Results keep the source's order, one for each element.
template<class R, class F>
auto Select(R&& source, F selector)
{
    detail::CheckSource(source);
    using E = detail::Element<R>;
    using V = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<E&>()))>;
    auto list = Collections::Generic::List<V>::New();
    for (auto&& v : detail::Range(source))
        list->Add(detail::Call(selector, v));
    return list;
}
// The predicate decides only what is kept; order and duplicates are preserved in the new list.
template<class R, class P>
auto Where(R&& source, P predicate)
{
    detail::CheckSource(source);
    auto list = Collections::Generic::List<detail::Element<R>>::New();
    for (auto&& v : detail::Range(source))
        if (detail::Call(predicate, v))
            list->Add(v);
    return list;
}
template<class R>
auto ToList(R&& source)
{
    detail::CheckSource(source);
    auto list = Collections::Generic::List<detail::Element<R>>::New();
    for (auto&& v : detail::Range(source))
        list->Add(v);
    return list;
}
// ToList makes the null check and gathers the elements first, so the source's length need not be
// known beforehand. The result is typed as the general Array.
template<class R>
cilnat::Ref<Array> ToArray(R&& source)
{
    return ToList(std::forward<R>(source))->ToArray();
}
// Equality is that of the source's element type, whatever type value has, and the walk ends at the
// first match.
template<class R, class T>
bool Contains(R&& source, const T& value)
{
    detail::CheckSource(source);
    for (auto&& v : detail::Range(source))
        if (Collections::Generic::EqualityComparer<detail::Element<R>>::Equals(v, value))
            return true;
    return false;
}
} // namespace System::Linq
