#pragma once
// The serializers that delegate by run-time type: values declared as System.Object, and
// values declared as the engine's texture base type. Each body is the hash of the run-time
// type's serializer, then the value through it.
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

namespace savekit
{
SAVEKIT_VALUE_SERIALIZER(SaveKitObjectSerializer)

class SaveKitTextureSerializer : public SaveKitTypeSerializer
{
    CIL_CLASS(SaveKitTextureSerializer, SaveKitTypeSerializer)
public:
    SaveKitTextureSerializer();
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader));
    // Hands the target to the stored type's serializer.
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
};
} // namespace savekit
