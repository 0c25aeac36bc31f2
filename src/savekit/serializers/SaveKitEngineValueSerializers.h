#pragma once
// The serializers of the engine's small value types: their floats in order, colours and
// bounds through typed writes of their parts.
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit
{
SAVEKIT_VALUE_SERIALIZER(SaveKitVector2Serializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitVector3Serializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitVector4Serializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitQuaternionSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitColorSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitColor32Serializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitRectSerializer)
// Centre and size (twice the extents).
SAVEKIT_VALUE_SERIALIZER(SaveKitBoundsSerializer)
// The four columns, each top to bottom.
SAVEKIT_VALUE_SERIALIZER(SaveKitMatrix4x4Serializer)
// The four bone indices, then the four weights.
SAVEKIT_VALUE_SERIALIZER(SaveKitBoneWeightSerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitGradientAlphaKeySerializer)
SAVEKIT_VALUE_SERIALIZER(SaveKitGradientColorKeySerializer)
} // namespace savekit
