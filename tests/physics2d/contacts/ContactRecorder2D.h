#pragma once
// A test component that records the 2D contact and trigger messages its GameObject receives,
// with what a script would read from them, and can act inside a receiver.
#include <functional>
#include <string>
#include <vector>

#include "core/math/Vector2f.h"
#include "objects/gameobject/Component.h"

class Collider2D;

struct ReceivedMessage2D
{
    std::string receiver; // the GameObject's name
    std::string message;
    int32_t otherColliderID;
    Vector2f relativeVelocity;
    size_t contactPoints; // from CreateCollisionContacts, collisions only
};

class ContactRecorder2D : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(ContactRecorder2D, Tolva::Component)
public:
    ContactRecorder2D(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    // Runs after a message has been recorded.
    std::function<void(ContactRecorder2D&, const ReceivedMessage2D&)> onMessage;
};

// Every message any recorder received, in order.
std::vector<ReceivedMessage2D>& ReceivedMessages2D();
std::string DescribeReceived2D(const std::vector<ReceivedMessage2D>& messages);
void RegisterContactRecorder2DClass();
void RegisterContactRecorder2DMessages();
