/*
 * Registers the motion class and lets a motion send messages to the users held in m_Users;
 * transfer adds no fields to those of the base.
 */
#include "animation/controller/Motion.h"

#include "objects/transfer/ObjectTransfer.h"

MessageIdentifier kDidModifyMotion("OnDidModifyMotion");
MessageIdentifier kDidDeleteMotion("OnDidDeleteMotion");

void Motion::RegisterClass()
{
    ObjectClassDescription description{"Motion", "", kMotionClassID, true, false, nullptr, nullptr, nullptr};
    RegisterObjectClass<Motion>(description);
}

Motion::Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this, kMemDynamicArray) {}

// The user list is emptied before the base class cleans up.
void Motion::MainThreadCleanup()
{
    m_Users.Clear();
    Super::MainThreadCleanup();
}

// Nothing is filled into the data, so the message identifier carries the meaning.
void Motion::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    m_Users.SendMessage(message, data);
}

template<class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(Motion)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Motion)
