#pragma once
// The player tests' engine classes, a fixture with a time manager and an input manager in
// their table slots driven by a manual clock, and recording stand-ins for the neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/Component.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/PlatformClock.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/TouchInput.h"
#include "player/time/TimeManager.h"

template<class T>
T* MakePlayerObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A behaviour that counts its passes; linked into the update managers by hand.
class CountingBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour)
public:
    CountingBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~CountingBehaviour() override;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
    void AddToManager() override;
    void RemoveFromManager() override;

    int updates = 0;
    int fixedUpdates = 0;
    int lateUpdates = 0;
    BehaviourManagerNode updateNode;
    BehaviourManagerNode fixedNode;
    BehaviourManagerNode lateNode;
};

// Stands in for the networking managers (table entries 13 and 14) and counts their updates.
class CountingNetworkManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(CountingNetworkManager, GlobalGameManager)
public:
    CountingNetworkManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void NetworkUpdate() override { ++updates; }
    int updates = 0;
};

// Stands in for the script manager: its presence in table entry 5 means scripts are loaded.
class MonoManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
public:
    MonoManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

// Appends "Awake" to the log set by the test when it is awakened after loading.
class AwakeRecorder : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(AwakeRecorder, EditorExtension)
public:
    AwakeRecorder(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeAfterLoad(AwakeFromLoadMode) override
    {
        if (log != nullptr)
            log->push_back("Awake");
    }
    static std::vector<std::string>* log;
};

// Stands in for a settings manager that is awakened again after a scene load (the 3D physics
// manager of table entry 9): appends "after load" to the log set by the test.
class AfterLoadManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(AfterLoadManager, GlobalGameManager)
public:
    AfterLoadManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void AwakeAfterLoad(AwakeFromLoadMode) override
    {
        if (log != nullptr)
            log->push_back("after load");
    }
    static std::vector<std::string>* log;
};

// A component whose cleanup counts the entries of its game object's component list and how
// many of the components named in `siblings` are still alive then, into `cleanups`.
class SiblingCountingComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(SiblingCountingComponent, Tolva::Component)
public:
    SiblingCountingComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    void MainThreadCleanup() override;

    std::vector<int32_t> siblings;
    struct Cleanup
    {
        int entries = 0;
        int alive = 0;
    };
    static std::vector<Cleanup> cleanups;
};

// Stand-ins under the names of asset classes the settings managers name (built-in resources,
// resource dependencies). Each production is recorded in ProducedAssetLog() by class name.
class TestAsset : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestAsset, EditorExtension)
public:
    TestAsset(MemLabelId label, ObjectCreationMode mode);
};
std::vector<std::string>& ProducedAssetLog();
#define TOLVA_TEST_ASSET_CLASS(klass)                                                 \
    class klass : public TestAsset                                                    \
    {                                                                                 \
        TOLVA_DECLARE_OBJECT_CLASS(klass, TestAsset)                                  \
    public:                                                                           \
        klass(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode)    \
        {                                                                             \
            ProducedAssetLog().push_back(#klass);                                     \
        }                                                                             \
    };
TOLVA_TEST_ASSET_CLASS(Font)
TOLVA_TEST_ASSET_CLASS(Material)
TOLVA_TEST_ASSET_CLASS(Texture2D)
TOLVA_TEST_ASSET_CLASS(MonoScript)
#undef TOLVA_TEST_ASSET_CLASS

// Stand-ins under the names of component classes the requirement tables name, in their
// class hierarchy; nothing but their names and bases matters to the tables.
#define TOLVA_TEST_COMPONENT_CLASS(klass, base)                                     \
    class klass : public base                                                       \
    {                                                                               \
        TOLVA_DECLARE_OBJECT_CLASS(klass, base)                                     \
    public:                                                                         \
        klass(MemLabelId label, ObjectCreationMode mode) : base(label, mode) {}     \
    };
TOLVA_TEST_COMPONENT_CLASS(Renderer, Tolva::Component)
TOLVA_TEST_COMPONENT_CLASS(MeshRenderer, Renderer)
TOLVA_TEST_COMPONENT_CLASS(Collider, Tolva::Component)
TOLVA_TEST_COMPONENT_CLASS(BoxCollider, Collider)
TOLVA_TEST_COMPONENT_CLASS(Rigidbody, Tolva::Component)
TOLVA_TEST_COMPONENT_CLASS(Rigidbody2D, Tolva::Component)
TOLVA_TEST_COMPONENT_CLASS(Collider2D, Behaviour)
TOLVA_TEST_COMPONENT_CLASS(Joint2D, Behaviour)
TOLVA_TEST_COMPONENT_CLASS(AnchoredJoint2D, Joint2D)
TOLVA_TEST_COMPONENT_CLASS(DistanceJoint2D, AnchoredJoint2D)
TOLVA_TEST_COMPONENT_CLASS(Effector2D, Behaviour)
TOLVA_TEST_COMPONENT_CLASS(AreaEffector2D, Effector2D)
#undef TOLVA_TEST_COMPONENT_CLASS

// A screen of a given size; records the displays made current and the mouse-inside calls.
class TestScreen : public NullScreenManager
{
public:
    int32_t GetHeight() override { return height; }
    int32_t GetWidth() override { return width; }
    bool IsStereoscopic() override { return stereo; }
    bool ApplyPendingScreenChange() override
    {
        const bool applied = pendingChange;
        pendingChange = false;
        return applied;
    }
    void SetCurrentDisplay(int32_t display) override
    {
        displays.push_back(display);
        NullScreenManager::SetCurrentDisplay(display);
    }
    void UpdatePointerInsideWindow(const Vector2f& position) override { mouseInside.push_back(position); }

    int32_t width = 1024;
    int32_t height = 768;
    bool stereo = false;
    bool pendingChange = false;
    std::vector<int32_t> displays;
    std::vector<Vector2f> mouseInside;
};

// Touches set by the test.
class TestTouches : public NullTouchInput
{
public:
    uint32_t GetTouchCount() override { return uint32_t(touches.size()); }
    bool GetTouch(uint32_t index, Touch& out) override
    {
        if (index >= touches.size())
            return false;
        out = touches[index];
        return true;
    }
    uint32_t CountActiveTouches() override
    {
        uint32_t n = 0;
        for (const Touch& t : touches)
            if (t.phase != Touch::kEnded && t.phase != Touch::kCanceled && t.touchType != Touch::kIndirect)
                ++n;
        return n;
    }
    Touch& Add(float x, float y, int32_t phase = Touch::kBegan)
    {
        Touch t;
        t.touchId = uint32_t(touches.size());
        t.position = Vector2f(x, y);
        t.phase = phase;
        t.tapCount = 1;
        touches.push_back(t);
        return touches.back();
    }
    std::vector<Touch> touches;
};

// A time manager (entry 7) and an input manager (entry 1) on a manual clock, the GUI event
// queue and the end-of-frame queue; every slot empty and every neighbour the Null one
// before and after each test.
class PlayerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the clock and runs the time manager's frame update.
    void TimeFrame(double seconds);
    // Runs the fixed block's questions; the active time of each fixed step.
    std::vector<double> FixedSteps();

    ManualPlatformClock m_Clock;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

// Every slot empty.
void ClearPlayerLoopSlots();
