/*
 * Registers the abstract audio component base, edits the extension value list and looks up rigid
 * bodies by type name.
 */
#include "audio/listener/AudioBehaviour.h"

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"

void AudioBehaviour::RegisterClass()
{
    ObjectClassDescription description{"AudioBehaviour", "", kAudioBehaviourClassID, true, false, nullptr, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioBehaviour>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioBehaviour)

void AudioExtensionProperties::Clear(int32_t extensionName)
{
    // Going backwards, the entry moved into slot i has already been checked. Clearing X from [X,
    // Y, X] gives [X, Y], then [Y].
    for (size_t i = m_Entries.size(); i-- > 0;)
    {
        if (m_Entries[i].extensionName != extensionName)
            continue;
        m_Entries[i] = m_Entries.back();
        m_Entries.pop_back();
    }
}

void AudioExtensionProperties::Free()
{
    m_Entries.clear_dealloc();
}

const RuntimeTypeInfo* GetRigidbodyType()
{
    // Looked up anew on each call, so a class registered later is found.
    return FindTypeByName("Rigidbody");
}

Tolva::Component* FindRigidbodyInParents(GameObject& go)
{
    const RuntimeTypeInfo* type = GetRigidbodyType();
    return type != nullptr ? FindComponentInParents(go, type) : nullptr;
}
