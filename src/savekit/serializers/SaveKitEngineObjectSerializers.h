#pragma once
// The serializers of engine objects that are not components: 2D textures, meshes, materials,
// sprites, gradients and audio clips. Each handles exactly its class (a material also its
// subclasses); a read makes a new object, and textures, meshes and materials can also be read
// into one the caller has.
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit
{
// A property count (6, though five follow), the PNG bytes, filter mode, anisotropic level,
// wrap mode and mip-map bias. A read starts from a 0 x 0 texture; the PNG gives the size.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitTexture2DSerializer)
// The mesh flags of the writer's settings, then vertices, triangles and the parts the flags
// choose. A read takes the stored flags into the reader's settings; without stored normals
// the mesh recalculates them.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitMeshSerializer)
// The shader's name, then three property groups over fixed property names: the main colour,
// the 2D textures with offset and scale, and further colours and floats.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitMaterialSerializer)
// Texture, rectangle, pivot and pixels per unit (both worked out from the bounds), then the name.
SAVEKIT_VALUE_SERIALIZER(SaveKitSpriteSerializer)
// The colour keys, then the alpha keys, each as a typed array.
SAVEKIT_VALUE_SERIALIZER(SaveKitGradientSerializer)
// A property count (5), the name, the length in sample frames, the channels, the frequency,
// then every sample as a typed float array. A body with fewer properties makes no clip.
SAVEKIT_VALUE_SERIALIZER(SaveKitAudioClipSerializer)
} // namespace savekit
