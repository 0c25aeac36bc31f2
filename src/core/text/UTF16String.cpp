#include "core/text/UTF16String.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "core/text/UTF8.h"

UTF16String::UTF16String(MemLabelId label)
    : m_Data(nullptr), m_Length(0), m_OwnsData(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label)
    : m_Data(nullptr), m_Length(0), m_OwnsData(false), m_Label(label)
{
    AssignUTF8(utf8);
}

UTF16String::UTF16String(const UTF16String& other, MemLabelId label)
    : m_Data(nullptr), m_Length(0), m_OwnsData(false), m_Label(label)
{
    CopyUnits(other.m_Data, other.m_Length);
}

UTF16String::UTF16String(const UTF16String& other)
    : m_Data(nullptr), m_Length(0), m_OwnsData(false), m_Label(other.m_Label)
{
    CopyUnits(other.m_Data, other.m_Length);
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this == &other)
        return *this;
    // Copy first: the other string may borrow from our own buffer.
    const uint16_t* src = other.m_Data;
    const int32_t count = other.m_Length;
    uint16_t* fresh = nullptr;
    if (count > 0)
    {
        fresh = static_cast<uint16_t*>(TOLVA_MALLOC_ALIGNED(m_Label, static_cast<size_t>(count) * 2, 16));
        memcpy(fresh, src, static_cast<size_t>(count) * 2);
    }
    FreeOwned();
    m_Data = fresh;
    m_Length = count;
    m_OwnsData = fresh != nullptr;
    return *this;
}

UTF16String& UTF16String::operator=(const char* utf8)
{
    FreeOwned();
    AssignUTF8(utf8);
    return *this;
}

void UTF16String::BorrowScriptingString(const uint16_t* chars, int32_t length)
{
    FreeOwned();
    if (chars != nullptr && length > 0)
    {
        m_Data = const_cast<uint16_t*>(chars);
        m_Length = length;
    }
}

void UTF16String::FreeOwned()
{
    if (m_OwnsData && m_Data != nullptr)
        TOLVA_FREE(m_Label, m_Data);
    m_Data = nullptr;
    m_Length = 0;
    m_OwnsData = false;
}

void UTF16String::CopyUnits(const uint16_t* units, int32_t count)
{
    FreeOwned();
    if (units == nullptr || count <= 0)
        return;
    m_Data = static_cast<uint16_t*>(TOLVA_MALLOC_ALIGNED(m_Label, static_cast<size_t>(count) * 2, 16));
    memcpy(m_Data, units, static_cast<size_t>(count) * 2);
    m_Length = count;
    m_OwnsData = true;
}

void UTF16String::AssignUTF8(const char* utf8)
{
    const size_t n = utf8 != nullptr ? strlen(utf8) : 0;
    if (n == 0 || n > 0x7FFFFFFF)
        return;
    m_Data = static_cast<uint16_t*>(TOLVA_MALLOC_ALIGNED(m_Label, n * 2, 16));
    m_OwnsData = true;
    int32_t count = 0;
    ConvertUTF8ToUTF16(utf8, static_cast<int32_t>(n), m_Data, &count);
    m_Length = count;
}
