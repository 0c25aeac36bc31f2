#pragma once
// The scene saver's record: its body is the saver's objects (SaveKitSceneSaver::WriteObjects);
// a read by value skips the record, a read into a saver loads the objects into it.
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
class SaveKitSceneSaverSerializer : public SaveKitTypeSerializer
{
    CIL_CLASS(SaveKitSceneSaverSerializer, SaveKitTypeSerializer)
public:
    SaveKitSceneSaverSerializer();
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader));
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
};
} // namespace savekit
