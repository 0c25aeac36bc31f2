// The standard library's pattern compiler trips g++ 12's maybe-uninitialized analysis in its
// own std::function states under the sanitizer builds' inlining; the warning is in the
// library's code, not this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "cilnat/System/Text/Regex.h"

#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "cilnat/System/Exception.h"

namespace System::Text::RegularExpressions
{
using cilnat::Ref;

namespace
{
// Compiled patterns live outside the collected heap (their destructors would never run
// there); one entry per distinct pattern text, so the table grows with the program's
// patterns, not with its Regex objects.
struct CompiledPatterns
{
    std::mutex lock;
    std::map<std::u16string, int32_t> byText;
    std::vector<std::unique_ptr<const std::wregex>> patterns;
};
CompiledPatterns& Compiled()
{
    static CompiledPatterns* table = new CompiledPatterns();
    return *table;
}

// Whole characters (wchar_t holds 32 bits here), so a class or "." never splits a pair.
std::wstring Characters(std::u16string_view units)
{
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        out += wchar_t(c);
    }
    return out;
}
} // namespace

Ref<Regex> Regex::New(Ref<String> pattern)
{
    if (pattern.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "pattern");
    CompiledPatterns& table = Compiled();
    int32_t index;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        std::u16string key(pattern->View());
        auto found = table.byText.find(key);
        if (found != table.byText.end())
            index = found->second;
        else
        {
            std::unique_ptr<const std::wregex> compiled;
            try
            {
                // Breadth-first matching: no recursion per character of the input.
                compiled = std::make_unique<const std::wregex>(
                    Characters(key), std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
            }
            catch (const std::regex_error& e)
            {
                std::string message = "parsing \"" + pattern->ToUtf8() + "\" - " + e.what();
                cilnat::RaiseArgument<ArgumentException>(message.c_str(), nullptr);
            }
            index = int32_t(table.patterns.size());
            table.patterns.push_back(std::move(compiled));
            table.byText.emplace(std::move(key), index);
        }
    }
    Ref<Regex> regex = cilnat::NewObject<Regex>();
    regex->pattern = pattern;
    regex->m_Compiled = index;
    return regex;
}

bool Regex::IsMatch(Ref<String> input)
{
    if (input.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "input");
    const std::wregex* compiled;
    {
        CompiledPatterns& table = Compiled();
        std::lock_guard<std::mutex> guard(table.lock);
        compiled = table.patterns.at(size_t(m_Compiled)).get();
    }
    return std::regex_search(Characters(input->View()), *compiled);
}
} // namespace System::Text::RegularExpressions
