#pragma once
// Tables of cases in the game's tests: each case runs under SCOPED_TRACE, so a failing check
// names its case ("case 2 of 5: <the case's name field, or its value>") without every check
// carrying the name. GameTest::ForEachCase also gives each case a fresh world; TraceEachCase
// is for cases that share the test's world (a scene built once, a run read many ways).
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>

namespace GameTests
{
// What a case table's trace names a case by: its name field, else its printed value.
template<class Case>
std::string CaseLabel(const Case& c)
{
    if constexpr (requires { std::string(c.name); })
        return std::string(c.name);
    else if constexpr (std::is_arithmetic_v<Case> || std::is_enum_v<Case> || std::is_convertible_v<Case, std::string>)
        return testing::PrintToString(c);
    else
        return std::string();
}

// Runs the body once per case, each under SCOPED_TRACE of the case; after each case `between`
// runs (outside the trace).
template<class Cases, class Body, class Between>
void RunCases(const Cases& cases, Body& body, Between between)
{
    const size_t count = std::size(cases);
    size_t number = 0;
    for (const auto& c : cases)
    {
        ++number;
        {
            SCOPED_TRACE("case " + std::to_string(number) + " of " + std::to_string(count) + ": " + CaseLabel(c));
            body(c);
        }
        between();
    }
}

template<class Cases, class Body>
void TraceEachCase(const Cases& cases, Body body)
{
    RunCases(cases, body, [] {});
}
template<class Case, class Body>
void TraceEachCase(std::initializer_list<Case> cases, Body body)
{
    RunCases(cases, body, [] {});
}
} // namespace GameTests
