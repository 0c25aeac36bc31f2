#pragma once
// System.Text.StringBuilder: a growable buffer of UTF-16 units in a managed char array.
#include "cilnat/System/Array.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/String.h"

namespace System::Text
{
class StringBuilder : public Object
{
    CIL_CLASS(StringBuilder, Object)
public:
    StringBuilder() {}
    static cilnat::Ref<StringBuilder> New(int32_t capacity = 16);
    static cilnat::Ref<StringBuilder> New(cilnat::Ref<String> value);

    int32_t Length() const { return m_ChunkLength; }
    // Shortens (or pads with zero units) to the given length.
    void SetLength(int32_t length);
    char16_t CharAt(int32_t index) const;

    StringBuilder* Append(cilnat::Ref<String> value);
    StringBuilder* Append(const char* utf8);
    StringBuilder* Append(char16_t c);
    StringBuilder* Append(char16_t c, int32_t repeat);
    StringBuilder* Append(int32_t value) { return Append(System::Int32::ToString(value)); }
    StringBuilder* Append(int64_t value) { return Append(System::Int64::ToString(value)); }
    StringBuilder* Append(float value) { return Append(System::Single::ToString(value)); }
    StringBuilder* Append(double value) { return Append(System::Double::ToString(value)); }
    StringBuilder* Append(bool value) { return Append(System::Boolean::ToString(value)); }
    StringBuilder* Append(cilnat::Ref<Object> value);
    StringBuilder* AppendLine() { return Append(u'\n'); }
    StringBuilder* AppendLine(cilnat::Ref<String> value) { return Append(value)->Append(u'\n'); }
    template<class... A>
    StringBuilder* AppendFormat(const char* format, const A&... args)
    {
        return Append(String::Format(format, args...));
    }
    StringBuilder* Insert(int32_t index, cilnat::Ref<String> value);
    StringBuilder* Remove(int32_t start, int32_t length);
    StringBuilder* Replace(cilnat::Ref<String> from, cilnat::Ref<String> to);
    StringBuilder* Clear();
    cilnat::Ref<String> ToString() override;

    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<char16_t>>, m_ChunkChars);
    CIL_FIELD(internal, int32_t, m_ChunkLength);

private:
    void AppendUnits(const char16_t* units, int32_t count);
    void Reserve(int32_t total);
};
} // namespace System::Text
