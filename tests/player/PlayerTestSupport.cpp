/*
 * Gives the player tests a working object model and a controlled frame of time. A global test
 * environment registers the engine's classes and then the test classes before the first test runs,
 * and PlayerTest sets up clock, loop state, time manager and input manager around each test. The
 * counting and recording classes keep what they saw in static storage, so a test can read it after
 * the objects are gone. Much of the state touched here belongs to the whole process, so whatever a
 * test installs has to be undone in TearDown.
 */
#include "player/PlayerTestSupport.h"

#include "core/config/CommandLine.h"
#include "files/init/RegisterFilesClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/input/GUIEventManager.h"
#include "player/input/TouchMouseEmulation.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSteps.h"
#include "player/platform/PlayerShell.h"
#include "player/services/BuildSettingsQueries.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/services/RenderBufferServices.h"
#include "player/services/RenderManagerServices.h"
#include "player/services/ShaderServices.h"
#include "player/services/TextureServices.h"

// The nodes are members of the behaviour, so a manager's list would point into freed memory if
// they stayed linked. This also runs for a behaviour that was already removed or never added, so
// RemoveFromList has to accept an unlinked node.
CountingBehaviour::~CountingBehaviour()
{
    updateNode.RemoveFromList();
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();
}

void CountingBehaviour::AddToManager()
{
    // Owners are set before the nodes enter any list, so no walk over a manager can meet a node
    // without one. Each manager gets its own node because a linked node can sit in only one list.
    updateNode.owner = fixedNode.owner = lateNode.owner = this;
    GetBehaviourManager().AddBehaviour(updateNode, 0);
    GetFixedBehaviourManager().AddBehaviour(fixedNode, 0);
    GetLateBehaviourManager().AddBehaviour(lateNode, 0);
}

void CountingBehaviour::RemoveFromManager()
{
    updateNode.RemoveFromList();
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();
}

void CountingBehaviour::RegisterClass()
{
    // Class IDs must not collide: the test's own classes in this file use 90600 to 90606, so a new
    // one needs a number outside that range and outside the engine's.
    RegisterObjectClass<CountingBehaviour>(ObjectClassDescription{"CountingBehaviour", "", 90600, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CountingBehaviour)

std::vector<SiblingCountingComponent::Cleanup> SiblingCountingComponent::cleanups;

// Records what can still be reached during clean-up: the component entries on the game object, and
// how many of the noted siblings still resolve. With three siblings of which one is gone, alive
// rises by 2. Without a game object, entries keeps its initial value.
void SiblingCountingComponent::MainThreadCleanup()
{
    Cleanup cleanup;
    if (GameObject* go = GetGameObjectPtr())
        cleanup.entries = go->GetComponentCount();
    for (int32_t id : siblings)
        if (PPtrToObject(id) != nullptr)
            ++cleanup.alive;
    cleanups.push_back(cleanup);
    // The base clean-up comes last, so the counts above describe the state before it has changed
    // anything.
    Super::MainThreadCleanup();
}

void SiblingCountingComponent::RegisterClass()
{
    RegisterObjectClass<SiblingCountingComponent>(ObjectClassDescription{"SiblingCountingComponent", "", 90605, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SiblingCountingComponent)

void CountingNetworkManager::RegisterClass()
{
    RegisterObjectClass<CountingNetworkManager>(
        ObjectClassDescription{"CountingNetworkManager", "", 90601, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CountingNetworkManager)
void MonoManager::RegisterClass()
{
    RegisterObjectClass<MonoManager>(ObjectClassDescription{"MonoManager", "", 90602, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(MonoManager)

std::vector<std::string>* AwakeRecorder::log = nullptr;
void AwakeRecorder::RegisterClass()
{
    RegisterObjectClass<AwakeRecorder>(ObjectClassDescription{"AwakeRecorder", "", 90604, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AwakeRecorder)

std::vector<std::string>* AfterLoadManager::log = nullptr;
void AfterLoadManager::RegisterClass()
{
    RegisterObjectClass<AfterLoadManager>(ObjectClassDescription{"AfterLoadManager", "", 90606, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AfterLoadManager)

std::vector<std::string>& ProducedAssetLog()
{
    // Made on the first call, so it can be used at any point of start-up. Entries stay from one
    // test to the next until a caller clears them.
    static std::vector<std::string> log;
    return log;
}

TestAsset::TestAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
void TestAsset::RegisterClass()
{
    // The fourth field is the abstract flag, as the component macro below shows, so TestAsset is
    // registered as abstract, unlike the other classes written out by hand here.
    RegisterObjectClass<TestAsset>(ObjectClassDescription{"TestAsset", "", 90603, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestAsset)

// The engine's class IDs of the asset classes, so files and tables name them as the engine does.
#define TOLVA_TEST_ASSET_CLASS_BODY(klass, classID)                                                                     \
    void klass::RegisterClass()                                                                                      \
    {                                                                                                                \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", classID, false, false, nullptr, nullptr, nullptr}); \
    }                                                                                                                \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
TOLVA_TEST_ASSET_CLASS_BODY(Font, 128)
TOLVA_TEST_ASSET_CLASS_BODY(Material, 21)
TOLVA_TEST_ASSET_CLASS_BODY(Texture2D, 28)
TOLVA_TEST_ASSET_CLASS_BODY(MonoScript, 115)
#undef TOLVA_TEST_ASSET_CLASS_BODY

// Abstract where the engine's class is: only derived classes are ever added.
#define TOLVA_TEST_COMPONENT_CLASS_BODY(klass, classID, abstract)                                                       \
    void klass::RegisterClass()                                                                                      \
    {                                                                                                                \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", classID, abstract, false, nullptr, nullptr, nullptr}); \
    }                                                                                                                \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
TOLVA_TEST_COMPONENT_CLASS_BODY(Renderer, 25, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(MeshRenderer, 23, false)
TOLVA_TEST_COMPONENT_CLASS_BODY(Collider, 56, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(BoxCollider, 65, false)
TOLVA_TEST_COMPONENT_CLASS_BODY(Rigidbody, 54, false)
TOLVA_TEST_COMPONENT_CLASS_BODY(Rigidbody2D, 50, false)
TOLVA_TEST_COMPONENT_CLASS_BODY(Collider2D, 53, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(Joint2D, 229, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(AnchoredJoint2D, 230, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(DistanceJoint2D, 231, false)
TOLVA_TEST_COMPONENT_CLASS_BODY(Effector2D, 251, true)
TOLVA_TEST_COMPONENT_CLASS_BODY(AreaEffector2D, 252, false)
#undef TOLVA_TEST_COMPONENT_CLASS_BODY

void ClearPlayerLoopSlots()
{
    // The reference matters: a copy of each step would be cleared and the loop's table would keep
    // its old steps.
    for (PlayerLoopStep& step : GetPlayerLoopSlots().steps)
        step = nullptr;
}

// The clock goes in before the time manager is made and reset, so any time read on the way is the
// test's. Both managers are also set by index, so code that looks them up there finds the same
// objects as the fixture's pointers.
void PlayerTest::SetUp()
{
    SetPlatformClock(&m_Clock);
    InitializeGUIEventManager();
    InitializeEndOfFrameCallbacks();
    ClearPlayerLoopSlots();
    ResetPlayerLoopFrameState();
    ResetTouchMouseEmulation();
    SetPlayerLoopRendersFrame(true);
    SetIsGameWorldRunning(true);
    m_Time = MakePlayerObject<TimeManager>();
    SetGameManagerByIndex(kTimeManagerIndex, m_Time);
    m_Time->ResetTime(true);
    m_Input = MakePlayerObject<InputManager>();
    SetGameManagerByIndex(kInputManagerIndex, m_Input);
}

void PlayerTest::TearDown()
{
    // The managers go first, in the reverse of the order they were made, while the clock and the
    // event managers they may use are still in place.
    DestroySingleObject(m_Input);
    DestroySingleObject(m_Time);
    ClearPlayerLoopSlots();
    CleanupEndOfFrameCallbacks();
    CleanupGUIEventManager();
    // The clock is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture is destroyed.
    SetPlatformClock(nullptr);
    // These services are cleared whether or not the test set them, so a test may install objects
    // of its own without restoring anything, and none is left dangling for the next test.
    SetPlayerGfxDevice(nullptr);
    SetScreenManager(nullptr);
    SetTouchInput(nullptr);
    SetPlayerShell(nullptr);
    SetRenderManagerServices(nullptr);
    SetRenderBufferServices(nullptr);
    SetShaderServices(nullptr);
    SetTextureServices(nullptr);
    SetPlayerManagedCalls(nullptr);
    SetBuildSettingsQueries(nullptr);
    SetPlayerLoopFrameStartHook(nullptr);
    SetIsGameWorldRunning(true);
    // SetUp does not touch this flag, so a test that turned it on would otherwise pass it on to
    // the next one.
    SetBatchModeFlag(false);
}

// The clock moves before Update, so the manager sees the given seconds as the length of the new
// frame.
void PlayerTest::TimeFrame(double seconds)
{
    m_Clock.Advance(seconds);
    m_Time->Update();
}

// Runs the fixed steps that are due and returns the current time after each, in order; the result
// is empty when none is due.
std::vector<double> PlayerTest::FixedSteps()
{
    std::vector<double> times;
    while (m_Time->StepFixedTime())
    {
        times.push_back(m_Time->GetCurTime());
        // Stops a time manager that never runs out of steps. The check follows the push, so a
        // runaway result holds 100001 times.
        if (times.size() > 100000)
            break;
    }
    return times;
}

namespace
{
// A class needs a call here as well as its RegisterClass body, or the object model will not know
// it. The engine's classes go in first.
void RegisterPlayerTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    CountingBehaviour::RegisterClass();
    CountingNetworkManager::RegisterClass();
    MonoManager::RegisterClass();
    AwakeRecorder::RegisterClass();
    AfterLoadManager::RegisterClass();
    SiblingCountingComponent::RegisterClass();
    TestAsset::RegisterClass();
    Font::RegisterClass();
    Material::RegisterClass();
    Texture2D::RegisterClass();
    MonoScript::RegisterClass();
    // Abstract classes stand ahead of the concrete ones that build on them, such as Joint2D and
    // AnchoredJoint2D before DistanceJoint2D; keep that order when adding one.
    for (void (*registerClass)() : {&Renderer::RegisterClass, &MeshRenderer::RegisterClass, &Collider::RegisterClass,
                                    &BoxCollider::RegisterClass, &Rigidbody::RegisterClass, &Rigidbody2D::RegisterClass,
                                    &Collider2D::RegisterClass, &Joint2D::RegisterClass, &AnchoredJoint2D::RegisterClass,
                                    &DistanceJoint2D::RegisterClass, &Effector2D::RegisterClass, &AreaEffector2D::RegisterClass})
        registerClass();
}

class PlayerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Registration is passed as a function, so the object model runs it as part of its own
        // start-up. The graphics half follows once the classes are known.
        InitializeObjectModel(&RegisterPlayerTestClasses);
        InitializeObjectModelGraphics();
    }
    void TearDown() override { CleanupObjectModel(); }
};

// The initialiser runs before main, early enough for the environment to be in place when the tests
// start. The test framework owns the object and deletes it, so nothing here may do so.
testing::Environment* const gPlayerEnvironment = testing::AddGlobalTestEnvironment(new PlayerEnvironment);
} // namespace
