#pragma once
// System.String: int32 length in UTF-16 units at byte 16, the units from byte 20, always
// followed by a terminating 0 unit.
#include <cstdint>
#include <string>
#include <string_view>

#include "cilnat/Class.h"

namespace System
{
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

    int32_t m_Length;
    char16_t m_FirstChar;
};

// A + B, as the managed operator.
cilnat::Ref<String> Concat(cilnat::Ref<String> a, cilnat::Ref<String> b);
} // namespace System

CIL_ASSERT_OFFSET(System::String, m_Length, 16)
CIL_ASSERT_OFFSET(System::String, m_FirstChar, 20)
