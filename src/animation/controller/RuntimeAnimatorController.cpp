/*
 * Passes changes along in two steps: the controller links itself as a user of its clips through
 * one list and keeps the objects that use the controller in another. NotifyUsers sends over the
 * second list, LinkClipUsers rebuilds the first, and cleanup empties both after a last message.
 */
#include "animation/controller/RuntimeAnimatorController.h"

#include "objects/transfer/ObjectTransfer.h"

MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController");
MessageIdentifier kDidModifyOverrideClip("OnDidModifyOverrideClip");

void RuntimeAnimatorController::RegisterClass()
{
    ObjectClassDescription description{"RuntimeAnimatorController", "", kRuntimeAnimatorControllerClassID, true, false,
                                       nullptr, nullptr, nullptr};
    RegisterObjectClass<RuntimeAnimatorController>(description);
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, kMemDynamicArray), m_ClipLinks(this, kMemDynamicArray)
{
}

void RuntimeAnimatorController::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    m_Users.SendMessage(message, data);
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    // The message has to go out before m_Users is cleared, since afterwards no one is linked to
    // receive it.
    NotifyUsers(kDidModifyAnimatorController);
    m_ClipLinks.Clear();
    m_Users.Clear();
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::LinkClipUsers()
{
    AnimationClipVector clips = GetAnimationClipsCopy();
    // Dropping the old links first lets this run again after the clip list changed, without
    // linking a clip twice or keeping links to clips that left the list.
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(clips.size());
    for (const AnimationClipReference& clip : clips)
    {
        // Clips are motions; a reference that no longer resolves to one is skipped.
        Object* object = PPtrToObject(clip.GetInstanceID());
        if (object != nullptr && object->Is<Motion>())
            static_cast<Motion*>(object)->LinkUser(m_ClipLinks);
    }
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(RuntimeAnimatorController)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(RuntimeAnimatorController)
