#pragma once
// TolvaEngine.AudioExtensionManager: finds the extension class for the plug-in the audio
// settings name, attaches extension objects to sources and the listener, forwards the plug-in
// properties stored on them, updates the extensions every audio frame and stops those whose
// source fell silent. No built-in entry is registered, so the entry lists stay empty unless
// something adds to them; the mechanism works all the same.
#include "api/audio/AudioSource.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine
{
// Where an extension class lives, resolved once.
class AudioExtensionTypeRef : public System::Object
{
    CIL_CLASS(AudioExtensionTypeRef, System::Object)
public:
    AudioExtensionTypeRef() {}
    CIL_FIELD(public, cilnat::Ref<System::String>, assemblyName);
    CIL_FIELD(public, cilnat::Ref<System::String>, nameSpace);
    CIL_FIELD(public, cilnat::Ref<System::String>, typeName);
    CIL_FIELD(private, cilnat::Ref<System::Type>, resolvedType);

public:
    // "namespace.typeName, assemblyName" through the class library's type lookup, first with
    // the audio module's assembly added when the name has no assembly part; null when neither
    // finds it. The result, null included, is kept.
    CIL_METHOD(public, cilnat::Ref<System::Type>, ResolveType, ());
    // The name the first lookup uses.
    static cilnat::Ref<System::String> WithAudioModuleAssembly(cilnat::Ref<System::String> name);
};

class SpatializerExtensionEntry : public System::Object
{
    CIL_CLASS(SpatializerExtensionEntry, System::Object)
public:
    SpatializerExtensionEntry() {}
    CIL_FIELD(public, PropertyName, name);
    CIL_FIELD(public, cilnat::Ref<AudioExtensionTypeRef>, runtimeType);
    CIL_FIELD(public, cilnat::Ref<AudioExtensionTypeRef>, editorType);
};

class AmbisonicExtensionEntry : public System::Object
{
    CIL_CLASS(AmbisonicExtensionEntry, System::Object)
public:
    AmbisonicExtensionEntry() {}
    CIL_FIELD(public, PropertyName, name);
    CIL_FIELD(public, cilnat::Ref<AudioExtensionTypeRef>, type);
};

class AudioExtensionManager : public System::Object
{
    CIL_CLASS(AudioExtensionManager, System::Object)
public:
    template<class T>
    using ListOf = System::Collections::Generic::List<cilnat::Ref<T>>;

    CIL_STATIC_FIELD(internal, cilnat::Ref<ListOf<SpatializerExtensionEntry>>, m_ListenerSpatializerExtensionTypes);
    CIL_STATIC_FIELD(internal, cilnat::Ref<ListOf<SpatializerExtensionEntry>>, m_SourceSpatializerExtensionTypes);
    CIL_STATIC_FIELD(internal, cilnat::Ref<ListOf<AmbisonicExtensionEntry>>, m_SourceAmbisonicDecoderExtensionTypes);
    CIL_STATIC_FIELD(internal, cilnat::Ref<ListOf<AudioSourceExtensionBase>>, m_SourceExtensionsToUpdate);
    CIL_STATIC_FIELD(internal, int32_t, m_NextStopIndex);
    CIL_STATIC_FIELD(internal, bool, m_BuiltinDefinitionsRegistered);
    CIL_STATIC_FIELD(internal, PropertyName, m_SpatializerName);
    CIL_STATIC_FIELD(internal, PropertyName, m_SpatializerExtensionName);
    CIL_STATIC_FIELD(internal, PropertyName, m_ListenerSpatializerExtensionName);
    CIL_CLASS_CONSTRUCTOR();

public:
    CIL_STATIC_METHOD(internal, cilnat::Ref<Component>, GetAudioListener, ());
    CIL_STATIC_METHOD(internal, void, EnsureBuiltinEntries, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<AudioSourceExtensionBase>, AttachSourceSpatializer, (cilnat::Ref<AudioSource> source));
    CIL_STATIC_METHOD(internal, cilnat::Ref<AudioSourceExtensionBase>, AttachSourceAmbisonicDecoder,
                      (cilnat::Ref<AudioSource> source));
    CIL_STATIC_METHOD(internal, cilnat::Ref<AudioListenerExtensionBase>, AttachListenerSpatializer,
                      (cilnat::Ref<AudioListener> listener));
    CIL_STATIC_METHOD(internal, void, ApplyPendingSourceProperties,
                      (cilnat::Ref<AudioSourceExtensionBase> extension, cilnat::Ref<System::String> extensionName));
    CIL_STATIC_METHOD(internal, void, ApplyPendingListenerProperties,
                      (cilnat::Ref<AudioListenerExtensionBase> extension, cilnat::Ref<System::String> extensionName));
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::Type>, ListenerSpatializerType, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::Type>, ListenerSpatializerEditorType, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::Type>, SourceSpatializerType, ());
    // Its OnSourcePlay, then into the update list; nothing for null.
    CIL_STATIC_METHOD(internal, void, StartSourceExtension, (cilnat::Ref<AudioSourceExtensionBase> extension));
    CIL_STATIC_METHOD(internal, void, ListForUpdate, (cilnat::Ref<AudioSourceExtensionBase> extension));
    // The last extension moves into the freed slot, so removal costs no shifting.
    CIL_STATIC_METHOD(internal, void, UnlistFromUpdate, (cilnat::Ref<AudioSourceExtensionBase> extension));
    // The per-frame update: the listener's and every listed source extension's OnUpdate, then
    // n / 8 + 1 stop checks over the n listed extensions, resuming where the last frame ended.
    CIL_STATIC_METHOD(internal, void, Update, ());

private:
    AudioExtensionManager() {}
};
} // namespace TolvaEngine
