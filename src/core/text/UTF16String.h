#pragma once
// A holder of UTF-16 text: owned (allocated under its label) or borrowed (never freed).
#include <cstdint>

#include "core/memory/MemLabel.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelId label = kMemUTF16String);
    UTF16String(const char* utf8, MemLabelId label);
    UTF16String(const UTF16String& other, MemLabelId label);
    UTF16String(const UTF16String& other);
    ~UTF16String();

    UTF16String& operator=(const UTF16String& other);
    // Assigns the UTF-8 text converted.
    UTF16String& operator=(const char* utf8);

    // Borrows a managed string's characters (no copy). A null or empty string gives an empty holder.
    void BorrowScriptingString(const uint16_t* chars, int32_t length);

    const uint16_t* data() const { return m_Data; }
    int32_t length() const { return m_Length; }
    bool owns_data() const { return m_OwnsData; }
    MemLabelId label() const { return m_Label; }

private:
    void FreeOwned();
    void CopyUnits(const uint16_t* units, int32_t count);
    void AssignUTF8(const char* utf8);

    uint16_t* m_Data;
    int32_t m_Length;
    bool m_OwnsData;
    MemLabelId m_Label;
};
