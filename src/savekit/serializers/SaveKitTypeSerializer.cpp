/*
 * Gives serializers the behaviour they inherit: a constructor that binds one instance to a type
 * and its registry hash, and read methods that log an error naming that type and leave the reader
 * untouched.
 */
#include "savekit/serializers/SaveKitTypeSerializer.h"

#include <string>

#include "api/logging/Debug.h"
#include "savekit/SaveKitText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace savekit
{
SaveKitTypeSerializer::SaveKitTypeSerializer(Ref<System::Type> handled)
{
    // A subclass with a one-byte code of its own has to set it after this constructor.
    typeCode = 255;
    type = handled;
    hash = SaveKitTypeRegistry::GetHash(handled);
}

Ref<System::Object> SaveKitTypeSerializer::Read(Ref<SaveKitReader>)
{
    const std::string message = std::string(text::kBaseReadOpen) + type->ToString()->ToUtf8() + text::kBaseReadClose;
    TolvaEngine::Debug::LogError(System::String::New(message));
    return nullptr;
}

void SaveKitTypeSerializer::ReadInto(Ref<SaveKitReader>, Ref<System::Object>)
{
    const std::string message = std::string(text::kBaseReadIntoOpen) + type->ToString()->ToUtf8() + text::kBaseReadIntoClose;
    TolvaEngine::Debug::LogError(System::String::New(message));
}

void SaveKitTypeSerializer::ReadIntoComponent(Ref<SaveKitReader> reader, Ref<TolvaEngine::Component> target)
{
    // Goes through the virtual ReadInto, so a serializer that overrides only that method handles
    // components as well.
    ReadInto(reader, Ref<System::Object>(target));
}

Ref<TolvaEngine::GameObject> SaveKitTypeSerializer::NewComponentHolder()
{
    Ref<TolvaEngine::GameObject> holder = cilnat::NewObject<TolvaEngine::GameObject>();
    holder->set_name(System::String::New(text::kComponentHolderName));
    return holder;
}
} // namespace savekit
