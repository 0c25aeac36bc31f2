#pragma once
// System.Char: the class library's character tests and case mappings for one UTF-16 unit,
// answered from the C library's Unicode tables (the C.UTF-8 locale), invariant of the culture.
#include <locale.h>
#include <wctype.h>

namespace System
{
struct Char
{
    static bool IsLetter(char16_t c)
    {
        if (c < 0x80)
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return IsSurrogate(c) ? false : ::iswalpha_l(wint_t(c), Locale()) != 0;
    }
    static bool IsUpper(char16_t c)
    {
        if (c < 0x80)
            return c >= 'A' && c <= 'Z';
        return IsSurrogate(c) ? false : ::iswupper_l(wint_t(c), Locale()) != 0;
    }
    static bool IsLower(char16_t c)
    {
        if (c < 0x80)
            return c >= 'a' && c <= 'z';
        return IsSurrogate(c) ? false : ::iswlower_l(wint_t(c), Locale()) != 0;
    }
    // Mappings that leave the basic plane, or have none, keep the character.
    static char16_t ToUpper(char16_t c) { return Mapped(c, ::towupper_l(wint_t(c), Locale())); }
    static char16_t ToLower(char16_t c) { return Mapped(c, ::towlower_l(wint_t(c), Locale())); }

private:
    static bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    static char16_t Mapped(char16_t c, wint_t mapped) { return IsSurrogate(c) || mapped > 0xFFFF ? c : char16_t(mapped); }
    static locale_t Locale()
    {
        static const locale_t locale = [] {
            locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
            return made != locale_t(0) ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
        }();
        return locale;
    }
};
} // namespace System
