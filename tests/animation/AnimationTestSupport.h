#pragma once
// The object model of the animation tests: the library's classes, a concrete clip and a
// recording user of controllers, and an animation object as a plain value for the
// transfer conformance harness.
#include <vector>

#include <functional>

#include "animation/controller/Motion.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "core/math/Vector3f.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/Component.h"
#include "serialize/transfer/SerializedValueTypes.h"

// A concrete motion standing in for a clip.
class TestClip : public Motion
{
    TOLVA_DECLARE_OBJECT_CLASS(TestClip, Motion)
public:
    TestClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// An animator's part in the controller's life: a users list it links to a controller, and
// the "OnDidModifyAnimatorController" messages it received with the size of its list at
// the time.
class TestControllerUser : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestControllerUser, EditorExtension)
public:
    TestControllerUser(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Controllers(this, kMemTest) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    BackReferenceList m_Controllers;
    std::vector<size_t> m_LinkedWhenNotified;
};

// A controller that answers what the test gives it: a constant, an animation set, clips and
// behaviours.
class TestRuntimeController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(TestRuntimeController, RuntimeAnimatorController)
public:
    TestRuntimeController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    const kinetor::animation::ControllerConstant* GetControllerConstant(bool = true) const override { return constant; }
    const kinetor::animation::AnimationSet* GetAnimationSet() const override { return set; }
    const AnimationClipVector& GetAnimationClips() const override { return clips; }
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return multiThreaded; }
    AnimationClipVector GetAnimationClipsCopy() const override { return clips; }

    const kinetor::animation::ControllerConstant* constant = nullptr;
    const kinetor::animation::AnimationSet* set = nullptr;
    AnimationClipVector clips;
    StateMachineBehaviourVector behaviours;
    StateMachineBehaviourVectorDescription description;
    bool multiThreaded = false;
};

// A state machine behaviour stand-in: a named object whose awake (a clone's too) runs a hook.
class TestBehaviour : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestBehaviour, NamedObject)
public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(shared, "shared");
    }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        if (onAwake)
            onAwake(*this);
    }
    bool shared = false;
    static std::function<void(TestBehaviour&)> onAwake;
};

// A component with animatable fields of every native kind: a float, a bool, an int, a
// vector (its members animate as "m_Offset.x" ...) and a float marked not animatable. It
// counts the animation refreshes it receives; onAnimationRefresh runs in each, as a script's
// method after the animation wrote its fields would.
class TestAnimatedComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestAnimatedComponent, Tolva::Component)
public:
    TestAnimatedComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(locked, "m_Locked", 0x800000);
    }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        if (mode == kAnimationAwakeFromLoad)
        {
            ++animationRefreshes;
            if (onAnimationRefresh)
                onAnimationRefresh(*this);
        }
    }
    float speed = 0.0f;
    bool flag = false;
    int32_t count = 0;
    Vector3f offset;
    float locked = 0.0f;
    int animationRefreshes = 0;
    std::function<void(TestAnimatedComponent&)> onAnimationRefresh;
};

// Two subclasses with one field each at the same place.
class TestAnimatedComponentA : public TestAnimatedComponent
{
    TOLVA_DECLARE_OBJECT_CLASS(TestAnimatedComponentA, TestAnimatedComponent)
public:
    TestAnimatedComponentA(MemLabelId label, ObjectCreationMode mode) : TestAnimatedComponent(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(a, "m_A");
    }
    float a = 0.0f;
};
class TestAnimatedComponentB : public TestAnimatedComponent
{
    TOLVA_DECLARE_OBJECT_CLASS(TestAnimatedComponentB, TestAnimatedComponent)
public:
    TestAnimatedComponentB(MemLabelId label, ObjectCreationMode mode) : TestAnimatedComponent(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(b, "m_B");
    }
    float b = 0.0f;
};

// A component standing in for a script with event methods.
class TestEventReceiver : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestEventReceiver, Tolva::Component)
public:
    TestEventReceiver(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Starts the object model once for the test program, message handlers resolved.
void StartAnimationObjectModel();

template<class T>
T* ProduceAnimationObject()
{
    StartAnimationObjectModel();
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}

template<class T>
struct AnimationObjectView
{
    AnimationObjectView() : object(ProduceAnimationObject<T>()), owned(true) {}
    explicit AnimationObjectView(T* existing) : object(existing), owned(false) {}
    ~AnimationObjectView()
    {
        if (owned)
            DestroySingleObject(object);
    }
    AnimationObjectView(const AnimationObjectView&) = delete;
    AnimationObjectView& operator=(const AnimationObjectView&) = delete;

    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }

    T* object;
    bool owned;
};
