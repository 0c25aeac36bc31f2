/*
 * Translates between serializers and the one-byte type codes of the older header layout. One
 * direction produces the three header bytes, the other turns such codes into a readable type name
 * by asking the type registry.
 */
#include "savekit/format/SaveKitHeader.h"

#include <string>

#include "savekit/SaveKitText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace savekit
{
namespace
{
// Both a missing serializer and one whose code is 255 come out as 124, so the byte alone does not
// tell them apart.
uint8_t OldCodeOf(const Ref<SaveKitTypeSerializer>& serializer)
{
    if (serializer.Get() == nullptr || serializer->typeCode == format::kNoTypeCode)
        return format::kSingle;
    return serializer->typeCode;
}

// An unregistered code yields a text with its number instead of failing, which keeps descriptions
// usable for damaged headers.
std::string NameOfCode(uint8_t code)
{
    Ref<SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetTypeByCode(code);
    if (serializer.Get() == nullptr)
        return text::kUnknownTypeCodeText + std::to_string(code);
    return serializer->type->ToString()->ToUtf8();
}
} // namespace

Ref<cilnat::Array<uint8_t>> SaveKitHeader::GetTypeCodeBytes(uint8_t collectionCode, Ref<SaveKitTypeSerializer> valueSerializer,
                                                            Ref<SaveKitTypeSerializer> keySerializer)
{
    // A list whose elements have old code 5 and which has no key serializer gives 83, 5, 124.
    Ref<cilnat::Array<uint8_t>> bytes = cilnat::Array<uint8_t>::New(3);
    (*bytes)[0] = collectionCode;
    (*bytes)[1] = OldCodeOf(valueSerializer);
    (*bytes)[2] = OldCodeOf(keySerializer);
    return bytes;
}

Ref<System::String> SaveKitHeader::GetTypeDescription(uint8_t collectionCode, uint8_t valueTypeCode, uint8_t keyTypeCode)
{
    const std::string value = NameOfCode(valueTypeCode);
    switch (collectionCode)
    {
    case format::kSingle:
        return System::String::New(value);
    // The key is named first here although its code comes last in the header bytes; the other
    // forms ignore the key code.
    case format::kDictionary:
        return System::String::New(text::kDictionaryTypeOpen + NameOfCode(keyTypeCode) + text::kDictionaryTypeMiddle + value +
                                   text::kCollectionTypeClose);
    case format::kArray:
        return System::String::New(value + text::kArrayTypeSuffix);
    default:
        return System::String::New(text::kCollectionTypeOpen + value + text::kCollectionTypeClose);
    }
}
} // namespace savekit
