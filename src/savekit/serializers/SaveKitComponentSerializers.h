#pragma once
// The serializers of engine components. A component cannot exist on its own: a load fills
// the one the caller has, in place. Each body starts with its property count, read back with
// a numbered loop, so later properties can be appended without breaking older readers.
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
// Local position, rotation and scale, then the tag of the transform's game object; the
// parent is not stored.
class SaveKitTransformSerializer : public SaveKitTypeSerializer
{
    CIL_CLASS(SaveKitTransformSerializer, SaveKitTypeSerializer)
public:
    SaveKitTransformSerializer();
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));
    // A transform or a subclass of it; another class raises InvalidCastException.
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
};
} // namespace savekit
