// Resources, scriptable objects and text assets: argument defaults and forwarding to their
// bindings.
#include "api/assets/Resources.h"
#include "api/assets/ScriptableObject.h"
#include "api/assets/TextAsset.h"
#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

// ---- Resources ---------------------------------------------------------------------------------
Ref<TolvaEngine::Object> Resources::Load(Ref<System::String> path)
{
    // With no type given, the engine's base Object type is passed, so both overloads reach the
    // same binding.
    return Load(path, System::TypeOps::Of<TolvaEngine::Object>());
}

Ref<TolvaEngine::Object> Resources::Load(Ref<System::String> path, Ref<System::Type> systemTypeInstance)
{
    // Both parameters are plain System::Object pointers, so the compiler would not notice path and
    // type being swapped; their order has to follow the signature text.
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> load(
        "TolvaEngine.Resources::Load(System.String,System.Type)");
    return Ref<TolvaEngine::Object>::FromObject(load(path.Object(), systemTypeInstance.Object()));
}

Ref<cilnat::Array<Ref<TolvaEngine::Object>>> Resources::LoadAll(Ref<System::String> path, Ref<System::Type> systemTypeInstance)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> loadAll(
        "TolvaEngine.Resources::LoadAll(System.String,System.Type)");
    // The whole array comes back as one object and is typed as an array of Object references; the
    // elements are not visited here.
    return Ref<cilnat::Array<Ref<TolvaEngine::Object>>>::FromObject(loadAll(path.Object(), systemTypeInstance.Object()));
}

Ref<TolvaEngine::Object> Resources::GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> get(
        "TolvaEngine.Resources::GetBuiltinResource(System.Type,System.String)");
    // Type comes first and path second, the reverse of Load.
    return Ref<TolvaEngine::Object>::FromObject(get(type.Object(), path.Object()));
}

Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    // A static method without parameters, so the call passes nothing, not even a receiver.
    static constinit api::InternalCall<System::Object*()> unload("TolvaEngine.Resources::UnloadUnusedAssets()");
    return Ref<AsyncOperation>::FromObject(unload());
}

// ---- ScriptableObject --------------------------------------------------------------------------
ScriptableObject::ScriptableObject() { Internal_CreateScriptableObject(Ref<ScriptableObject>(this)); }

// Called from the base constructor, so the natives receive the object before the constructor
// bodies of derived classes have run. Derived members are not yet set up, and a C++ virtual call
// made at this point would not reach a derived override.
void ScriptableObject::Internal_CreateScriptableObject(Ref<ScriptableObject> self)
{
    static constinit api::InternalCall<void(System::Object*)> create(
        "TolvaEngine.ScriptableObject::Internal_CreateScriptableObject(TolvaEngine.ScriptableObject)");
    create(self.Object());
}

Ref<ScriptableObject> ScriptableObject::CreateInstanceFromType(Ref<System::Type> type)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> create(
        "TolvaEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    // The class is chosen at run time by the System.Type, so the result can only be typed as the
    // base; a caller wanting the derived class has to cast.
    return Ref<ScriptableObject>::FromObject(create(type.Object()));
}

// ---- TextAsset ---------------------------------------------------------------------------------
Ref<System::String> TextAsset::get_text()
{
    // Nothing is kept on this side: each call asks the binding again, so a caller that reads the
    // text repeatedly may prefer to hold on to the result.
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.TextAsset::get_text()");
    return Ref<System::String>::FromObject(get(this));
}

Ref<cilnat::Array<uint8_t>> TextAsset::get_bytes()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.TextAsset::get_bytes()");
    // Typed as an array of unsigned bytes, unlike get_text, which yields a managed string.
    return Ref<cilnat::Array<uint8_t>>::FromObject(get(this));
}
} // namespace TolvaEngine
