/*
 * Finds the serializer for a type, a stored hash or an older one-byte code. A lookup on an empty
 * table runs SaveKitTypeRegistry::Init, which clones a resource; the clone's Awake calls
 * SaveKitInit::Init, which builds and publishes the table, and the lookup goes on. Lookups by type
 * ask the dictionary, while hash and code walk its entries through FindFirst. They share one cache
 * entry, so a serializer found one way can answer the next lookup made another way.
 */
#include "savekit/registry/SaveKitTypeRegistry.h"

#include "api/assets/Resources.h"
#include "api/logging/Debug.h"
#include "api/runtime/Application.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/serializers/SaveKitComponentSerializers.h"
#include "savekit/serializers/SaveKitEngineObjectSerializers.h"
#include "savekit/serializers/SaveKitEngineValueSerializers.h"
#include "savekit/serializers/SaveKitObjectSerializer.h"
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"
#include "savekit/serializers/SaveKitSceneSaverSerializer.h"

namespace savekit
{
using System::String;
using System::Type;

namespace
{
int32_t g_InitCount = 0;
bool g_NoInitResourceReported = false;

// Tries the cached serializer first, so where several entries match, the cached one is returned
// ahead of table order. Without a match the cache keeps its entry and the result is null.
template<class F>
Ref<SaveKitTypeSerializer> FindFirst(F matches)
{
    if (SaveKitTypeRegistry::types.Get().Get() == nullptr)
        SaveKitTypeRegistry::Init();
    Ref<SaveKitTypeSerializer> cached = SaveKitTypeRegistry::cachedType;
    if (cached.Get() != nullptr && matches(cached))
        return cached;
    for (const auto entry : *SaveKitTypeRegistry::types.Get())
    {
        if (matches(entry.Value))
        {
            SaveKitTypeRegistry::cachedType = entry.Value;
            return entry.Value;
        }
    }
    return nullptr;
}
} // namespace

// Mixes the text two UTF-16 units at a time, then an odd last unit, then spreads the bits.
// Unsigned arithmetic makes overflow wrap as defined. Record headers store these values, so
// changing a shift or the order would stop existing saves from matching their types.
int32_t SaveKitTypeHash(std::u16string_view text)
{
    const size_t n = text.size();
    if (n == 0)
        return 0;
    uint32_t h = uint32_t(n);
    size_t k = 0;
    // For n = 5, k takes 0 and 1 and covers units 0 to 3; unit 4 is left for the odd case below.
    for (; 2 * k + 1 < n; ++k)
    {
        h += text[2 * k];
        h ^= (h << 16) ^ (uint32_t(text[2 * k + 1]) << 11);
        h += h >> 11;
    }
    // For "A" (65), h is 1 on entry: 1 + 65 = 66, 66 ^ 135168 = 135234, and adding 135234 >> 17 =
    // 1 gives 135235.
    if (n % 2 == 1)
    {
        h += text[n - 1];
        h ^= h << 11;
        h += h >> 17;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return int32_t(h);
}

int32_t SaveKitTypeRegistry::GetHash(Ref<String> text)
{
    return text.Get() != nullptr ? SaveKitTypeHash(text->View()) : 0;
}

// Hashes the type's ToString text, so renaming a type changes its hash and records stored under
// the old name no longer match.
int32_t SaveKitTypeRegistry::GetHash(Ref<Type> type) { return GetHash(type->ToString()); }

bool SaveKitTypeRegistry::IsEnum(Ref<Type> type) { return type->m_Impl != nullptr && type->m_Impl->isEnum; }

Ref<SaveKitTypeSerializer> SaveKitTypeRegistry::GetType(Ref<Type> type)
{
    if (types.Get().Get() == nullptr)
        Init();
    if (type.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "key");
    Ref<SaveKitTypeSerializer> cached = cachedType;
    if (cached.Get() != nullptr && cached->type.Get() == type.Get())
        return cached;
    Ref<SaveKitTypeSerializer> found;
    types.Get()->TryGetValue(type, found);
    // Stored even when nothing was found: a null empties the cache here, unlike a miss in
    // FindFirst.
    cachedType = found;
    if (found.Get() != nullptr)
        return found;
    // Tested after the table, so a serializer added for one particular enumeration takes
    // precedence.
    if (IsEnum(type))
        return cilnat::NewObject<SaveKitEnumSerializer>();
    return nullptr;
}

Ref<SaveKitTypeSerializer> SaveKitTypeRegistry::GetType(int32_t hash)
{
    return FindFirst([hash](const Ref<SaveKitTypeSerializer>& s) { return s->hash == hash; });
}

Ref<SaveKitTypeSerializer> SaveKitTypeRegistry::GetTypeByCode(uint8_t code)
{
    return FindFirst([code](const Ref<SaveKitTypeSerializer>& s) { return s->typeCode == code; });
}

void SaveKitTypeRegistry::Add(Ref<SaveKitTypeSerializer> serializer)
{
    // The table must be filled before the entry goes in, because SaveKitInit::Init assigns a fresh
    // table and would drop an entry added earlier.
    if (types.Get().Get() == nullptr)
        Init();
    types.Get()->Set(serializer->type, serializer);
}

void SaveKitTypeRegistry::Init()
{
    Ref<TolvaEngine::Object> resource = TolvaEngine::Resources::Load(String::New(text::kInitResourceName));
    // Every new settings object asks again while the registry is empty: said once until the
    // registry starts.
    if (!TolvaEngine::Object::op_Implicit(resource) && !g_NoInitResourceReported)
    {
        g_NoInitResourceReported = true;
        TolvaEngine::Debug::LogError(String::New(text::kNoInitResourceMessage));
    }
    // Reached even when the load gave nothing: the error raised here is what stops the caller, and
    // Started turns it into false.
    TolvaEngine::Object::Instantiate(resource);
}

bool SaveKitTypeRegistry::Started()
{
    if (types.Get().Get() == nullptr)
    {
        try
        {
            Init();
        }
        catch (const cilnat::CilnatExceptionWrapper&)
        {
            return false;   // the missing resource was reported above
        }
    }
    // Init can also return normally and leave no table, when the clone carries no SaveKitInit, so
    // the table itself is tested.
    return types.Get().Get() != nullptr;
}

int32_t SaveKitTypeRegistry::InitCount() { return g_InitCount; }

void SaveKitInit::Init()
{
    using namespace cilnat;
    // Filled locally and assigned once complete, so a serializer constructor that raises leaves
    // the former table in place.
    Ref<SaveKitTypeRegistry::Types> table = SaveKitTypeRegistry::Types::New();
    const Ref<SaveKitTypeSerializer> builtIn[] = {
        NewObject<SaveKitVector2Serializer>(),
        NewObject<SaveKitVector3Serializer>(),
        NewObject<SaveKitVector4Serializer>(),
        NewObject<SaveKitTexture2DSerializer>(),
        NewObject<SaveKitQuaternionSerializer>(),
        NewObject<SaveKitMeshSerializer>(),
        NewObject<SaveKitColorSerializer>(),
        NewObject<SaveKitColor32Serializer>(),
        NewObject<SaveKitMaterialSerializer>(),
        NewObject<SaveKitRectSerializer>(),
        NewObject<SaveKitBoundsSerializer>(),
        NewObject<SaveKitTransformSerializer>(),
        NewObject<SaveKitBoxColliderSerializer>(),
        NewObject<SaveKitCapsuleColliderSerializer>(),
        NewObject<SaveKitSphereColliderSerializer>(),
        NewObject<SaveKitMeshColliderSerializer>(),
        NewObject<SaveKitBoolSerializer>(),
        NewObject<SaveKitByteSerializer>(),
        NewObject<SaveKitCharSerializer>(),
        NewObject<SaveKitDecimalSerializer>(),
        NewObject<SaveKitDoubleSerializer>(),
        NewObject<SaveKitFloatSerializer>(),
        NewObject<SaveKitIntSerializer>(),
        NewObject<SaveKitLongSerializer>(),
        NewObject<SaveKitShortSerializer>(),
        NewObject<SaveKitStringSerializer>(),
        NewObject<SaveKitUIntSerializer>(),
        NewObject<SaveKitULongSerializer>(),
        NewObject<SaveKitUShortSerializer>(),
        NewObject<SaveKitEnumSerializer>(),
        NewObject<SaveKitMatrix4x4Serializer>(),
        NewObject<SaveKitBoneWeightSerializer>(),
        NewObject<SaveKitSByteSerializer>(),
        NewObject<SaveKitGradientAlphaKeySerializer>(),
        NewObject<SaveKitGradientColorKeySerializer>(),
        NewObject<SaveKitGradientSerializer>(),
        NewObject<SaveKitSpriteSerializer>(),
        NewObject<SaveKitSceneSaverSerializer>(),
        NewObject<SaveKitDateTimeSerializer>(),
        NewObject<SaveKitPolygonCollider2DSerializer>(),
        NewObject<SaveKitObjectSerializer>(),
        NewObject<SaveKitTextureSerializer>(),
        NewObject<SaveKitAudioClipSerializer>(),
    };
    for (const Ref<SaveKitTypeSerializer>& serializer : builtIn)
        table->Set(serializer->type, serializer);
    SaveKitTypeRegistry::types = table;
    SaveKitTypeRegistry::initialised = true;
    ++g_InitCount;
    g_NoInitResourceReported = false;   // a later loss of the resource is news again
}

void SaveKitInit::Start()
{
    // Takes the whole game object, not just this behaviour; the table is static and does not need
    // the clone after Awake.
    Ref<TolvaEngine::GameObject> holder = get_gameObject();
    if (TolvaEngine::Application::get_isEditor())
        TolvaEngine::Object::DestroyImmediate(holder);
    else
        TolvaEngine::Object::Destroy(holder);
}
} // namespace savekit
