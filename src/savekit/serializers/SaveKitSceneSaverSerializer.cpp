#include "savekit/serializers/SaveKitSceneSaverSerializer.h"

#include "cilnat/System/Reflection.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/io/SaveKitReader.h"

namespace savekit
{
SaveKitSceneSaverSerializer::SaveKitSceneSaverSerializer() : SaveKitTypeSerializer(System::TypeOps::Of<SaveKitSceneSaver>()) {}

void SaveKitSceneSaverSerializer::Write(Ref<System::Object> value, Ref<SaveKitWriter> writer)
{
    cilnat::Cast<SaveKitSceneSaver>(value)->WriteObjects(writer);
}

Ref<System::Object> SaveKitSceneSaverSerializer::Read(Ref<SaveKitReader> reader)
{
    reader->SkipToNextRecord();
    return nullptr;
}

void SaveKitSceneSaverSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<System::Object> target)
{
    cilnat::Cast<SaveKitSceneSaver>(target)->ReadObjects(reader);
}
} // namespace savekit
