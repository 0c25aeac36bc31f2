#pragma once
// System.String: int32 length in UTF-16 units at byte 16, the units from byte 20, always
// followed by a terminating 0 unit. The runtime lays strings out itself, so the two fields
// are registered by the class library's list, not with CIL_FIELD.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "cilnat/Class.h"

namespace System
{
class Array;
class String : public Object
{
    CIL_CLASS(String, Object)
public:
    // From UTF-8 text (invalid sequences become U+FFFD). Raise on allocation failure.
    static cilnat::Ref<String> New(const char* utf8);
    static cilnat::Ref<String> New(std::string_view utf8);
    static cilnat::Ref<String> NewUtf16(const char16_t* units, int32_t length);
    static cilnat::Ref<String> Empty();

    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return &m_FirstChar; }
    char16_t* Chars() { return &m_FirstChar; }
    std::string ToUtf8() const;
    std::u16string_view View() const { return std::u16string_view(&m_FirstChar, size_t(m_Length)); }

    static bool CilEquals(const String* a, const String* b);
    cilnat::Ref<String> ToString() override;
    bool Equals(cilnat::Ref<Object> other) override;
    int32_t GetHashCode() override;

    // The operations of System.String (ordinal comparisons, invariant casing). Index and
    // length errors raise ArgumentOutOfRangeException as the class library does.
    static bool IsNullOrEmpty(cilnat::Ref<String> s) { return s.Get() == nullptr || s.Get()->m_Length == 0; }
    char16_t CharAt(int32_t index) const;   // IndexOutOfRangeException
    char16_t operator[](int32_t index) const { return CharAt(index); }
    cilnat::Ref<String> Substring(int32_t start) const;
    cilnat::Ref<String> Substring(int32_t start, int32_t length) const;
    int32_t IndexOf(char16_t c, int32_t start = 0) const;
    int32_t IndexOf(cilnat::Ref<String> value, int32_t start = 0) const;
    int32_t LastIndexOf(char16_t c) const;
    int32_t LastIndexOf(cilnat::Ref<String> value) const;
    bool Contains(cilnat::Ref<String> value) const { return IndexOf(value) >= 0; }
    bool StartsWith(cilnat::Ref<String> value) const;
    bool EndsWith(cilnat::Ref<String> value) const;
    cilnat::Ref<String> Replace(char16_t from, char16_t to) const;
    cilnat::Ref<String> Replace(cilnat::Ref<String> from, cilnat::Ref<String> to) const;
    cilnat::Ref<String> Trim() const;
    cilnat::Ref<String> TrimStart() const;
    cilnat::Ref<String> TrimEnd() const;
    cilnat::Ref<String> ToUpper() const;
    cilnat::Ref<String> ToLower() const;
    cilnat::Ref<String> Insert(int32_t index, cilnat::Ref<String> value) const;
    cilnat::Ref<String> Remove(int32_t start) const;
    cilnat::Ref<String> Remove(int32_t start, int32_t count) const;
    cilnat::Ref<String> PadLeft(int32_t width, char16_t pad = u' ') const;
    cilnat::Ref<String> PadRight(int32_t width, char16_t pad = u' ') const;
    // String[] of the parts between separators, empty parts kept.
    cilnat::Ref<Array> Split(char16_t separator) const;
    static int32_t CompareOrdinal(cilnat::Ref<String> a, cilnat::Ref<String> b);
    static cilnat::Ref<String> Join(cilnat::Ref<String> separator, cilnat::Ref<Array> values);

    // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces.
    // Arguments are boxed as needed. FormatException for a malformed format or an index
    // past the arguments.
    static cilnat::Ref<String> FormatObjects(cilnat::Ref<String> format, cilnat::Ref<Object>* args, int32_t count);
    template<class... A>
    static cilnat::Ref<String> Format(cilnat::Ref<String> format, const A&... args)
    {
        cilnat::Ref<Object> boxed[sizeof...(A) + 1] = {Argument(args)..., nullptr};
        return FormatObjects(format, boxed, int32_t(sizeof...(A)));
    }
    template<class... A>
    static cilnat::Ref<String> Format(const char* format, const A&... args)
    {
        return Format(New(format), args...);
    }
    // An argument of a formatting call as an object: text becomes a string, values box.
    template<class A>
    static cilnat::Ref<Object> Argument(const A& value)
    {
        if constexpr (std::is_convertible_v<const A&, const char*>)
            return New(static_cast<const char*>(value));
        else
            return cilnat::Ref<Object>(value);
    }

    int32_t m_Length;
    char16_t m_FirstChar;
};

// A + B, as the managed operator.
cilnat::Ref<String> Concat(cilnat::Ref<String> a, cilnat::Ref<String> b);
} // namespace System

namespace cilnat
{
// The text a value contributes to a string concatenation, as managed code's + gives it:
// null is empty, objects by ToString, numbers and booleans in the class library's form.
Ref<System::String> ConcatText(const char* utf8);
Ref<System::String> ConcatText(Ref<System::Object> value);
Ref<System::String> ConcatText(char16_t c);

// "Score: " + score + " of " + total, with strings, text literals, numbers and objects.
template<class T, class V>
Ref<System::String> operator+(const Ref<T>& text, const V& value)
    requires std::is_same_v<T, System::String>
{
    static_assert(!std::is_same_v<V, char>, "managed characters are char16_t: write u'c'");
    if constexpr (kIsRef<V>)
        return System::Concat(text, ConcatText(Ref<System::Object>(value)));
    else if constexpr (std::is_convertible_v<const V&, const char*>)
        return System::Concat(text, ConcatText(static_cast<const char*>(value)));
    else if constexpr (std::is_same_v<V, char16_t>)
        return System::Concat(text, ConcatText(value));
    else
        return System::Concat(text, ConcatText(Ref<System::Object>(value)));
}
template<class V, class T>
Ref<System::String> operator+(const V& value, const Ref<T>& text)
    requires(std::is_same_v<T, System::String> && !kIsRef<V>)
{
    static_assert(!std::is_same_v<V, char>, "managed characters are char16_t: write u'c'");
    if constexpr (std::is_convertible_v<const V&, const char*>)
        return System::Concat(ConcatText(static_cast<const char*>(value)), text);
    else if constexpr (std::is_same_v<V, char16_t>)
        return System::Concat(ConcatText(value), text);
    else
        return System::Concat(ConcatText(Ref<System::Object>(value)), text);
}
} // namespace cilnat

CIL_ASSERT_OFFSET(System::String, m_Length, 16)
CIL_ASSERT_OFFSET(System::String, m_FirstChar, 20)
