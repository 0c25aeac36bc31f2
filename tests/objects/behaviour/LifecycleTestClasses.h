#pragma once
// Test classes of the behaviour, delayed-call, add/remove/destroy and clone tests.
#include <functional>
#include <string>
#include <vector>

#include "objects/behaviour/Behaviour.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/transfer/ObjectReferenceField.h"

// A behaviour that records its passes in a global log ("U:<name>", "F:<name>", "L:<name>").
class TestBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour)
public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~TestBehaviour() override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string tag;
    int32_t executionOrder = 0;
    std::function<void(TestBehaviour&)> onUpdate;
    BehaviourManagerNode updateNode;
    BehaviourManagerNode fixedNode;
    BehaviourManagerNode lateNode;
};

std::vector<std::string>& BehaviourLog();

// A clock the tests move by hand.
class TestClock : public DelayedCallTimeSource
{
public:
    TestClock() : m_Previous(GetDelayedCallTimeSource()) { SetDelayedCallTimeSource(this); }
    ~TestClock() override { SetDelayedCallTimeSource(m_Previous); }
    double GetFixedTime() override { return fixedTime; }
    double GetFrameTime() override { return frameTime; }
    double GetCurrentTime() override { return now; }
    int32_t GetFrameCount() override { return frame; }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    double now = 0.0;
    int32_t frame = 0;

private:
    DelayedCallTimeSource* m_Previous;
};

void RegisterLifecycleTestClasses();

// A component with a value and a reference to another object (by instance ID), and an
// optional destroy hook. Both are serialized, so cloning copies and remaps them.
class TestLinkComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestLinkComponent, Tolva::Component)
public:
    TestLinkComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    void WillDestroyGameObject() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(value, "value");
        ObjectReference reference{link};
        transfer.Transfer(reference, "link");
        link = reference.m_InstanceID;
    }

    int value = 0;
    int32_t link = 0;
    std::function<void(TestLinkComponent&)> onWillDestroy;
};

// Requires TestLinkComponent; conflicts with TestConflictComponent (test requirement tables).
class TestNeedsLinkComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestNeedsLinkComponent, Tolva::Component)
public:
    TestNeedsLinkComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
};
class TestConflictComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestConflictComponent, Tolva::Component)
public:
    TestConflictComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
};
// Abstract; requiring it names its concrete subclasses.
class TestAbstractComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestAbstractComponent, Tolva::Component)
public:
    TestAbstractComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
};
class TestConcreteA : public TestAbstractComponent
{
    TOLVA_DECLARE_OBJECT_CLASS(TestConcreteA, TestAbstractComponent)
public:
    TestConcreteA(MemLabelId label, ObjectCreationMode mode) : TestAbstractComponent(label, mode) {}
};
class TestConcreteB : public TestAbstractComponent
{
    TOLVA_DECLARE_OBJECT_CLASS(TestConcreteB, TestAbstractComponent)
public:
    TestConcreteB(MemLabelId label, ObjectCreationMode mode) : TestAbstractComponent(label, mode) {}
};
class TestNeedsAbstract : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestNeedsAbstract, Tolva::Component)
public:
    TestNeedsAbstract(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
};

// Installs the test requirement tables for its lifetime.
class ScopedLifecycleTestServices
{
public:
    ScopedLifecycleTestServices();
    ~ScopedLifecycleTestServices();
};
