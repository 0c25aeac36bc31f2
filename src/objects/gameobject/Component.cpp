/*
 * Registers the Component class and answers name, message and transform requests by passing them
 * to the game object behind m_GameObject. While that pointer is null, the name falls back to the
 * class name, the instance ID is 0, and renames and messages are dropped.
 */
#include "objects/gameobject/Component.h"

#include "core/logging/Log.h"
#include "objects/base/ContextLog.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

namespace Tolva
{
void Component::RegisterClass()
{
    RegisterObjectClass<Component>(ObjectClassDescription{"Component", "Tolva", 2, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Component)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Component)

void Component::SetEnabled(bool)
{
    WarningStringMsg("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                     GetType()->className);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetType()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int32_t Component::GetGameObjectInstanceID() const { return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0; }

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

Transform* Component::QueryTransform() const { return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr; }

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    // A detached component passes; the repair runs when the owner's list lacks this component.
    // AppendComponent puts the entry at the end and goes through AttachComponent, so the component
    // also takes over the owner's hide flags and gets an awake call.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    LogErrorWithContextFormat(m_GameObject, "CheckConsistency: GameObject does not reference component %s. Fixing.",
                              GetType()->className);
    m_GameObject->AppendComponent(*this);
}
}
