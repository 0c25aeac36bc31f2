#pragma once
// SaveKitObjectSerializer: values declared as System.Object: the hash of the run-time type's
// serializer, then the value through it.
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit
{
SAVEKIT_VALUE_SERIALIZER(SaveKitObjectSerializer)
} // namespace savekit
