/*
 * Turns each physics message delivered to a test component into an entry of one shared log that
 * tests read afterwards. RegisterWithHandlers makes the class known to the object model, and
 * RegisterHandlers binds a single callback to all eight messages. The callback picks the fields to
 * fill from the type of the message data, so one entry layout serves triggers, collisions, joint
 * breaks and controller hits. Flags and a hook on the component let a test act from inside the
 * delivery.
 */
#include "physics/PhysicsMessageRecorder.h"

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "physics/colliders/Collider.h"
#include "physics/controller/CharacterController.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"

TOLVA_IMPLEMENT_OBJECT_TRANSFER(PhysicsMessageRecorder)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(PhysicsMessageRecorder)

namespace
{
void Record(Object* receiver, int messageID, MessageData& data)
{
    auto& recorder = *static_cast<PhysicsMessageRecorder*>(receiver);
    RecordedPhysicsMessage entry;
    entry.message = GetMessageHandler().GetMessageByID(messageID)->messageName;
    entry.receiver = recorder.GetGameObjectInstanceID();
    if (data.type == TypeOf<Collider>() && data.objectData != nullptr)
        entry.argument = data.objectData->GetInstanceID();
    if (data.type == TypeOf<Collision>() && data.objectData != nullptr)
    {
        const auto& record = *reinterpret_cast<const PhysicsContactRecord*>(data.objectData);
        // The sides are 0 and 1, so 1 minus the receiver's side is the other party: a receiver on
        // side 1 reads body and collider 0.
        const int other = 1 - record.receiverSide;
        entry.seenBody = record.rigidbodies[other] != nullptr ? record.rigidbodies[other]->GetInstanceID() : 0;
        entry.argument = record.colliders[other] != nullptr ? record.colliders[other]->GetInstanceID() : 0;
        // The stored velocity is as side 1 sees it and the stored normal as side 0 sees it. That
        // is why the two sign flips here and below test for opposite sides.
        entry.relativeVelocity = record.receiverSide == 1 ? record.relativeVelocity : record.relativeVelocity * -1.0f;
        if (!record.points.empty())
        {
            const PhysicsContactPoint& point = record.points[0];
            entry.firstNormal = record.receiverSide == 0 ? point.normal : point.normal * -1.0f;
            const Collider* self = record.receiverSide == 0 ? point.thisCollider : point.otherCollider;
            entry.firstThisCollider = self != nullptr ? self->GetInstanceID() : 0;
        }
        // The entry's fields are already copied from the record, and the entry is still logged
        // whatever the destroy attempt returns.
        if (recorder.destroyOnCollision && entry.message == "OnCollisionEnter")
            recorder.destroyResult = DestroyObjectChecked(&recorder);
    }
    if (data.type == TypeOf<float>())
    {
        entry.value = data.floatData;
        if (recorder.destroyOnJointBreak)
            recorder.destroyResult = DestroyObjectChecked(&recorder);
    }
    // The hook runs before the entry is logged, so a hook that reads the log does not find the
    // current hit there yet.
    if (entry.message == "OnControllerColliderHit" && recorder.onControllerHit)
        recorder.onControllerHit(recorder);
    PhysicsMessageRecorder::Log().push_back(entry);
}
} // namespace

std::vector<RecordedPhysicsMessage>& PhysicsMessageRecorder::Log()
{
    // One log serves all recorders and lives as long as the program, so a test has to clear it
    // before counting entries.
    static std::vector<RecordedPhysicsMessage> log;
    return log;
}

void PhysicsMessageRecorder::RegisterClass()
{
    ObjectClassDescription description{"PhysicsMessageRecorder", "", 1290, false, false, nullptr, nullptr, nullptr};
    RegisterObjectClass<PhysicsMessageRecorder>(description);
}

void PhysicsMessageRecorder::RegisterWithHandlers()
{
    RegisterClass();
}

void PhysicsMessageRecorder::RegisterHandlers()
{
    // Each callback is registered with the message's own parameter type, which is what Record
    // later compares data.type with.
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                             &kOnCollisionExit, &kOnCollisionStay, &kOnControllerColliderHit, &kOnJointBreak})
        GetMessageHandler().RegisterMessageCallback(TypeOf<PhysicsMessageRecorder>(), *message, &Record,
                                                    message->parameterType);
}
