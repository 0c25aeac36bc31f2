#pragma once
// The managed counterparts of sound-system plug-ins: an extension object attached to an audio
// source (a spatializer or an ambisonic decoder) or to the listener (a spatializer). It
// receives the plug-in properties stored on its component and a per-frame update.
#include "api/assets/ScriptableObject.h"
#include "api/properties/PropertyName.h"

namespace TolvaEngine
{
class AudioSource;
class AudioListener;

class AudioSourceExtensionBase : public ScriptableObject
{
    CIL_CLASS(AudioSourceExtensionBase, ScriptableObject)
public:
    // Not in the update list until started.
    AudioSourceExtensionBase() : m_audioSource(nullptr), m_ExtensionManagerUpdateIndex(-1) {}
    CIL_FIELD(private, cilnat::Ref<AudioSource>, m_audioSource);
    CIL_FIELD(internal, int32_t, m_ExtensionManagerUpdateIndex);

public:
    CIL_VIRTUAL_METHOD(public, void, ApplyProperty, (PropertyName, float)) {}
    CIL_VIRTUAL_METHOD(public, void, OnSourcePlay, ()) {}
    CIL_VIRTUAL_METHOD(public, void, OnSourceStop, ()) {}
    CIL_VIRTUAL_METHOD(public, void, OnUpdate, ()) {}
    CIL_METHOD(public, cilnat::Ref<AudioSource>, get_audioSource, ()) { return m_audioSource; }
    CIL_METHOD(internal, void, set_audioSource, (cilnat::Ref<AudioSource> value)) { m_audioSource = value; }
    CIL_PROPERTY(audioSource, get_audioSource, set_audioSource);
};

class AudioListenerExtensionBase : public ScriptableObject
{
    CIL_CLASS(AudioListenerExtensionBase, ScriptableObject)
public:
    AudioListenerExtensionBase() {}
    CIL_FIELD(private, cilnat::Ref<AudioListener>, m_audioListener);

public:
    CIL_VIRTUAL_METHOD(public, void, ApplyProperty, (PropertyName, float)) {}
    CIL_VIRTUAL_METHOD(public, void, OnUpdate, ()) {}
    CIL_METHOD(public, cilnat::Ref<AudioListener>, get_audioListener, ()) { return m_audioListener; }
    CIL_METHOD(internal, void, set_audioListener, (cilnat::Ref<AudioListener> value)) { m_audioListener = value; }
    CIL_PROPERTY(audioListener, get_audioListener, set_audioListener);
};
} // namespace TolvaEngine
