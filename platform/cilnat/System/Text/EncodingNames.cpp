// Encoding lookup by name: the web names and aliases of the encodings the class library has.
#include <string>

#include "cilnat/System/Exception.h"
#include "cilnat/System/Text/Encoding.h"

namespace System::Text
{
namespace
{
struct EncodingName
{
    const char* name;
    Encoding::Kind kind;
};
const EncodingName kEncodingNames[] = {
    {"utf-8", Encoding::kUtf8},          {"utf8", Encoding::kUtf8},
    {"unicode-1-1-utf-8", Encoding::kUtf8}, {"unicode-2-0-utf-8", Encoding::kUtf8},
    {"us-ascii", Encoding::kAscii},      {"ascii", Encoding::kAscii},
    {"us", Encoding::kAscii},            {"ansi_x3.4-1968", Encoding::kAscii},
    {"ansi_x3.4-1986", Encoding::kAscii}, {"iso646-us", Encoding::kAscii},
    {"iso_646.irv:1991", Encoding::kAscii}, {"iso-ir-6", Encoding::kAscii},
    {"cp367", Encoding::kAscii},         {"ibm367", Encoding::kAscii},
    {"csascii", Encoding::kAscii},       {"utf-16", Encoding::kUtf16},
    {"utf-16le", Encoding::kUtf16},      {"unicode", Encoding::kUtf16},
    {"ucs-2", Encoding::kUtf16},         {"iso-10646-ucs-2", Encoding::kUtf16},
    {"iso-8859-1", Encoding::kLatin1},   {"iso8859-1", Encoding::kLatin1},
    {"iso_8859-1", Encoding::kLatin1},   {"latin1", Encoding::kLatin1},
    {"l1", Encoding::kLatin1},           {"cp819", Encoding::kLatin1},
    {"ibm819", Encoding::kLatin1},       {"csisolatin1", Encoding::kLatin1},
    {"iso-ir-100", Encoding::kLatin1},
};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameName(std::u16string_view given, const char* known)
{
    size_t i = 0;
    for (; i < given.size() && known[i] != 0; ++i)
        if (LowerAscii(given[i]) != char16_t(static_cast<unsigned char>(known[i])))
            return false;
    return i == given.size() && known[i] == 0;
}
} // namespace

cilnat::Ref<Encoding> Encoding::GetEncoding(cilnat::Ref<String> name)
{
    if (name.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "name");
    for (const EncodingName& known : kEncodingNames)
        if (SameName(name->View(), known.name))
        {
            switch (known.kind)
            {
            case kUtf8: return UTF8();
            case kAscii: return ASCII();
            case kUtf16: return Unicode();
            case kLatin1: return Latin1();
            }
        }
    std::string message = "'" + name->ToUtf8() +
                          "' is not a supported encoding name. For information on defining a custom encoding, see the "
                          "documentation for the Encoding.RegisterProvider method.";
    cilnat::RaiseArgument<ArgumentException>(message.c_str(), "name");
}
} // namespace System::Text
