// Starts the object model once for the whole test program, with the test classes.
#include <gtest/gtest.h>

#include "objects/ObjectTestClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/transfer/ObjectTransfer.h"

int TestObjectA::s_ResetCount = 0;
int TestObjectA::s_CleanupCount = 0;
int TestObjectA::s_DestructorCount = 0;
// The -1 is not what tests find here, since SetUp destroys two TestObjectA instances before the
// first test runs.
int32_t TestObjectA::s_LastDestroyedID = -1;
int32_t gFirstRuntimeInstanceIDs[2] = {0, 0};

// Runs for the derived test classes too. The base part of the object is still alive at this point,
// so its instance ID can still be read.
TestObjectA::~TestObjectA()
{
    ++s_DestructorCount;
    s_LastDestroyedID = GetInstanceID();
}

// Defines RegisterClass for one class and its transfer code. The class name is turned into a
// string for the description, so the registered name always matches the C++ name.
#define TOLVA_TEST_REGISTER(klass, id, abstract)                                                             \
    void klass::RegisterClass()                                                                               \
    {                                                                                                         \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", id, abstract, false, nullptr, nullptr, nullptr}); \
    }                                                                                                         \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
// A new class needs its declaration, a line here with an id not used by another class, and a call
// in RegisterTestClasses; a line here alone defines the function but does not run it.
TOLVA_TEST_REGISTER(TestObjectA, 90001, false)
TOLVA_TEST_REGISTER(TestObjectDerived, 90002, false)
TOLVA_TEST_REGISTER(TestObjectOwnHandler, 90003, false)
TOLVA_TEST_REGISTER(TestScriptObject, 90004, false)
TOLVA_TEST_REGISTER(TestNamedAsset, 90005, false)
TOLVA_TEST_REGISTER(PlayerSettings, 90010, false)
TOLVA_TEST_REGISTER(InputManager, 90011, false)
TOLVA_TEST_REGISTER(GraphicsSettings, 90012, false)
TOLVA_TEST_REGISTER(BuildSettings, 90013, false)
TOLVA_TEST_REGISTER(QualitySettings, 90014, false)
TOLVA_TEST_REGISTER(RuntimeInitializeOnLoadManager, 90015, false)
TOLVA_TEST_REGISTER(MonoManager, 90016, false)
TOLVA_TEST_REGISTER(TimeManager, 90017, false)
TOLVA_TEST_REGISTER(PreloadData, 90018, false)
#undef TOLVA_TEST_REGISTER

void RegisterBatchDeleteTestClasses();

namespace
{
// Handed to InitializeObjectModel as a callback rather than called directly. TestObjectA comes
// before the two classes derived from it.
void RegisterTestClasses()
{
    TestObjectA::RegisterClass();
    TestObjectDerived::RegisterClass();
    TestObjectOwnHandler::RegisterClass();
    TestScriptObject::RegisterClass();
    TestNamedAsset::RegisterClass();
    PlayerSettings::RegisterClass();
    InputManager::RegisterClass();
    GraphicsSettings::RegisterClass();
    BuildSettings::RegisterClass();
    QualitySettings::RegisterClass();
    RuntimeInitializeOnLoadManager::RegisterClass();
    MonoManager::RegisterClass();
    TimeManager::RegisterClass();
    PreloadData::RegisterClass();
    RegisterGameObjectTestClasses();
    RegisterLifecycleTestClasses();
    RegisterBatchDeleteTestClasses();
}

class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterTestClasses);
        // The first two objects of the process, recorded for the instance-ID test.
        for (int i = 0; i < 2; ++i)
        {
            // This has to stay ahead of the message handler and graphics setup, so that an object
            // made by either could not take one of the recorded places. The first object is
            // destroyed before the second is made, so the pair also shows which ID follows a
            // destruction.
            Object* o = ProduceTestObject<TestObjectA>();
            gFirstRuntimeInstanceIDs[i] = o->GetInstanceID();
            DestroySingleObject(o);
        }
        RegisterTestMessageHandlers();
        InitializeObjectModelGraphics();
    }
    void TearDown() override { CleanupObjectModel(); }

    static void RegisterTestMessageHandlers();
};

// The initializer runs before main, so the environment is in place before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing else may.
testing::Environment* const gObjectModelEnvironment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
}

// Handlers of the global message handler used by the message tests.
void RegisterGlobalTestMessageHandlers();
// RegisterGlobalTestMessageHandlers is declared outside the unnamed namespace because a
// declaration inside it would name a different function, private to this source file.
void ObjectModelEnvironment::RegisterTestMessageHandlers()
{
    RegisterGlobalTestMessageHandlers();
    RegisterGameObjectTestMessageHandlers();
}
