/*
 * Most methods here forward the object pointer and their arguments to an engine function, so
 * volume, clip and playback state are not held in fields of these classes. What is held is the
 * extension references, two on a source and one on the listener, which the Add methods fill
 * through ExtensionInField. PlayOneShot has an extra step: for an ambisonic clip it goes through
 * AudioExtensionManager before the engine plays the sound.
 */
#include "api/audio/AudioSource.h"

#include "api/audio/AudioExtensionManager.h"
#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// The extension field of a component: the live extension it holds, else a new instance of
// the type kept only when it is an E.
template<class E>
Ref<E> ExtensionInField(Ref<E>& field, Ref<System::Type> extensionType)
{
    // An extension already in place wins and extensionType is then ignored: a second call with a
    // different type returns the first object and creates nothing.
    if (field)
        return field;
    Ref<ScriptableObject> created = ScriptableObject::CreateInstance(extensionType);
    System::Object* object = created.Get();
    // CreateInstance yields a plain ScriptableObject, so its class is checked before the reference
    // is retyped as E. The null test must stay first, since GetClass is called on the object. A
    // failed creation or an unrelated class leaves null in the field, and the next call therefore
    // tries again.
    field = object != nullptr && cilnat::ClassHasParent(object->GetClass(), cilnat::ClassOf<E>())
                ? Ref<E>::FromObject(object)
                : Ref<E>(nullptr);
    return field;
}
} // namespace

float AudioSource::get_volume()
{
    // The template argument gives the C++ signature and the text the managed one, so the two must
    // be changed together. The object goes first as an explicit argument although the text does
    // not list it. Because of constinit, this static is initialized before any call and not on
    // first use.
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.AudioSource::get_volume()");
    return get(this);
}

void AudioSource::set_volume(float value)
{
    static constinit api::InternalCall<void(System::Object*, float)> set("TolvaEngine.AudioSource::set_volume(System.Single)");
    set(this, value);
}

void AudioSource::set_pitch(float value)
{
    static constinit api::InternalCall<void(System::Object*, float)> set("TolvaEngine.AudioSource::set_pitch(System.Single)");
    set(this, value);
}

Ref<AudioClip> AudioSource::get_clip()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.AudioSource::get_clip()");
    return Ref<AudioClip>::FromObject(get(this));
}

void AudioSource::set_clip(Ref<AudioClip> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.AudioSource::set_clip(TolvaEngine.AudioClip)");
    set(this, value.Object());
}

void AudioSource::set_loop(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.AudioSource::set_loop(System.Boolean)");
    set(this, value);
}

bool AudioSource::get_isPlaying()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.AudioSource::get_isPlaying()");
    return get(this);
}

bool AudioSource::get_spatializeInternal()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.AudioSource::get_spatializeInternal()");
    return get(this);
}

void AudioSource::Play(uint64_t delay)
{
    // The parameter type in the text picks the overload with a delay; Play() arrives here too,
    // with a delay of 0.
    static constinit api::InternalCall<void(System::Object*, uint64_t)> play("TolvaEngine.AudioSource::Play(System.UInt64)");
    play(this, delay);
}

void AudioSource::Stop()
{
    static constinit api::InternalCall<void(System::Object*)> stop("TolvaEngine.AudioSource::Stop()");
    stop(this);
}

void AudioSource::Pause()
{
    // In the INTERNAL_CALL_ form the managed signature names the source as a parameter, unlike the
    // signature used by Stop, yet the C++ call looks the same.
    static constinit api::InternalCall<void(System::Object*)> pause(
        "TolvaEngine.AudioSource::INTERNAL_CALL_Pause(TolvaEngine.AudioSource)");
    pause(this);
}

void AudioSource::UnPause()
{
    static constinit api::InternalCall<void(System::Object*)> unpause(
        "TolvaEngine.AudioSource::INTERNAL_CALL_UnPause(TolvaEngine.AudioSource)");
    unpause(this);
}

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
{
    // The decoder extension is started before the sound, so it has had its OnSourcePlay by the
    // time the engine plays the clip. A null clip skips this step but still reaches the helper.
    // The clip tested is the argument, not the one assigned to the source.
    if (clip && clip->get_ambisonic())
        AudioExtensionManager::StartSourceExtension(AudioExtensionManager::AttachSourceAmbisonicDecoder(Ref<AudioSource>(this)));
    PlayOneShotHelper(clip, volumeScale);
}

void AudioSource::PlayOneShotHelper(Ref<AudioClip> clip, float volumeScale)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, float)> play(
        "TolvaEngine.AudioSource::PlayOneShotHelper(TolvaEngine.AudioClip,System.Single)");
    play(this, clip.Object(), volumeScale);
}

int32_t AudioSource::GetNumExtensionProperties()
{
    static constinit api::InternalCall<int32_t(System::Object*)> count("TolvaEngine.AudioSource::GetNumExtensionProperties()");
    return count(this);
}

// The index goes to the engine as given, so keeping it within the count from
// GetNumExtensionProperties is up to the caller. Using one index with the three Read methods gives
// the extension name, property name and value.
PropertyName AudioSource::ReadExtensionName(int32_t sourceIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, PropertyName*)> read(
        "TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(TolvaEngine.AudioSource,System.Int32,TolvaEngine.PropertyName&)");
    // The engine function returns void and writes its answer through the trailing PropertyName
    // pointer; ResultThroughLocal supplies that storage and turns it into a return value.
    return api::ResultThroughLocal<PropertyName>(read, this, sourceIndex);
}

PropertyName AudioSource::ReadExtensionPropertyName(int32_t sourceIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, PropertyName*)> read(
        "TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(TolvaEngine.AudioSource,System.Int32,TolvaEngine.PropertyName&)");
    return api::ResultThroughLocal<PropertyName>(read, this, sourceIndex);
}

float AudioSource::ReadExtensionPropertyValue(int32_t sourceIndex)
{
    static constinit api::InternalCall<float(System::Object*, int32_t)> read(
        "TolvaEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)");
    return read(this, sourceIndex);
}

void AudioSource::ClearExtensionProperties(PropertyName extensionName)
{
    static constinit api::InternalCall<void(System::Object*, PropertyName*)> clear(
        "TolvaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(TolvaEngine.AudioSource,TolvaEngine.PropertyName&)");
    // The engine takes the name by address. It points at this method's own by-value parameter,
    // which lives until the call returns, so the caller's variable is not exposed.
    clear(this, &extensionName);
}

Ref<AudioSourceExtensionBase> AudioSource::AddSpatializerExtension(Ref<System::Type> extensionType)
{
    // The field passed in decides which slot is filled and, through its type, which base class is
    // required. Spatializer and decoder have separate slots, so one source can hold both.
    return ExtensionInField(spatializerExtension, extensionType);
}

Ref<AudioSourceExtensionBase> AudioSource::AddAmbisonicExtension(Ref<System::Type> extensionType)
{
    return ExtensionInField(ambisonicExtension, extensionType);
}

int32_t AudioListener::GetNumExtensionProperties()
{
    static constinit api::InternalCall<int32_t(System::Object*)> count("TolvaEngine.AudioListener::GetNumExtensionProperties()");
    return count(this);
}

// The listener has its own engine functions with the same shapes as the source's, so a signature
// change on one side does not carry over to the other.
PropertyName AudioListener::ReadExtensionName(int32_t listenerIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, PropertyName*)> read(
        "TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(TolvaEngine.AudioListener,System.Int32,TolvaEngine.PropertyName&)");
    return api::ResultThroughLocal<PropertyName>(read, this, listenerIndex);
}

PropertyName AudioListener::ReadExtensionPropertyName(int32_t listenerIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, PropertyName*)> read(
        "TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(TolvaEngine.AudioListener,System.Int32,TolvaEngine.PropertyName&)");
    return api::ResultThroughLocal<PropertyName>(read, this, listenerIndex);
}

float AudioListener::ReadExtensionPropertyValue(int32_t listenerIndex)
{
    static constinit api::InternalCall<float(System::Object*, int32_t)> read(
        "TolvaEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)");
    return read(this, listenerIndex);
}

void AudioListener::ClearExtensionProperties(PropertyName extensionName)
{
    static constinit api::InternalCall<void(System::Object*, PropertyName*)> clear(
        "TolvaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(TolvaEngine.AudioListener,TolvaEngine.PropertyName&)");
    clear(this, &extensionName);
}

Ref<AudioListenerExtensionBase> AudioListener::AddExtension(Ref<System::Type> extensionType)
{
    // E is deduced from the field as AudioListenerExtensionBase, so a type derived from
    // AudioSourceExtensionBase is turned down here and the result is null.
    return ExtensionInField(spatializerExtension, extensionType);
}
} // namespace TolvaEngine
