#pragma once
// A test component that records the physics messages its GameObject receives: the message,
// the receiving GameObject, the argument collider (trigger messages) or, for collisions, the
// rigid body and relative velocity the receiver sees.
#include <functional>
#include <string>
#include <vector>

#include "core/math/Vector3f.h"
#include "objects/gameobject/Component.h"

struct RecordedPhysicsMessage
{
    std::string message;
    int32_t receiver = 0;     // GameObject instance ID
    int32_t argument = 0;     // the collider passed (trigger messages)
    int32_t seenBody = 0;     // the other party's rigid body (collisions)
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f firstNormal = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t firstThisCollider = 0;
    float value = 0.0f; // the break force ("OnJointBreak")
};

class PhysicsMessageRecorder : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(PhysicsMessageRecorder, Tolva::Component)
public:
    PhysicsMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetSupportedMessages() override { return supported; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Supported-mask bits this component claims (for the stay messages and contact reports).
    uint32_t supported = 0;
    // Tries to destroy itself immediately on the first collision enter, or on a joint break.
    bool destroyOnCollision = false;
    bool destroyOnJointBreak = false;
    int destroyResult = -1;
    // Called on each "OnControllerColliderHit".
    std::function<void(PhysicsMessageRecorder&)> onControllerHit;

    static std::vector<RecordedPhysicsMessage>& Log();
    // Registers the class and its message handlers (inside the object model's set-up).
    static void RegisterWithHandlers();
    static void RegisterHandlers();
};
