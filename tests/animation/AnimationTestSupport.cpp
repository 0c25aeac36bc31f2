/*
 * Sets up the object model that the animation tests share and registers the test classes with it.
 * StartAnimationObjectModel does this on first use, and a global test environment takes it down
 * after the tests. In between, a message callback records controller changes on TestControllerUser
 * objects.
 */
#include "animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "player/time/TimeManager.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
// Each test class registers under its own ID; a new class needs a number that no other registered
// class uses.
constexpr int32_t kTestClipClassID = 90710;
constexpr int32_t kTestControllerUserClassID = 90711;
constexpr int32_t kTestRuntimeControllerClassID = 90712;
constexpr int32_t kTestBehaviourClassID = 90713;
constexpr int32_t kTestAnimatedComponentClassID = 90714;
constexpr int32_t kTestAnimatedComponentAClassID = 90715;
constexpr int32_t kTestAnimatedComponentBClassID = 90716;
constexpr int32_t kTestEventReceiverClassID = 90717;

// The cast relies on the registration below, which ties this callback to the TestControllerUser
// type. It stores the length of the list at the moment of the message, so a test can tell whether
// a link was made before or after the notification.
void RecordControllerChange(Object* receiver, int, MessageData&)
{
    TestControllerUser* user = static_cast<TestControllerUser*>(receiver);
    user->m_LinkedWhenNotified.push_back(user->m_Controllers.size());
}

// Has no SetUp, because the model is started on demand by the first object a test produces.
class AnimationEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        // Undoes the start in reverse: the physics interfaces were installed after the object
        // model came up, so they go before it is cleaned up.
        RemovePhysicsModuleInterfaces();
        CleanupObjectModel();
    }
};
// Registered during static initialisation, so it is in place before main runs the tests.
// GoogleTest takes ownership of the environment and deletes it; the pointer here must not be
// deleted.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new AnimationEnvironment);
} // namespace

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestClip)
void TestClip::RegisterClass()
{
    RegisterObjectClass<TestClip>(ObjectClassDescription{"TestClip", "", kTestClipClassID, false, false, nullptr, nullptr, nullptr});
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestControllerUser)
void TestControllerUser::RegisterClass()
{
    RegisterObjectClass<TestControllerUser>(
        ObjectClassDescription{"TestControllerUser", "", kTestControllerUserClassID, false, false, nullptr, nullptr, nullptr});
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestRuntimeController)
void TestRuntimeController::RegisterClass()
{
    RegisterObjectClass<TestRuntimeController>(
        ObjectClassDescription{"TestRuntimeController", "", kTestRuntimeControllerClassID, false, false, nullptr, nullptr, nullptr});
}

// One hook for all TestBehaviour objects. It starts empty, which AwakeAfterLoad checks for, and a
// hook set by one test stays set for the next until it is replaced or cleared.
std::function<void(TestBehaviour&)> TestBehaviour::onAwake;
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestBehaviour)
void TestBehaviour::RegisterClass()
{
    RegisterObjectClass<TestBehaviour>(ObjectClassDescription{"TestBehaviour", "", kTestBehaviourClassID, false, false, nullptr, nullptr, nullptr});
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestAnimatedComponent)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestAnimatedComponentA)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestAnimatedComponentB)
void TestAnimatedComponent::RegisterClass()
{
    // The two subclasses register separately under their own names and IDs, so each can be
    // produced as a type of its own.
    RegisterObjectClass<TestAnimatedComponent>(
        ObjectClassDescription{"TestAnimatedComponent", "", kTestAnimatedComponentClassID, false, false, nullptr, nullptr, nullptr});
}
void TestAnimatedComponentA::RegisterClass()
{
    RegisterObjectClass<TestAnimatedComponentA>(
        ObjectClassDescription{"TestAnimatedComponentA", "", kTestAnimatedComponentAClassID, false, false, nullptr, nullptr, nullptr});
}
void TestAnimatedComponentB::RegisterClass()
{
    RegisterObjectClass<TestAnimatedComponentB>(
        ObjectClassDescription{"TestAnimatedComponentB", "", kTestAnimatedComponentBClassID, false, false, nullptr, nullptr, nullptr});
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestEventReceiver)
void TestEventReceiver::RegisterClass()
{
    RegisterObjectClass<TestEventReceiver>(
        ObjectClassDescription{"TestEventReceiver", "", kTestEventReceiverClassID, false, false, nullptr, nullptr, nullptr});
}

// May be called any number of times: ProduceAnimationObject calls it for each object, and calls
// after the first return at once.
void StartAnimationObjectModel()
{
    if (IsObjectModelInitialized())
        return;
    InitializeObjectModel([] {
        // The library classes come before the test classes, some of which derive from them. In the
        // same way TestAnimatedComponent comes before its two subclasses.
        RegisterAnimationClasses();
        TestClip::RegisterClass();
        TestControllerUser::RegisterClass();
        TestRuntimeController::RegisterClass();
        TestBehaviour::RegisterClass();
        TestAnimatedComponent::RegisterClass();
        TestAnimatedComponentA::RegisterClass();
        TestAnimatedComponentB::RegisterClass();
        TestEventReceiver::RegisterClass();
        TimeManager::RegisterClass();
        // Root motion moves rigid bodies.
        RegisterPhysicsClasses();
        // Legacy material curves write the materials of renderers.
        RegisterShadersClasses();
        RegisterGraphicsClasses();
    });
    InstallPhysicsModuleInterfaces();
    // Without this registration m_LinkedWhenNotified would stay empty, as RecordControllerChange
    // is the only code here that fills it.
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestControllerUser>(), kDidModifyAnimatorController, &RecordControllerChange,
                                                kDidModifyAnimatorController.parameterType);
    InitializeObjectModelGraphics();
}
