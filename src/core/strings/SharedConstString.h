#pragma once
// An immutable reference-counted string. Texts of the built-in common-string buffer are
// used in place and never counted; any other text lives in a block whose 8-byte header
// (atomic int32 count, int32 label) sits just before the characters.
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

class SharedConstString
{
public:
    SharedConstString() : m_Text(nullptr) {}
    explicit SharedConstString(const char* text, MemLabelId label = kMemString) : m_Text(nullptr) { Assign(text, label); }
    SharedConstString(const SharedConstString& other) : m_Text(nullptr) { Share(other); }
    SharedConstString(SharedConstString&& other) noexcept : m_Text(other.m_Text) { other.m_Text = nullptr; }
    ~SharedConstString() { Release(); }

    SharedConstString& operator=(const SharedConstString& other)
    {
        Share(other);
        return *this;
    }
    SharedConstString& operator=(SharedConstString&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Text = other.m_Text;
            other.m_Text = nullptr;
        }
        return *this;
    }

    // A common string is used in place; any other text is copied into a counted block.
    void Assign(const char* text, MemLabelId label = kMemString);
    void Share(const SharedConstString& other);
    void Release();
    // Points at the built-in empty string.
    void ResetToEmpty();

    const char* c_str() const { return m_Text; }
    bool IsNull() const { return m_Text == nullptr; }
    bool IsStatic() const;
    // The reference count of an allocated text; 0 for null or static text.
    int32_t GetRefCount() const;

private:
    const char* m_Text;
};
