// The class-library image "mscorlib.dll": the classes the runtime itself needs, and the
// bodies of Object, String and Array.
#include <cstring>

#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace
{
// Decodes UTF-8 into UTF-16; an invalid or truncated sequence becomes U+FFFD. Writes
// nothing when out is null and returns the number of units.
int64_t Utf8ToUtf16(const char* text, size_t length, char16_t* out)
{
    // Unsigned bytes keep the range tests and shifts below right: as signed char, a byte of 0x80
    // or more could be negative and pass the test for ASCII.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    int64_t n = 0;
    // Counts a unit whether or not it is stored, so a sizing pass with a null out and a later
    // filling pass over the same text reach the same total.
    auto put = [&](char16_t u) {
        if (out)
            out[n] = u;
        ++n;
    };
    while (p < end)
    {
        uint32_t c = *p;
        int extra;
        // Smallest code point that a sequence of this length may carry. It rejects overlong forms:
        // C0 80 decodes to 0, which is below 0x80, and so becomes U+FFFD instead of a hidden NUL.
        uint32_t min;
        if (c < 0x80)
        {
            put(char16_t(c));
            ++p;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
            extra = 1, c &= 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, c &= 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, c &= 0x07, min = 0x10000;
        else
        {
            // The byte cannot start a sequence: it is a stray continuation byte (0x80 to 0xBF) or
            // 0xF8 and above. One U+FFFD is written for that single byte and decoding resumes at
            // the next.
            put(0xFFFD);
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        int i = 0;
        // Stops at the end of the text or at the first byte that is not a continuation, leaving i
        // below extra. That byte is not consumed, since it may start a character of its own.
        for (; i < extra && q < end && (*q & 0xC0) == 0x80; ++i, ++q)
            c = (c << 6) | (*q & 0x3F);
        // Four rejections: too few continuation bytes, an overlong form, a value past the last
        // Unicode code point, and a surrogate, which UTF-8 may not encode.
        if (i < extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            put(0xFFFD);
            // The lead byte and the continuation bytes already taken share one U+FFFD. For E2 82
            // 41, q stops at 41, so the output is U+FFFD followed by 'A'. The position moves at
            // least one byte, so the loop ends on malformed input too.
            p = q > p + 1 ? q : p + 1;
            continue;
        }
        p = q;
        if (c >= 0x10000)
        {
            // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600; its top ten
            // bits are 0x3D and its low ten 0x200, giving D83D DE00.
            c -= 0x10000;
            put(char16_t(0xD800 + (c >> 10)));
            put(char16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            put(char16_t(c));
    }
    return n;
}
} // namespace

namespace System
{
cilnat::Ref<String> Object::ToString()
{
    // A boxed object holds its value 16 bytes past its own address. The valueToString hook takes
    // that inner pointer, not the object.
    cilnat::ClassInfo* klass = GetClass();
    // Boxed numbers, booleans, chars and enums print their value; value types with a
    // ToString of their own run it on the boxed value.
    if (klass != nullptr && klass->valueToString != nullptr)
        return cilnat::Ref<String>::FromObject(klass->valueToString(reinterpret_cast<const char*>(this) + 16));
    // A value type without a hook is formatted from its boxed value. Reference objects that do not
    // override this method fall through to their class's full name.
    if (klass != nullptr && klass->isValueType)
        return String::New(cilnat::FormatObject(this, ""));
    return String::New(klass ? klass->fullName.c_str() : "System.Object");
}

cilnat::Ref<Object> Object::MemberwiseClone()
{
    return cilnat::Ref<Object>::FromObject(cilnat::CloneObject(this));
}

cilnat::Ref<String> String::New(std::string_view utf8)
{
    // The text is decoded twice: this pass measures it, because a string's length must be known
    // when it is allocated, and the second writes exactly that many units.
    int64_t units = Utf8ToUtf16(utf8.data(), utf8.size(), nullptr);
    // Lengths are stored as int32_t, so the 64-bit count is tested before the cast below can
    // truncate it.
    if (units > INT32_MAX)
        cilnat::RaiseNew<OutOfMemoryException>();
    String* string = cilnat::AllocateString(int32_t(units));
    Utf8ToUtf16(utf8.data(), utf8.size(), string->Chars());
    return string;
}

cilnat::Ref<String> String::New(const char* utf8)
{
    // Null is replaced first, because building a string_view from a null pointer is undefined.
    return New(std::string_view(utf8 ? utf8 : ""));
}

cilnat::Ref<String> String::NewUtf16(const char16_t* units, int32_t length)
{
    // Length counts 16-bit units, not characters, hence the doubling for memcpy. Units are copied
    // unchecked, so unpaired surrogates survive, and the pointer is not read when length is 0.
    String* string = cilnat::AllocateString(length);
    if (length > 0)
        std::memcpy(string->Chars(), units, size_t(length) * 2);
    return string;
}

cilnat::Ref<String> String::Empty()
{
    return cilnat::AllocateString(0);
}

std::string String::ToUtf8() const
{
    std::string out;
    // A lower bound, since a unit yields at least one byte; text beyond ASCII makes the buffer
    // grow.
    out.reserve(size_t(m_Length));
    const char16_t* s = Chars();
    for (int32_t i = 0; i < m_Length; ++i)
    {
        uint32_t c = s[i];
        // A high surrogate joins the next unit only if that unit exists and is a low surrogate.
        // Any other surrogate becomes U+FFFD, so a string with unpaired halves does not survive a
        // round trip through UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < m_Length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        {
            // The reverse of the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment then skips the low half, which would otherwise be read
            // again as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool String::CilEquals(const String* a, const String* b)
{
    // Identity comes first, so two nulls are equal. After the next test both pointers are
    // non-null, which the View() calls need.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->View() == b->View();
}

cilnat::Ref<String> String::ToString()
{
    return this;
}

cilnat::Ref<String> Concat(cilnat::Ref<String> a, cilnat::Ref<String> b)
{
    // A null operand counts as an empty string, as in managed concatenation.
    int32_t la = a.Get() ? a.Get()->Length() : 0;
    int32_t lb = b.Get() ? b.Get()->Length() : 0;
    // The sum is taken in 64 bits, because two lengths of 1,500,000,000 would overflow int32_t
    // before the comparison.
    if (int64_t(la) + lb > INT32_MAX)
        cilnat::RaiseNew<OutOfMemoryException>();
    String* s = cilnat::AllocateString(la + lb);
    // A zero length may mean a null operand, so these tests also keep Chars() from being called on
    // null.
    if (la)
        std::memcpy(s->Chars(), a.Get()->Chars(), size_t(la) * 2);
    if (lb)
        std::memcpy(s->Chars() + la, b.Get()->Chars(), size_t(lb) * 2);
    return s;
}

cilnat::Ref<Array> Array::New(cilnat::ClassInfo* elementClass, int32_t length)
{
    // Callers pass the class of the elements; the class of the array itself is looked up from it.
    return cilnat::AllocateArray(cilnat::GetArrayClass(elementClass, 1), length);
}

void Array::RaiseIndexOutOfRange()
{
    cilnat::RaiseNew<IndexOutOfRangeException>("Index was outside the bounds of the array.");
}

bool Object::Equals(cilnat::Ref<Object> other)
{
    Object* o = other.Get();
    if (o == this)
        return true;
    cilnat::ClassInfo* klass = GetClass();
    // The hook gets the inner value on the left but the whole object on the right. That object may
    // be null or of another class, so the hook has to check it before reading a value from it.
    if (klass != nullptr && klass->valueEquals != nullptr)
        return klass->valueEquals(reinterpret_cast<const char*>(this) + 16, o);
    // Boxed values compare by class and bytes (floats by value, so NaN equals NaN).
    if (o != nullptr && klass != nullptr && klass->isValueType && o->GetClass() == klass)
    {
        // Both sides have the same class here, so a boxed Int32 5 never equals a boxed Int64 5.
        const char* a = reinterpret_cast<const char*>(this) + 16;
        const char* b = reinterpret_cast<const char*>(o) + 16;
        // A byte comparison would tell 0.0 from -0.0 by the sign bit, so a boxed Single or Double
        // goes to its comparer instead.
        if (klass->byvalType.typeCode == cilnat::kTypeR4)
            return Collections::Generic::EqualityComparer<float>::Equals(*reinterpret_cast<const float*>(a),
                                                                         *reinterpret_cast<const float*>(b));
        if (klass->byvalType.typeCode == cilnat::kTypeR8)
            return Collections::Generic::EqualityComparer<double>::Equals(*reinterpret_cast<const double*>(a),
                                                                          *reinterpret_cast<const double*>(b));
        // Fields are compared as raw bytes: a reference inside the value matches by address,
        // without calling Equals on its target.
        return std::memcmp(a, b, size_t(klass->valueSize)) == 0;
    }
    // Without a hook, reference objects are equal only by identity, which was tested at the top.
    return false;
}

int32_t Object::GetHashCode()
{
    // Follows the same order as Equals, as equal objects must have equal hashes. A class that
    // supplies valueEquals therefore needs a valueHashCode that agrees with it.
    cilnat::ClassInfo* klass = GetClass();
    if (klass != nullptr && klass->valueHashCode != nullptr)
        return klass->valueHashCode(reinterpret_cast<const char*>(this) + 16);
    if (klass != nullptr && klass->isValueType)
    {
        const char* data = reinterpret_cast<const char*>(this) + 16;
        using namespace Collections::Generic;
        // An enum hashes by the type code of its underlying integer, so one stored in a byte has
        // one byte read and not four.
        uint8_t code = klass->isEnum && klass->elementClass ? klass->elementClass->byvalType.typeCode : klass->byvalType.typeCode;
        switch (code)
        {
            case cilnat::kTypeBoolean:
                return EqualityComparer<bool>::GetHashCode(*reinterpret_cast<const bool*>(data));
            case cilnat::kTypeChar:
                return EqualityComparer<char16_t>::GetHashCode(*reinterpret_cast<const char16_t*>(data));
            case cilnat::kTypeI1:
                return EqualityComparer<int8_t>::GetHashCode(*reinterpret_cast<const int8_t*>(data));
            case cilnat::kTypeU1:
                // Zero-extended: the byte 200 hashes to 200, not to -56 as it would if read as
                // signed.
                return *reinterpret_cast<const uint8_t*>(data);
            case cilnat::kTypeI2:
                return EqualityComparer<int16_t>::GetHashCode(*reinterpret_cast<const int16_t*>(data));
            case cilnat::kTypeU2:
                return *reinterpret_cast<const uint16_t*>(data);
            case cilnat::kTypeI4:
            // Unsigned values share the signed read of the same bits, so the UInt32 value
            // 0xFFFFFFFF hashes to -1.
            case cilnat::kTypeU4:
                return *reinterpret_cast<const int32_t*>(data);
            case cilnat::kTypeI8:
            case cilnat::kTypeU8:
                return EqualityComparer<int64_t>::GetHashCode(*reinterpret_cast<const int64_t*>(data));
            case cilnat::kTypeR4:
                return EqualityComparer<float>::GetHashCode(*reinterpret_cast<const float*>(data));
            case cilnat::kTypeR8:
                return EqualityComparer<double>::GetHashCode(*reinterpret_cast<const double*>(data));
            default:
            {
                // Structs, and IntPtr, whose code has no case above, are hashed in four-byte
                // words: rotate left by 5, then xor. The words 1 and 2 give 1, then 32 ^ 2 = 34.
                // Up to three trailing bytes are left out, which can cause collisions but never
                // different hashes for equal bytes.
                uint32_t h = 0;
                for (int32_t i = 0; i + 4 <= klass->valueSize; i += 4)
                {
                    uint32_t w;
                    // Copying avoids reading the struct's bytes through a pointer of an unrelated
                    // type.
                    std::memcpy(&w, data + i, 4);
                    h = (h << 5 | h >> 27) ^ w;
                }
                return int32_t(h);
            }
        }
    }
    // Objects never move, so the address gives a hash that never changes.
    uint64_t address = reinterpret_cast<uintptr_t>(this) >> 4;
    // The mask clears the sign bit, so this hash is never negative. An address of 0x10 shifts to
    // 1, and the product 2654435761 is masked to 506952113.
    return int32_t(uint32_t(address * 2654435761u) & 0x7FFFFFFF);
}

} // namespace System

namespace cilnat
{
Ref<System::String> ConcatText(const char* utf8)
{
    return System::String::New(utf8);
}

Ref<System::String> ConcatText(Ref<System::Object> value)
{
    // Both a null value and a ToString that returns null add no text, so the caller gets a string
    // in either case.
    Ref<System::String> text = value.Object() != nullptr ? value->ToString() : nullptr;
    return text.Object() != nullptr ? text : System::String::Empty();
}

Ref<System::String> ConcatText(char16_t c)
{
    // Taking the parameter's address works because NewUtf16 copies the unit before it returns. A
    // lone surrogate half is kept, so two halves appended in turn still form a pair.
    return System::String::NewUtf16(&c, 1);
}

namespace
{
template<class T>
void Primitive(ImageBuilder& image, const char* name, uint8_t code)
{
    image.Primitive<T>("System", name, code);
}

// Gives the Primitive template a complete type to work with, since void has no size and cannot be
// a value.
struct VoidValue
{
    char unused;
};
} // namespace

void RegisterCorlib()
{
    // Makes repeated calls harmless. The flag is a plain bool without a lock, so calls must not
    // overlap on different threads.
    static bool registered = false;
    if (registered)
        return;
    // Set before any class is registered, so a call made from inside the registration returns at
    // once instead of adding the classes twice.
    registered = true;
    ImageBuilder image("mscorlib.dll");
    const uint32_t kSerializable = kTypeAttrPublic | kTypeAttrSerializable;
    image.Class<System::Object>("System", "Object", kSerializable);
    image.Class<System::ValueType>("System", "ValueType", kSerializable | kTypeAttrAbstract);
    image.Class<System::Enum>("System", "Enum", kSerializable | kTypeAttrAbstract);
    // The slot for void is assigned by hand because the class is built from VoidValue, not from
    // void itself.
    ClassSlot<void>() = image.Primitive<VoidValue>("System", "Void", kTypeVoid);
    Primitive<bool>(image, "Boolean", kTypeBoolean);
    Primitive<char16_t>(image, "Char", kTypeChar);
    Primitive<int8_t>(image, "SByte", kTypeI1);
    Primitive<uint8_t>(image, "Byte", kTypeU1);
    Primitive<int16_t>(image, "Int16", kTypeI2);
    Primitive<uint16_t>(image, "UInt16", kTypeU2);
    Primitive<int32_t>(image, "Int32", kTypeI4);
    Primitive<uint32_t>(image, "UInt32", kTypeU4);
    Primitive<int64_t>(image, "Int64", kTypeI8);
    Primitive<uint64_t>(image, "UInt64", kTypeU8);
    Primitive<float>(image, "Single", kTypeR4);
    Primitive<double>(image, "Double", kTypeR8);
    Primitive<void*>(image, "IntPtr", kTypeI);
    // Strings and arrays are laid out by the runtime; the string's two fields carry the
    // class library's names, so they are listed here by hand.
    ClassInfo* string = image.Class<System::String>("System", "String", kSerializable | kTypeAttrSealed)
                            .Field("m_stringLength", &System::String::m_Length, kFieldAttrPrivate)
                            .Field("m_firstChar", &System::String::m_FirstChar, kFieldAttrPrivate)
                            .Class();
    // Both the by-value and the by-reference type records need the string code, or the two would
    // describe different types.
    string->byvalType.typeCode = kTypeString;
    string->byrefType.typeCode = kTypeString;
    string->instanceSize = 20;
    string->runtimeLayout = true;
    // A string's size depends on its length, so the functions above obtain strings from
    // AllocateString, which takes that length.
    string->instantiable = false;
    image.Class<System::Array>("System", "Array", kSerializable | kTypeAttrAbstract).Class()->runtimeLayout = true;
    image.Class<System::Attribute>("System", "Attribute", kSerializable | kTypeAttrAbstract);
    image.Class<System::NonSerializedAttribute>("System", "NonSerializedAttribute", kTypeAttrPublic | kTypeAttrSealed);
    image.Class<System::Type>("System", "Type", kSerializable).Field("_impl", &System::Type::m_Impl, kFieldAttrPrivate);
    image.Class<System::Exception>("System", "Exception", kSerializable);
    image.Class<System::SystemException>("System", "SystemException", kSerializable);
    image.Class<System::NullReferenceException>("System", "NullReferenceException", kSerializable);
    image.Class<System::InvalidCastException>("System", "InvalidCastException", kSerializable);
    image.Class<System::InvalidOperationException>("System", "InvalidOperationException", kSerializable);
    image.Class<System::IndexOutOfRangeException>("System", "IndexOutOfRangeException", kSerializable | kTypeAttrSealed);
    image.Class<System::OutOfMemoryException>("System", "OutOfMemoryException", kSerializable);
    image.Class<System::ExecutionEngineException>("System", "ExecutionEngineException", kSerializable | kTypeAttrSealed);
    image.Class<System::ArithmeticException>("System", "ArithmeticException", kSerializable);
    image.Class<System::DivideByZeroException>("System", "DivideByZeroException", kSerializable);
    image.Class<System::OverflowException>("System", "OverflowException", kSerializable);
    image.Class<System::MemberAccessException>("System", "MemberAccessException", kSerializable);
    image.Class<System::MissingMemberException>("System", "MissingMemberException", kSerializable);
    image.Class<System::MissingMethodException>("System", "MissingMethodException", kSerializable);
    image.Class<System::TypeInitializationException>("System", "TypeInitializationException", kSerializable | kTypeAttrSealed);
    image.Class<System::ArgumentException>("System", "ArgumentException", kSerializable);
    image.Class<System::ArgumentNullException>("System", "ArgumentNullException", kSerializable);
    image.Class<System::ArgumentOutOfRangeException>("System", "ArgumentOutOfRangeException", kSerializable);
    // The C++ class ListBase is registered under the managed name of the generic list. The 1 after
    // the backtick is the number of type parameters and has to match the list {"T"}.
    image.Class<System::Collections::Generic::ListBase>("System.Collections.Generic", "List`1", kSerializable, {"T"});
    // Runs last, so the core classes are already in the image when the rest of the library is
    // added to it.
    RegisterClassLibrary(image);
}
} // namespace cilnat
