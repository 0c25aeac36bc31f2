#pragma once
// Tolva::Component: the base of everything that lives on a game object. It holds the
// back-pointer to its game object (null while detached) and adds the virtual operations
// that game objects call on their components.
#include <cstdint>

#include "objects/base/Object.h"

class GameObject;
class Transform;
class MessageIdentifier;
struct MessageData;

namespace Tolva
{
class Component : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(Component, EditorExtension)
public:
    Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr) {}

    // Operations added after Object's (defaults of Component).
    // Mask of the supported-mask messages this component handles.
    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t /*newMask*/) {}
    virtual void WillDestroyGameObject() {}
    // mode: 0 SetActive(false), 2 about to be destroyed.
    virtual void Deactivate(int /*mode*/) {}
    virtual bool HasEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    void SetName(const char* name) override;

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    int32_t GetGameObjectInstanceID() const;
    // Forwards to the game object; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // The first component of the game object in the Transform class range (null when detached).
    Transform* QueryTransform() const;

    // Serialized form (see GameObjectTransfer.h), run by the transfer slots; instantiated for
    // every back end in Component.cpp, so derived classes' routines can call it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    friend class ::GameObject;
    GameObject* m_GameObject;
};
}
