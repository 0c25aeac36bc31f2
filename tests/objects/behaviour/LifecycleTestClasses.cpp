#include "objects/behaviour/LifecycleTestClasses.h"

#include "objects/clone/CloneObject.h"
#include "objects/lifecycle/ComponentRequirements.h"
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

TestBehaviour::TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    updateNode.owner = fixedNode.owner = lateNode.owner = this;
}

TestBehaviour::~TestBehaviour()
{
    updateNode.RemoveFromList();
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();
}

void TestBehaviour::Update()
{
    BehaviourLog().push_back("U:" + tag);
    if (onUpdate)
        onUpdate(*this);
}
void TestBehaviour::FixedUpdate() { BehaviourLog().push_back("F:" + tag); }
void TestBehaviour::LateUpdate() { BehaviourLog().push_back("L:" + tag); }

void TestBehaviour::AddToManager()
{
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


#define TOLVA_LIFECYCLE_TEST_CLASS(klass, id, abstract)                                                       \
    void klass::RegisterClass()                                                                               \
    {                                                                                                         \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", id, abstract, false, nullptr, nullptr, nullptr}); \
    }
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

// Stands in for the files library's serialized copy: moves the test fields and remaps links.
class TestCloneData : public CloneDataServices
{
public:
    void CopyObjectData(Object& source, Object& copy) override
    {
        if (source.Is<TestLinkComponent>())
        {
            static_cast<TestLinkComponent&>(copy).value = static_cast<TestLinkComponent&>(source).value;
            static_cast<TestLinkComponent&>(copy).link = static_cast<TestLinkComponent&>(source).link;
        }
    }
    void RemapReferences(Object& copy, const CloneRemapTable& table) override
    {
        if (copy.Is<TestLinkComponent>())
            static_cast<TestLinkComponent&>(copy).link = RemapCloneInstanceID(table, static_cast<TestLinkComponent&>(copy).link);
    }
};

TestRequirementTables gTables;
TestCloneData gCloneData;
}

ScopedLifecycleTestServices::ScopedLifecycleTestServices()
{
    SetComponentRequirementTables(&gTables);
    SetCloneDataServices(&gCloneData);
}

ScopedLifecycleTestServices::~ScopedLifecycleTestServices()
{
    SetComponentRequirementTables(nullptr);
    SetCloneDataServices(nullptr);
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
