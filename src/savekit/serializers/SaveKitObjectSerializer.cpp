#include "savekit/serializers/SaveKitObjectSerializer.h"

#include <string>

#include "api/logging/Debug.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace savekit
{
using System::Object;
using System::TypeOps;

namespace
{
// The run-time type's serializer hash, then the value through it. Without a serializer
// nothing is written, and the record that holds the value is dropped as a whole.
void WriteDelegated(Ref<Object> value, Ref<SaveKitWriter> writer, const char* open, const char* close)
{
    Ref<System::Type> runtimeType = TypeOps::Of(value->GetClass());
    Ref<SaveKitTypeSerializer> inner = SaveKitTypeRegistry::GetType(runtimeType);
    if (inner.Get() == nullptr)
    {
        writer->ReportMissingSerializer(open, runtimeType, close);
        return;
    }
    writer->binaryWriter->Write(inner->hash);
    writer->WriteValue(value, inner);
}

// The serializer of the stored hash; null, logged, when none has it.
Ref<SaveKitTypeSerializer> StoredSerializer(Ref<SaveKitReader> reader, const std::string& unknownMessage)
{
    Ref<SaveKitTypeSerializer> inner = SaveKitTypeRegistry::GetType(reader->binaryReader->ReadInt32());
    if (inner.Get() == nullptr)
        TolvaEngine::Debug::LogError(System::String::New(unknownMessage));
    return inner;
}

std::string TextureUnknownMessage()
{
    return std::string(text::kTextureUnknownOpen) + TypeOps::FullName(cilnat::ClassOf<TolvaEngine::Texture>()) + text::kTextureUnknownClose;
}
} // namespace

SaveKitObjectSerializer::SaveKitObjectSerializer() : SaveKitTypeSerializer(TypeOps::Of<Object>()) {}

void SaveKitObjectSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    WriteDelegated(value, writer, text::kObjectNoSerializerOpen, text::kObjectNoSerializerClose);
}

Ref<Object> SaveKitObjectSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<SaveKitTypeSerializer> inner = StoredSerializer(reader, text::kObjectUnknownHash);
    return inner.Get() != nullptr ? reader->ReadValue(inner) : nullptr;
}

SaveKitTextureSerializer::SaveKitTextureSerializer() : SaveKitTypeSerializer(TypeOps::Of<TolvaEngine::Texture>()) {}

void SaveKitTextureSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    WriteDelegated(value, writer, text::kTextureNoSerializerOpen, text::kTextureNoSerializerClose);
}

Ref<Object> SaveKitTextureSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<SaveKitTypeSerializer> inner = StoredSerializer(reader, TextureUnknownMessage());
    return inner.Get() != nullptr ? reader->ReadValue(inner) : nullptr;
}

void SaveKitTextureSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<SaveKitTypeSerializer> inner = StoredSerializer(reader, TextureUnknownMessage());
    if (inner.Get() != nullptr)
        reader->ReadInto<Ref<Object>>(inner, target);
}
} // namespace savekit
