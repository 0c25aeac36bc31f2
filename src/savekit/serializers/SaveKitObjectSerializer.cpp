#include "savekit/serializers/SaveKitObjectSerializer.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace savekit
{
using System::Object;
using System::TypeOps;

SaveKitObjectSerializer::SaveKitObjectSerializer() : SaveKitTypeSerializer(TypeOps::Of<Object>()) {}

void SaveKitObjectSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<System::Type> runtimeType = TypeOps::Of(value->GetClass());
    Ref<SaveKitTypeSerializer> inner = SaveKitTypeRegistry::GetType(runtimeType);
    if (inner.Get() == nullptr)
    {
        // Nothing is written, and the record that holds the value is dropped as a whole.
        writer->ReportMissingSerializer(text::kObjectNoSerializerOpen, runtimeType, text::kObjectNoSerializerClose);
        return;
    }
    writer->binaryWriter->Write(inner->hash);
    writer->WriteValue(value, inner);
}

Ref<Object> SaveKitObjectSerializer::Read(Ref<SaveKitReader> reader)
{
    const int32_t innerHash = reader->binaryReader->ReadInt32();
    Ref<SaveKitTypeSerializer> inner = SaveKitTypeRegistry::GetType(innerHash);
    if (inner.Get() == nullptr)
    {
        TolvaEngine::Debug::LogError(System::String::New(text::kObjectUnknownHash));
        return nullptr;
    }
    return reader->ReadValue(inner);
}
} // namespace savekit
