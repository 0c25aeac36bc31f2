// String operations and composite formatting, StringBuilder, encodings, Base64, console
// output and the collector entry of the class library.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Console.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/Convert.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Math.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Text/Encoding.h"
#include "cilnat/System/Text/StringBuilder.h"

namespace cilnat
{
int32_t StringHashCode(const System::String* s)
{
    // The class library's (non-randomised) string hash: two interleaved djb2-style lanes.
    uint32_t hash1 = 5381;
    uint32_t hash2 = hash1;
    const char16_t* p = s->Chars();
    int32_t n = s->Length();
    for (int32_t i = 0; i < n; i += 2)
    {
        hash1 = ((hash1 << 5) + hash1) ^ uint32_t(p[i]);
        if (i + 1 >= n)
            break;
        hash2 = ((hash2 << 5) + hash2) ^ uint32_t(p[i + 1]);
    }
    return int32_t(hash1 + hash2 * 1566083941u);
}

int32_t CompareOrdinal(const System::String* a, const System::String* b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    int32_t n = std::min(a->Length(), b->Length());
    for (int32_t i = 0; i < n; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return int32_t(a->Chars()[i]) - int32_t(b->Chars()[i]);
    return a->Length() - b->Length();
}
} // namespace cilnat

namespace System
{
using cilnat::Ref;

namespace
{
[[noreturn]] void RaiseOutOfRange(const char* message, const char* param)
{
    cilnat::RaiseArgument<ArgumentOutOfRangeException>(message, param);
}

Ref<String> FromView(std::u16string_view v)
{
    return String::NewUtf16(v.data(), int32_t(v.size()));
}

bool IsWhite(char16_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x85 || c == 0x2028 || c == 0x2029 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x3000 || c == 0x1680 || c == 0x202F || c == 0x205F;
}

char16_t ToUpperInvariant(char16_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    return c;
}
char16_t ToLowerInvariant(char16_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 32);
    return c;
}
} // namespace

bool String::Equals(Ref<Object> other)
{
    Object* o = other.Get();
    if (o == nullptr || o->GetClass() != GetClass())
        return false;
    return CilEquals(this, static_cast<String*>(o));
}

int32_t String::GetHashCode()
{
    return cilnat::StringHashCode(this);
}

char16_t String::CharAt(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(m_Length))
        cilnat::RaiseNew<IndexOutOfRangeException>();
    return Chars()[index];
}

Ref<String> String::Substring(int32_t start) const
{
    return Substring(start, m_Length - start);
}

Ref<String> String::Substring(int32_t start, int32_t length) const
{
    if (start < 0)
        RaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (start > m_Length)
        RaiseOutOfRange("startIndex cannot be larger than length of string.", "startIndex");
    if (length < 0)
        RaiseOutOfRange("Length cannot be less than zero.", "length");
    if (start > m_Length - length)
        RaiseOutOfRange("Index and length must refer to a location within the string.", "length");
    return FromView(View().substr(size_t(start), size_t(length)));
}

int32_t String::IndexOf(char16_t c, int32_t start) const
{
    if (start < 0 || start > m_Length)
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "startIndex");
    size_t i = View().find(c, size_t(start));
    return i == std::u16string_view::npos ? -1 : int32_t(i);
}

int32_t String::IndexOf(Ref<String> value, int32_t start) const
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    if (start < 0 || start > m_Length)
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "startIndex");
    size_t i = View().find(value->View(), size_t(start));
    return i == std::u16string_view::npos ? -1 : int32_t(i);
}

int32_t String::LastIndexOf(char16_t c) const
{
    size_t i = View().rfind(c);
    return i == std::u16string_view::npos ? -1 : int32_t(i);
}

int32_t String::LastIndexOf(Ref<String> value) const
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    size_t i = View().rfind(value->View());
    return i == std::u16string_view::npos ? -1 : int32_t(i);
}

bool String::StartsWith(Ref<String> value) const
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    return View().substr(0, size_t(value->Length())) == value->View();
}

bool String::EndsWith(Ref<String> value) const
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    return value->Length() <= m_Length && View().substr(size_t(m_Length - value->Length())) == value->View();
}

Ref<String> String::Replace(char16_t from, char16_t to) const
{
    Ref<String> copy = FromView(View());
    for (int32_t i = 0; i < m_Length; ++i)
        if (copy->Chars()[i] == from)
            copy->Chars()[i] = to;
    return copy;
}

Ref<String> String::Replace(Ref<String> from, Ref<String> to) const
{
    if (from.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "oldValue");
    if (from->Length() == 0)
        cilnat::RaiseArgument<ArgumentException>("String cannot be of zero length.", "oldValue");
    std::u16string out;
    std::u16string_view v = View();
    std::u16string_view f = from->View();
    std::u16string_view t = to.Get() ? to->View() : std::u16string_view();
    size_t pos = 0;
    for (;;)
    {
        size_t hit = v.find(f, pos);
        if (hit == std::u16string_view::npos)
            break;
        out.append(v.substr(pos, hit - pos));
        out.append(t);
        pos = hit + f.size();
    }
    out.append(v.substr(pos));
    return FromView(out);
}

Ref<String> String::Trim() const
{
    std::u16string_view v = View();
    while (!v.empty() && IsWhite(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsWhite(v.back()))
        v.remove_suffix(1);
    return FromView(v);
}

Ref<String> String::TrimStart() const
{
    std::u16string_view v = View();
    while (!v.empty() && IsWhite(v.front()))
        v.remove_prefix(1);
    return FromView(v);
}

Ref<String> String::TrimEnd() const
{
    std::u16string_view v = View();
    while (!v.empty() && IsWhite(v.back()))
        v.remove_suffix(1);
    return FromView(v);
}

Ref<String> String::ToUpper() const
{
    Ref<String> copy = FromView(View());
    for (int32_t i = 0; i < m_Length; ++i)
        copy->Chars()[i] = ToUpperInvariant(copy->Chars()[i]);
    return copy;
}

Ref<String> String::ToLower() const
{
    Ref<String> copy = FromView(View());
    for (int32_t i = 0; i < m_Length; ++i)
        copy->Chars()[i] = ToLowerInvariant(copy->Chars()[i]);
    return copy;
}

Ref<String> String::Insert(int32_t index, Ref<String> value) const
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    if (index < 0 || index > m_Length)
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "startIndex");
    std::u16string out(View().substr(0, size_t(index)));
    out.append(value->View());
    out.append(View().substr(size_t(index)));
    return FromView(out);
}

Ref<String> String::Remove(int32_t start) const
{
    if (start < 0)
        RaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (start >= m_Length)
        RaiseOutOfRange("startIndex must be less than length of string.", "startIndex");
    return FromView(View().substr(0, size_t(start)));
}

Ref<String> String::Remove(int32_t start, int32_t count) const
{
    if (start < 0)
        RaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (count < 0)
        RaiseOutOfRange("Count cannot be less than zero.", "count");
    if (count > m_Length - start)
        RaiseOutOfRange("Index and count must refer to a location within the string.", "count");
    std::u16string out(View().substr(0, size_t(start)));
    out.append(View().substr(size_t(start + count)));
    return FromView(out);
}

Ref<String> String::PadLeft(int32_t width, char16_t pad) const
{
    if (width < 0)
        RaiseOutOfRange("Non-negative number required.", "totalWidth");
    if (width <= m_Length)
        return FromView(View());
    std::u16string out(size_t(width - m_Length), pad);
    out.append(View());
    return FromView(out);
}

Ref<String> String::PadRight(int32_t width, char16_t pad) const
{
    if (width < 0)
        RaiseOutOfRange("Non-negative number required.", "totalWidth");
    if (width <= m_Length)
        return FromView(View());
    std::u16string out(View());
    out.append(size_t(width - m_Length), pad);
    return FromView(out);
}

Ref<Array> String::Split(char16_t separator) const
{
    std::u16string_view v = View();
    int32_t parts = 1;
    for (char16_t c : v)
        if (c == separator)
            ++parts;
    Ref<Array> result = Array::New(GetClass(), parts);
    size_t start = 0;
    for (int32_t k = 0; k < parts; ++k)
    {
        size_t end = v.find(separator, start);
        if (end == std::u16string_view::npos)
            end = v.size();
        result->At<String*>(k) = FromView(v.substr(start, end - start)).Get();
        start = end + 1;
    }
    return result;
}

int32_t String::CompareOrdinal(Ref<String> a, Ref<String> b)
{
    return cilnat::CompareOrdinal(a.Get(), b.Get());
}

Ref<String> String::Join(Ref<String> separator, Ref<Array> values)
{
    if (values.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    std::u16string out;
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        if (i != 0 && separator.Get() != nullptr)
            out.append(separator->View());
        Object* item = values->At<Object*>(i);
        if (item != nullptr)
        {
            Ref<String> text = String::New(cilnat::FormatObject(item, ""));
            out.append(text->View());
        }
    }
    return FromView(out);
}

Ref<String> String::FormatObjects(Ref<String> format, Ref<Object>* args, int32_t count)
{
    if (format.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "format");
    static const char* kBadFormat = "Input string was not in a correct format.";
    std::u16string_view f = format->View();
    std::u16string out;
    size_t i = 0;
    while (i < f.size())
    {
        char16_t c = f[i];
        if (c == '}')
        {
            if (i + 1 < f.size() && f[i + 1] == '}')
            {
                out += u'}';
                i += 2;
                continue;
            }
            cilnat::RaiseNew<FormatException>(kBadFormat);
        }
        if (c != '{')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '{')
        {
            out += u'{';
            i += 2;
            continue;
        }
        ++i;
        // Index.
        if (i >= f.size() || f[i] < '0' || f[i] > '9')
            cilnat::RaiseNew<FormatException>(kBadFormat);
        int32_t index = 0;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9' && index < 1000000)
            index = index * 10 + (f[i++] - '0');
        while (i < f.size() && f[i] == ' ')
            ++i;
        // Alignment.
        int32_t width = 0;
        bool left = false;
        if (i < f.size() && f[i] == ',')
        {
            ++i;
            while (i < f.size() && f[i] == ' ')
                ++i;
            if (i < f.size() && f[i] == '-')
            {
                left = true;
                ++i;
            }
            if (i >= f.size() || f[i] < '0' || f[i] > '9')
                cilnat::RaiseNew<FormatException>(kBadFormat);
            while (i < f.size() && f[i] >= '0' && f[i] <= '9' && width < 1000000)
                width = width * 10 + (f[i++] - '0');
            while (i < f.size() && f[i] == ' ')
                ++i;
        }
        // Format string.
        std::string itemFormat;
        if (i < f.size() && f[i] == ':')
        {
            ++i;
            while (i < f.size() && f[i] != '}')
            {
                if (f[i] == '{')
                    cilnat::RaiseNew<FormatException>(kBadFormat);
                itemFormat += char(f[i] < 0x80 ? f[i] : '?');
                ++i;
            }
        }
        if (i >= f.size() || f[i] != '}')
            cilnat::RaiseNew<FormatException>(kBadFormat);
        ++i;
        if (index >= count)
            cilnat::RaiseNew<FormatException>(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        Ref<String> text = String::New(cilnat::FormatObject(args[index].Get(), itemFormat));
        int32_t pad = width - text->Length();
        if (pad > 0 && !left)
            out.append(size_t(pad), u' ');
        out.append(text->View());
        if (pad > 0 && left)
            out.append(size_t(pad), u' ');
    }
    return FromView(out);
}

// ---- StringBuilder -------------------------------------------------------------------
namespace Text
{
Ref<StringBuilder> StringBuilder::New(int32_t capacity)
{
    if (capacity < 0)
        RaiseOutOfRange("'capacity' must be greater than zero.", "capacity");
    Ref<StringBuilder> sb = cilnat::NewObject<StringBuilder>();
    sb->m_ChunkChars = cilnat::Array<char16_t>::New(capacity > 0 ? capacity : 16);
    return sb;
}

Ref<StringBuilder> StringBuilder::New(Ref<String> value)
{
    Ref<StringBuilder> sb = New(value.Get() ? std::max(16, value->Length()) : 16);
    sb->Append(value);
    return sb;
}

void StringBuilder::Reserve(int32_t total)
{
    int32_t capacity = m_ChunkChars.Get() ? m_ChunkChars->Length() : 0;
    if (total <= capacity)
        return;
    int32_t grown = capacity > INT32_MAX / 2 ? INT32_MAX : std::max(capacity * 2, 16);
    if (grown < total)
        grown = total;
    auto chars = cilnat::Array<char16_t>::New(grown);
    if (m_ChunkLength > 0)
        std::memcpy(chars->Data(), m_ChunkChars->Data(), size_t(m_ChunkLength) * 2);
    m_ChunkChars = chars;
}

void StringBuilder::AppendUnits(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return;
    if (int64_t(m_ChunkLength) + count > INT32_MAX)
        RaiseOutOfRange("Capacity exceeds maximum capacity.", "requiredLength");
    Reserve(m_ChunkLength + count);
    std::memcpy(m_ChunkChars->Data() + size_t(m_ChunkLength) * 2, units, size_t(count) * 2);
    m_ChunkLength += count;
}

void StringBuilder::SetLength(int32_t length)
{
    if (length < 0)
        RaiseOutOfRange("Length cannot be less than zero.", "length");
    Reserve(length);
    if (length > m_ChunkLength)
        std::memset(m_ChunkChars->Data() + size_t(m_ChunkLength) * 2, 0, size_t(length - m_ChunkLength) * 2);
    m_ChunkLength = length;
}

char16_t StringBuilder::CharAt(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(m_ChunkLength))
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "index");
    return reinterpret_cast<const char16_t*>(m_ChunkChars.Get()->Data())[index];
}

StringBuilder* StringBuilder::Append(Ref<String> value)
{
    if (value.Get() != nullptr)
        AppendUnits(value->Chars(), value->Length());
    return this;
}

StringBuilder* StringBuilder::Append(const char* utf8)
{
    return Append(String::New(utf8));
}

StringBuilder* StringBuilder::Append(char16_t c)
{
    AppendUnits(&c, 1);
    return this;
}

StringBuilder* StringBuilder::Append(char16_t c, int32_t repeat)
{
    if (repeat < 0)
        RaiseOutOfRange("Count cannot be less than zero.", "repeatCount");
    for (int32_t i = 0; i < repeat; ++i)
        AppendUnits(&c, 1);
    return this;
}

StringBuilder* StringBuilder::Append(Ref<Object> value)
{
    if (value.Get() != nullptr)
        Append(String::New(cilnat::FormatObject(value.Get(), "")));
    return this;
}

StringBuilder* StringBuilder::Insert(int32_t index, Ref<String> value)
{
    if (uint32_t(index) > uint32_t(m_ChunkLength))
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "index");
    if (value.Get() == nullptr || value->Length() == 0)
        return this;
    int32_t n = value->Length();
    Reserve(m_ChunkLength + n);
    uint8_t* data = m_ChunkChars->Data();
    std::memmove(data + size_t(index + n) * 2, data + size_t(index) * 2, size_t(m_ChunkLength - index) * 2);
    std::memcpy(data + size_t(index) * 2, value->Chars(), size_t(n) * 2);
    m_ChunkLength += n;
    return this;
}

StringBuilder* StringBuilder::Remove(int32_t start, int32_t length)
{
    if (length < 0)
        RaiseOutOfRange("Length cannot be less than zero.", "length");
    if (start < 0)
        RaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (length > m_ChunkLength - start)
        RaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                        "index");
    uint8_t* data = m_ChunkChars->Data();
    std::memmove(data + size_t(start) * 2, data + size_t(start + length) * 2, size_t(m_ChunkLength - start - length) * 2);
    m_ChunkLength -= length;
    return this;
}

StringBuilder* StringBuilder::Replace(Ref<String> from, Ref<String> to)
{
    Ref<String> current = ToString();
    Ref<String> replaced = current->Replace(from, to);
    m_ChunkLength = 0;
    return Append(replaced);
}

StringBuilder* StringBuilder::Clear()
{
    m_ChunkLength = 0;
    return this;
}

Ref<String> StringBuilder::ToString()
{
    if (m_ChunkLength == 0)
        return String::Empty();
    return String::NewUtf16(reinterpret_cast<const char16_t*>(m_ChunkChars->Data()), m_ChunkLength);
}

// ---- Encodings ---------------------------------------------------------------------------
namespace
{
Ref<Encoding> gEncodings[4];
std::once_flag gEncodingsOnce;

Ref<Encoding> EncodingOf(int32_t kind)
{
    std::call_once(gEncodingsOnce, [] {
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Encoding> e = cilnat::NewObject<Encoding>();
            e->m_Kind = k;
            gEncodings[k] = e;
        }
    });
    return gEncodings[kind];
}

Ref<Array> NewBytes(int32_t count)
{
    return Array::New(cilnat::ClassSlot<uint8_t>(), count);
}
} // namespace

Ref<Encoding> Encoding::UTF8() { return EncodingOf(kUtf8); }
Ref<Encoding> Encoding::ASCII() { return EncodingOf(kAscii); }
Ref<Encoding> Encoding::Unicode() { return EncodingOf(kUtf16); }
Ref<Encoding> Encoding::Latin1() { return EncodingOf(kLatin1); }

int32_t Encoding::CodePage() const
{
    const int32_t kCodePages[] = {65001, 20127, 1200, 28591};
    return kCodePages[m_Kind];
}

Ref<String> Encoding::get_WebName()
{
    const char* const kWebNames[] = {"utf-8", "us-ascii", "utf-16", "iso-8859-1"};
    return String::New(kWebNames[m_Kind]);
}

int32_t Encoding::GetByteCount(Ref<String> text)
{
    return GetBytes(text)->Length();
}

Ref<Array> Encoding::GetBytes(Ref<String> text)
{
    if (text.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "s");
    int32_t n = text->Length();
    if (m_Kind == kUtf8)
    {
        std::string utf8 = text->ToUtf8();
        Ref<Array> bytes = NewBytes(int32_t(utf8.size()));
        std::memcpy(bytes->Data(), utf8.data(), utf8.size());
        return bytes;
    }
    if (m_Kind == kAscii || m_Kind == kLatin1)
    {
        // One byte per unit; what the code page lacks becomes '?'.
        const char16_t limit = m_Kind == kAscii ? 0x80 : 0x100;
        Ref<Array> bytes = NewBytes(n);
        for (int32_t i = 0; i < n; ++i)
        {
            char16_t c = text->Chars()[i];
            bytes->Data()[i] = c < limit ? uint8_t(c) : uint8_t('?');
        }
        return bytes;
    }
    Ref<Array> bytes = NewBytes(n * 2);
    for (int32_t i = 0; i < n; ++i)
    {
        char16_t c = text->Chars()[i];
        bytes->Data()[2 * i] = uint8_t(c & 0xFF);
        bytes->Data()[2 * i + 1] = uint8_t(c >> 8);
    }
    return bytes;
}

Ref<String> Encoding::GetString(Ref<Array> bytes)
{
    if (bytes.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "bytes");
    return GetString(bytes, 0, bytes->Length());
}

Ref<String> Encoding::GetString(Ref<Array> bytes, int32_t index, int32_t count)
{
    if (bytes.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "bytes");
    if (index < 0 || count < 0)
        RaiseOutOfRange("Non-negative number required.", index < 0 ? "index" : "count");
    if (bytes->Length() - index < count)
        RaiseOutOfRange("Index and count must refer to a location within the buffer.", "bytes");
    const uint8_t* p = bytes->Data() + index;
    if (m_Kind == kUtf8)
        return String::New(std::string_view(reinterpret_cast<const char*>(p), size_t(count)));
    if (m_Kind == kAscii || m_Kind == kLatin1)
    {
        std::u16string out;
        for (int32_t i = 0; i < count; ++i)
            out += p[i] < 0x80 || m_Kind == kLatin1 ? char16_t(p[i]) : u'?';
        return FromView(out);
    }
    std::u16string out;
    for (int32_t i = 0; i + 1 < count; i += 2)
        out += char16_t(p[i] | (p[i + 1] << 8));
    if (count % 2 != 0)
        out += u'\xFFFD';
    return FromView(out);
}
} // namespace Text

// ---- Convert -------------------------------------------------------------------------------
namespace
{
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

Ref<String> Convert::ToBase64String(Ref<Array> bytes)
{
    if (bytes.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "inArray");
    return ToBase64String(bytes, 0, bytes->Length());
}

Ref<String> Convert::ToBase64String(Ref<Array> bytes, int32_t offset, int32_t length)
{
    if (bytes.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "inArray");
    if (offset < 0 || length < 0)
        RaiseOutOfRange("Value must be positive.", offset < 0 ? "offset" : "length");
    if (offset > bytes->Length() - length)
        RaiseOutOfRange("Offset and length must refer to a position in the string.", "offset");
    const uint8_t* p = bytes->Data() + offset;
    std::string out;
    out.reserve(size_t(length + 2) / 3 * 4);
    int32_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (length - i == 1)
    {
        uint32_t v = uint32_t(p[i]) << 16;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += "==";
    }
    else if (length - i == 2)
    {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += '=';
    }
    return String::New(out);
}

Ref<Array> Convert::FromBase64String(Ref<String> text)
{
    if (text.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "s");
    static const char* kBadChar =
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
        "characters, or an illegal character among the padding characters. ";
    std::string symbols;
    for (char16_t c : text->View())
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        symbols += c < 0x80 ? char(c) : '\x01';
    }
    if (symbols.size() % 4 != 0)
        cilnat::RaiseNew<FormatException>("Invalid length for a Base-64 char array or string.");
    size_t padding = 0;
    while (padding < symbols.size() && symbols[symbols.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2)
        cilnat::RaiseNew<FormatException>(kBadChar);
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < symbols.size() - padding; ++i)
    {
        const char* hit = std::strchr(kBase64, symbols[i]);
        if (symbols[i] == '\0' || hit == nullptr)
            cilnat::RaiseNew<FormatException>(kBadChar);
        acc = acc << 6 | uint32_t(hit - kBase64);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    Ref<Array> bytes = Array::New(cilnat::ClassSlot<uint8_t>(), int32_t(out.size()));
    if (!out.empty())
        std::memcpy(bytes->Data(), out.data(), out.size());
    return bytes;
}

int32_t Convert::ToInt32(double value)
{
    if (value >= -2147483648.5 && value < 2147483647.5)
    {
        double rounded = Math::Round(value);
        return int32_t(rounded);
    }
    cilnat::RaiseNew<OverflowException>("Value was either too large or too small for an Int32.");
}

int32_t Convert::ToInt32(Ref<String> text)
{
    if (text.Get() == nullptr)
        return 0;
    return Int32::Parse(text);
}

double Convert::ToDouble(Ref<String> text)
{
    if (text.Get() == nullptr)
        return 0;
    return Double::Parse(text);
}

Ref<String> Convert::ToString(int32_t value, int32_t toBase)
{
    if (toBase != 2 && toBase != 8 && toBase != 10 && toBase != 16)
        cilnat::RaiseNew<ArgumentException>("Invalid Base.");
    if (toBase == 10)
        return Int32::ToString(value);
    uint32_t v = uint32_t(value);
    std::string out;
    do
    {
        out.insert(out.begin(), "0123456789abcdef"[v % uint32_t(toBase)]);
        v /= uint32_t(toBase);
    } while (v != 0);
    return String::New(out);
}

// ---- Console and GC ------------------------------------------------------------------
namespace
{
std::mutex gConsoleMutex;
Console::Sink gSink = nullptr;
void* gSinkUser = nullptr;

void WriteText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    if (gSink != nullptr)
        gSink(text.data(), text.size(), gSinkUser);
    else
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}
} // namespace

void Console::SetSink(Sink sink, void* user)
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    gSink = sink;
    gSinkUser = user;
}

namespace
{
// In the data segment, which the collector scans.
IO::TextWriter* gOut = nullptr;

IO::TextWriter* CurrentOut() { return __atomic_load_n(&gOut, __ATOMIC_ACQUIRE); }
} // namespace

void Console::SetOut(Ref<IO::TextWriter> writer)
{
    if (writer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "newOut");
    __atomic_store_n(&gOut, writer.Get(), __ATOMIC_RELEASE);
}

void Console::ResetOut() { __atomic_store_n(&gOut, static_cast<IO::TextWriter*>(nullptr), __ATOMIC_RELEASE); }

Ref<IO::TextWriter> Console::Out() { return Ref<IO::TextWriter>(CurrentOut()); }

void Console::Write(Ref<String> text)
{
    if (IO::TextWriter* out = CurrentOut())
        out->Write(text);
    else if (text.Get() != nullptr)
        WriteText(text->ToUtf8());
}

void Console::Write(const char* utf8)
{
    if (CurrentOut() != nullptr)
        Write(String::New(utf8 ? utf8 : ""));
    else
        WriteText(utf8 ? utf8 : "");
}

void Console::WriteLine(Ref<String> text)
{
    if (IO::TextWriter* out = CurrentOut())
        out->WriteLine(text);
    else
        WriteText((text.Get() ? text->ToUtf8() : std::string()) + "\n");
}

void Console::WriteLine(const char* utf8)
{
    if (CurrentOut() != nullptr)
        WriteLine(String::New(utf8 ? utf8 : ""));
    else
        WriteText(std::string(utf8 ? utf8 : "") + "\n");
}

void Console::WriteLine()
{
    if (IO::TextWriter* out = CurrentOut())
        out->WriteLine();
    else
        WriteText("\n");
}

void GC::Collect()
{
    RuntimeApiGcCollect(0);
}

void GC::WaitForPendingFinalizers()
{
    RuntimeApiRunFinalizers();
}
} // namespace System
