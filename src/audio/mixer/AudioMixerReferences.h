#pragma once
// The serialized reference types of the mixer assets.
#include "objects/transfer/ObjectReferenceField.h"

class AudioMixer;
class AudioMixerGroup;
class AudioMixerSnapshot;
template<> inline const char* ObjectReferenceField<AudioMixer>::GetTypeString() { return "PPtr<AudioMixer>"; }
template<> inline const char* ObjectReferenceField<AudioMixerGroup>::GetTypeString() { return "PPtr<AudioMixerGroup>"; }
template<> inline const char* ObjectReferenceField<AudioMixerSnapshot>::GetTypeString() { return "PPtr<AudioMixerSnapshot>"; }

// The object a reference names when it is of the referenced class, else null (T complete).
template<class T>
T* ResolveMixerReference(const ObjectReferenceField<T>& reference)
{
    if (reference.m_InstanceID == 0)
        return nullptr;
    Object* object = PPtrToObject(reference.m_InstanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
