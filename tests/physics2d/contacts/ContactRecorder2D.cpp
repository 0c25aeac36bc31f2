/*
 * Turns the messages a GameObject hands to its recorder into entries of one list shared by the
 * recorders. RegisterContactRecorder2DMessages hooks Record to the collision, trigger and joint
 * break messages; on delivery Record fills an entry, appends it and then runs the recorder's
 * onMessage. ReceivedMessages2D returns the list itself by reference, so entries stay until a
 * caller removes them.
 */
#include "physics2d/contacts/ContactRecorder2D.h"

#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/contacts/PhysicsContacts2D.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace
{
std::vector<ReceivedMessage2D> gReceived;

void Record(Object* receiver, int messageID, MessageData& data)
{
    ContactRecorder2D& recorder = *static_cast<ContactRecorder2D*>(receiver);
    ReceivedMessage2D m{recorder.GetGameObjectPtr()->GetName(), GetMessageHandler().GetMessageByID(messageID)->messageName, 0,
                        Vector2f(0.0f, 0.0f), 0};
    // The type must be tested before objectData is used: for a collision it points to a
    // ContactRecord2D, not to an Object, so GetInstanceID below would read the wrong memory.
    if (data.type == TypeOf<Collision2D>())
    {
        // As the script side does: the values, then the contact points on request.
        const Collision2DData c = PhysicsContacts2D::MakeCollision2D(*reinterpret_cast<const ContactRecord2D*>(data.objectData));
        m.otherColliderID = c.colliderID;
        m.relativeVelocity = c.relativeVelocity;
        dynamic_array<ContactPoint2DData> points(kMemTest);
        GetPhysicsManager2D()->GetContacts().CreateCollisionContacts(
            static_cast<Collider2D*>(InstanceIDToLoadedObject(c.colliderID)),
            static_cast<Collider2D*>(InstanceIDToLoadedObject(c.otherColliderID)), nullptr, nullptr, c.enabled, points);
        m.contactPoints = points.size();
    }
    else if (data.objectData != nullptr)
        m.otherColliderID = data.objectData->GetInstanceID();
    // Appended before the callback, so messages that onMessage provokes land after this one. The
    // callback gets the local m, which stays valid when the list grows and moves its elements.
    gReceived.push_back(m);
    if (recorder.onMessage)
        recorder.onMessage(recorder, m);
}
} // namespace

std::vector<ReceivedMessage2D>& ReceivedMessages2D() { return gReceived; }

std::string DescribeReceived2D(const std::vector<ReceivedMessage2D>& messages)
{
    std::string out;
    for (const ReceivedMessage2D& m : messages)
        out += m.receiver + ":" + m.message + " ";
    return out;
}

void ContactRecorder2D::RegisterClass()
{
    RegisterObjectClass<ContactRecorder2D>(ObjectClassDescription{"ContactRecorder2D", "", 90250, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(ContactRecorder2D)

void RegisterContactRecorder2DClass() { ContactRecorder2D::RegisterClass(); }

void RegisterContactRecorder2DMessages()
{
    for (MessageIdentifier* m : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D, &kOnTriggerEnter2D, &kOnTriggerStay2D,
                                 &kOnTriggerExit2D, &kOnJointBreak2D})
        GetMessageHandler().RegisterMessageCallback(TypeOf<ContactRecorder2D>(), *m, &Record, m->parameterType);
}
