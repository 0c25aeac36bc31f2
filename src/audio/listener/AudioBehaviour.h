#pragma once
// AudioBehaviour (class ID 180, abstract): the base of the audio components (listener and
// source). It adds nothing to Behaviour; the spatializer extension values both keep are here.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/behaviour/Behaviour.h"

inline constexpr int32_t kAudioBehaviourClassID = 180;

class RuntimeTypeInfo;
namespace Tolva
{
class Component;
}
class GameObject;

class AudioBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Spatializer extension values a component keeps for the script API: (extension name,
// property name, value), names as property-name identifiers.
class AudioExtensionProperties
{
public:
    struct ExtensionProperty
    {
        int32_t extensionName;
        int32_t propertyName;
        float value;
    };

    int32_t GetCount() const { return int32_t(m_Entries.size()); }
    // The field of entry i; 0 outside the list.
    int32_t ReadExtensionName(int32_t i) const { return InRange(i) ? m_Entries[size_t(i)].extensionName : 0; }
    int32_t ReadExtensionPropertyName(int32_t i) const { return InRange(i) ? m_Entries[size_t(i)].propertyName : 0; }
    float ReadExtensionPropertyValue(int32_t i) const { return InRange(i) ? m_Entries[size_t(i)].value : 0.0f; }
    // Removes every entry of the extension, last to first, moving the last entry into each
    // removed one's place (order is not kept).
    void Clear(int32_t extensionName);
    void Add(int32_t extensionName, int32_t propertyName, float value) { m_Entries.push_back({extensionName, propertyName, value}); }
    // Empties the list and frees its storage.
    void Free();

private:
    bool InRange(int32_t i) const { return i >= 0 && size_t(i) < m_Entries.size(); }
    dynamic_array<ExtensionProperty> m_Entries{kMemDynamicArray};
};

// The type of the 3D rigid body, or null while no such class is registered.
const RuntimeTypeInfo* GetRigidbodyType();
// The rigid body on the GameObject or on an ancestor's: audio components then update their
// velocity in fixed steps.
Tolva::Component* FindRigidbodyInParents(GameObject& go);
