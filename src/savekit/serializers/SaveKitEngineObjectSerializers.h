#pragma once
// The serializers of engine objects that are not components: gradients and audio clips. Each
// handles exactly its class; a read makes a new object.
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit
{
// The colour keys, then the alpha keys, each as a typed array.
SAVEKIT_VALUE_SERIALIZER(SaveKitGradientSerializer)
// A property count (5), the name, the length in sample frames, the channels, the frequency,
// then every sample as a typed float array. A body with fewer properties makes no clip.
SAVEKIT_VALUE_SERIALIZER(SaveKitAudioClipSerializer)
} // namespace savekit
