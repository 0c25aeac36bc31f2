/*
 * Keeps a group's fade and input settings and tells the subtree below when they change. Changes to
 * alpha or interactable, parent or child changes, loading and enabling all end in Notify, which
 * broadcasts from the group's transform down. The broadcast carries no values: ComputeGroupAlpha
 * works out the combined alpha by walking up the hierarchy.
 */
#include "text/canvas/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "objects/gameobject/GameObject.h"
#include "objects/messages/CanvasMessages.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

namespace UI
{
namespace
{
// The cast relies on the registration below, which ties this callback to the CanvasGroup type.
void NotifyWhenEnabled(Object* receiver, int, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->Notify();
}

void CanvasGroupClassInit()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformParentChanged, &NotifyWhenEnabled, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformChildrenChanged, &NotifyWhenEnabled, nullptr);
}
} // namespace

void CanvasGroup::RegisterClass()
{
    ObjectClassDescription description{"CanvasGroup", "UI", kCanvasGroupClassID, false, false, &CanvasGroupClassInit, nullptr,
                                       nullptr};
    description.module = "UI";
    RegisterObjectClass<CanvasGroup>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CanvasGroup)

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping deals with object references, and the fields below are one float and three flags.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

void CanvasGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only a mode with bits 1 and 4 both set stays silent: mode 4 notifies, mode 7 does not.
    if ((mode & 5) != 5)
        Notify();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // A value that is not a number reads as opaque, the default.
    m_Alpha = std::isnan(m_Alpha) ? 1.0f : std::clamp(m_Alpha, 0.0f, 1.0f);
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Not a number is no alpha at all: it would reach every colour below the group.
    if (alpha == m_Alpha || std::isnan(alpha))
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (GetEnabled())
        Notify();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    if (GetEnabled())
        Notify();
}

// The enabled state is left to the callers, because RemoveFromManager must still reach the subtree
// when the group stops counting.
void CanvasGroup::Notify()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = go->QueryTransform())
    {
        MessageData data;
        t->BroadcastMessageAny(kOnCanvasGroupChanged, data);
    }
}

float ComputeGroupAlpha(Transform* from, const Transform* limit, bool* stoppedAtIgnore)
{
    float alpha = 1.0f;
    if (stoppedAtIgnore != nullptr)
        *stoppedAtIgnore = false;
    for (Transform* t = from; t != nullptr && t != limit; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over entirely, so its ignore-parent setting does not end the
        // walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        // The group's own alpha is already in the product. With 0.5 here and 0.8 on a parent group
        // the result is 0.4, or 0.5 if this group ignores its parents.
        if (group->GetIgnoreParentGroups())
        {
            if (stoppedAtIgnore != nullptr)
                *stoppedAtIgnore = true;
            break;
        }
    }
    return alpha;
}
} // namespace UI
