/*
 * Scans UTF-16 text for the web request code: a caseless prefix test and a reader for the charset
 * of a content type. Both work on string views and fold ASCII letters through the same helper, so
 * the result does not depend on a locale. CharsetOf narrows its view step by step and builds a new
 * string only at the end.
 */
#include "api/web/WebText.h"

#include <string_view>

namespace api::web
{
using cilnat::Ref;
using System::String;

namespace
{
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
bool IsQuote(char16_t c) { return c == u'\'' || c == u'"'; }

template<class Predicate>
std::u16string_view TrimWhere(std::u16string_view text, Predicate trimmed)
{
    while (!text.empty() && trimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && trimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only the text is folded, so the needle must already be lower case. Adding to i in the loop
// condition, instead of subtracting sizes, avoids an unsigned wrap when the text is shorter than
// the needle.
size_t FindIgnoringCase(std::u16string_view text, std::u16string_view lowerNeedle)
{
    for (size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i)
    {
        size_t k = 0;
        while (k < lowerNeedle.size() && LowerAscii(text[i + k]) == lowerNeedle[k])
            ++k;
        if (k == lowerNeedle.size())
            return i;
    }
    return std::u16string_view::npos;
}
} // namespace

bool StartsWithIgnoringCase(const String& text, const char* prefix)
{
    std::u16string_view units = text.View();
    size_t i = 0;
    for (; prefix[i] != 0; ++i)
        if (i >= units.size() || LowerAscii(units[i]) != LowerAscii(char16_t(static_cast<unsigned char>(prefix[i]))))
            return false;
    return true;
}

Ref<String> CharsetOf(Ref<String> contentType)
{
    if (String::IsNullOrEmpty(contentType))
        return nullptr;
    std::u16string_view type = contentType->View();
    size_t parameter = FindIgnoringCase(type, u"charset");
    if (parameter == std::u16string_view::npos)
        return nullptr;
    // The search starts at the parameter, so the "=" of an earlier one is passed over: in
    // "text/html; q=1; charset=utf-8" the value is "utf-8", not "1".
    size_t equals = type.find(u'=', parameter);
    if (equals == std::u16string_view::npos)
        return nullptr;
    // Cut at the next parameter first: trimming quotes off text that still holds it would
    // leave the closing quote of a quoted value in the name.
    std::u16string_view name = type.substr(equals + 1);
    size_t semicolon = name.find(u';');
    if (semicolon != std::u16string_view::npos)
        name = name.substr(0, semicolon);
    // The last pass removes blanks that stood inside the quotes.
    name = TrimWhere(TrimWhere(TrimWhere(name, IsWhiteSpace), IsQuote), IsWhiteSpace);
    return String::NewUtf16(name.data(), int32_t(name.size()));
}
} // namespace api::web
