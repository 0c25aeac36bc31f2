#pragma once
// The serializers of the CLI primitive types, text, enumerations and dates: each body is the
// value as the binary writer writes it.
#include "cilnat/System/DateTime.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
SAVEKIT_VALUE_SERIALIZER(SaveKitBoolSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitByteSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitSByteSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitCharSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitShortSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitUShortSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitIntSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitUIntSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitLongSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitULongSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitFloatSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitDoubleSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitStringSerializer)
// Four words: low, middle and high 32 bits of the integer, then the flags.
SAVEKIT_VALUE_SERIALIZER(SaveKitDecimalSerializer)
// The value as a 32-bit integer; reads back as a boxed System.Int32.
SAVEKIT_VALUE_SERIALIZER(SaveKitEnumSerializer)
// The tick count; reads back of unspecified kind.
SAVEKIT_VALUE_SERIALIZER(SaveKitDateTimeSerializer)
} // namespace savekit
