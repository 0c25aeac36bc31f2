/*
 * Implements a behaviour that writes each pass it receives to one shared log, plus small
 * components for the add, destroy and clone tests. RegisterLifecycleTestClasses registers all of
 * them with the object system in one call. A separate table object answers which components
 * require or exclude one another, and it is installed by ScopedLifecycleTestServices for as long
 * as that object lives.
 */
#include "objects/behaviour/LifecycleTestClasses.h"

#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/lifecycle/ComponentRequirements.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

std::vector<std::string>& BehaviourLog()
{
    static std::vector<std::string> log;
    return log;
}

void TestBehaviour::RegisterClass()
{
    RegisterObjectClass<TestBehaviour>(ObjectClassDescription{"TestBehaviour", "", 90301, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestBehaviour)

TestBehaviour::TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // A pass finds its behaviour through the node's owner, so all three are set before any node
    // can join a list.
    updateNode.owner = fixedNode.owner = lateNode.owner = this;
}

TestBehaviour::~TestBehaviour()
{
    // The nodes are members and die with the object, so none may stay linked. This also runs for a
    // behaviour that was never registered, whose nodes are in no list.
    updateNode.RemoveFromList();
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();
}

void TestBehaviour::Update()
{
    // Logged before the hook runs, so the entry exists even when the hook disables this behaviour.
    BehaviourLog().push_back("U:" + tag);
    if (onUpdate)
        onUpdate(*this);
}
void TestBehaviour::FixedUpdate() { BehaviourLog().push_back("F:" + tag); }
void TestBehaviour::LateUpdate() { BehaviourLog().push_back("L:" + tag); }

void TestBehaviour::AddToManager()
{
    // The order is read here and not kept in step afterwards; a changed executionOrder needs a
    // removal and a new add.
    GetBehaviourManager().AddBehaviour(updateNode, executionOrder);
    GetFixedBehaviourManager().AddBehaviour(fixedNode, executionOrder);
    GetLateBehaviourManager().AddBehaviour(lateNode, executionOrder);
}

void TestBehaviour::RemoveFromManager()
{
    updateNode.RemoveFromList();
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();
}

void RegisterLifecycleTestClasses2();
void RegisterLifecycleTestClasses()
{
    TestBehaviour::RegisterClass();
    RegisterLifecycleTestClasses2();
}


// Turns the class name into the registered string, so name and type cannot drift apart.
#define TOLVA_LIFECYCLE_TEST_CLASS(klass, id, abstract)                                                       \
    void klass::RegisterClass()                                                                               \
    {                                                                                                         \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", id, abstract, false, nullptr, nullptr, nullptr}); \
    }                                                                                                         \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
TOLVA_LIFECYCLE_TEST_CLASS(TestLinkComponent, 90302, false)
TOLVA_LIFECYCLE_TEST_CLASS(TestNeedsLinkComponent, 90303, false)
TOLVA_LIFECYCLE_TEST_CLASS(TestConflictComponent, 90304, false)
TOLVA_LIFECYCLE_TEST_CLASS(TestAbstractComponent, 90305, true)
TOLVA_LIFECYCLE_TEST_CLASS(TestConcreteA, 90306, false)
TOLVA_LIFECYCLE_TEST_CLASS(TestConcreteB, 90307, false)
TOLVA_LIFECYCLE_TEST_CLASS(TestNeedsAbstract, 90308, false)
#undef TOLVA_LIFECYCLE_TEST_CLASS

void TestLinkComponent::WillDestroyGameObject()
{
    if (onWillDestroy)
        onWillDestroy(*this);
}

namespace
{
class TestRequirementTables : public ComponentRequirementTables
{
public:
    void GetConflictingComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out) override
    {
        // The conflict is listed in both directions, so it is found whichever of the two classes
        // is asked about.
        if (type == TypeOf<TestNeedsLinkComponent>())
            out.push_back(TypeOf<TestConflictComponent>());
        if (type == TypeOf<TestConflictComponent>())
            out.push_back(TypeOf<TestNeedsLinkComponent>());
    }
    void GetRequiredComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out) override
    {
        if (type == TypeOf<TestNeedsLinkComponent>())
            out.push_back(TypeOf<TestLinkComponent>());
        if (type == TypeOf<TestNeedsAbstract>())
            out.push_back(TypeOf<TestAbstractComponent>());
    }
    bool AllowsMultipleComponents(const RuntimeTypeInfo* type) override
    {
        return type != TypeOf<TestConflictComponent>();
    }
};

TestRequirementTables gTables;
}

ScopedLifecycleTestServices::ScopedLifecycleTestServices()
{
    SetComponentRequirementTables(&gTables);
}

ScopedLifecycleTestServices::~ScopedLifecycleTestServices()
{
    // Resets to null rather than to earlier tables, so two of these scopes must not overlap.
    SetComponentRequirementTables(nullptr);
}

void RegisterLifecycleTestClasses2()
{
    TestLinkComponent::RegisterClass();
    TestNeedsLinkComponent::RegisterClass();
    TestConflictComponent::RegisterClass();
    TestAbstractComponent::RegisterClass();
    TestConcreteA::RegisterClass();
    TestConcreteB::RegisterClass();
    TestNeedsAbstract::RegisterClass();
}
