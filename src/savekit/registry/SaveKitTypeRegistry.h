#pragma once
// SaveKitTypeRegistry: the serializer of a type, found by the type, by the hash a record
// header stores, or by an older stream's one-byte code. Filled on first use; a one-entry
// cache serves runs of lookups of one type.
#include <string_view>

#include "api/components/MonoBehaviour.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Type.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
class SaveKitTypeRegistry : public System::Object
{
    CIL_CLASS(SaveKitTypeRegistry, System::Object)
public:
    using Types = System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<SaveKitTypeSerializer>>;

    // Null when none; an enumeration gets a new enum serializer on every call.
    CIL_STATIC_METHOD(public, Ref<SaveKitTypeSerializer>, GetType, (Ref<System::Type> type));
    // The first registered serializer with the hash; null when none (the cache stays).
    CIL_STATIC_METHOD(public, Ref<SaveKitTypeSerializer>, GetType, (int32_t hash));
    CIL_STATIC_METHOD(public, Ref<SaveKitTypeSerializer>, GetTypeByCode, (uint8_t code));
    CIL_STATIC_METHOD(public, void, Add, (Ref<SaveKitTypeSerializer> serializer));
    CIL_STATIC_METHOD(public, int32_t, GetHash, (Ref<System::Type> type));
    CIL_STATIC_METHOD(public, int32_t, GetHash, (Ref<System::String> text));
    CIL_STATIC_METHOD(public, bool, IsEnum, (Ref<System::Type> type));
    // Clones the initialisation resource, whose behaviour fills the registry; a build
    // without the resource raises the engine's argument error for a null original.
    CIL_STATIC_METHOD(public, void, Init, ());
    // Whether the registry is filled, filling it first when it is not: false, without raising,
    // when the initialisation resource cannot be loaded or carries no SaveKitInit. Then the
    // game's data is damaged, not a stored save: nothing can be written or read.
    static bool Started();
    // How many times the registry was filled in this process.
    static int32_t InitCount();

    CIL_STATIC_FIELD(public, Ref<Types>, types);
    CIL_STATIC_FIELD(public, Ref<SaveKitTypeSerializer>, cachedType);
    CIL_STATIC_FIELD(public, bool, initialised);
};

// The behaviour of the kit's initialisation resource: its clone's Awake fills the registry
// with the built-in serializers, its Start removes the clone. Init is also the static start
// of a process that has no engine resources (tools and tests).
class SaveKitInit : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitInit, TolvaEngine::MonoBehaviour)
public:
    SaveKitInit() {}
    CIL_STATIC_METHOD(public, void, Init, ());
    CIL_METHOD(public, void, Awake, ()) { Init(); }
    CIL_METHOD(public, void, Start, ());
};

// The type hash of UTF-16 text (its length as the starting value); 0 for empty text.
int32_t SaveKitTypeHash(std::u16string_view text);
} // namespace savekit
