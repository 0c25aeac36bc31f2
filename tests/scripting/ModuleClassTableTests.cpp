// Per-module class tables: built once on first use, rebuilt over the loaded assemblies,
// released with the MonoManager.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ScriptingTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/preload/AsyncOperation.h"
#include "files/preload/PreloadManager.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "support/LogCapture.h"

TEST(ModuleClassTables, TheFirstGetterBuildsAndRegistersOnce)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetClass(CoreModuleClass::kObject), ManagedClassOf("TolvaEngine", "Object"));
    EXPECT_STREQ(ScriptingMethodGetName(core->GetMethod(CoreModuleClass::kStackTraceUtility_PostprocessStacktrace)),
                 "PostprocessStacktrace");
    EXPECT_EQ(core->GetClass(CoreModuleClass::kBitStream), nullptr) << "absent from the build";
    EXPECT_EQ(GetCoreModuleClassTable(), core);

    // The UI table is used nowhere else; start it unbuilt and unregistered, as in a fresh process.
    ReleaseUIModuleClassTable();
    UnregisterModuleClassTableCallbacks(&BuildUIModuleClassTable, &ReleaseUIModuleClassTable);
    const int registered = GetRegisteredModuleClassTableCount();
    const ModuleClassTable* ui = GetUIModuleClassTable();
    EXPECT_EQ(GetRegisteredModuleClassTableCount(), registered + 1);
    EXPECT_EQ(GetUIModuleClassTable(), ui);
    RebuildRegisteredModuleClassTables();
    EXPECT_EQ(GetRegisteredModuleClassTableCount(), registered + 1) << "a rebuild registers nothing";
    EXPECT_EQ(GetPhysics2DModuleClassTable()->GetClass(Physics2DModuleClass::kCollision2D),
              FindClassInAssembly("TolvaEngine.Physics2DModule.dll", "TolvaEngine", "Collision2D"));
}

TEST(ModuleClassTables, AnAbsentAssemblyGivesNullsAndOneErrorPerLoggedEntry)
{
    ReleasePhysicsModuleClassTable(); // the misses are reported each time the table is built
    LogCapture log;
    const ModuleClassTable* physics = GetPhysicsModuleClassTable();
    ASSERT_NE(physics, nullptr);
    for (int slot = 0; slot < PhysicsModuleClass::kSlotCount; ++slot)
        EXPECT_EQ(physics->GetClass(slot), nullptr);
    // Eleven entries, two of them looked up silently.
    EXPECT_EQ(log.Count("Unable to find "), 9u) << log.Text();
    EXPECT_EQ(log.Count("Unable to find type [TolvaEngine.PhysicsModule.dll]TolvaEngine.BoxCollider"), 1u);
    EXPECT_EQ(log.Count("Unable to find method Raycast in [TolvaEngine.PhysicsModule.dll]TolvaEngine.Physics"), 1u);
    EXPECT_EQ(log.Count("ContactPoint"), 0u);
}

TEST(ModuleClassTables, AfterTheMonoManagerDiesEveryTableIsGone)
{
    (void)GetPhysicsModuleClassTable();
    {
        ScopedMonoManager other(DefaultAssemblyNames());
        LogCapture log;
        DestroySingleObject(MakeNative<MonoManager>());
        // Released: the next use builds again, and reports the misses again.
        (void)GetPhysicsModuleClassTable();
        EXPECT_EQ(log.Count("[TolvaEngine.PhysicsModule.dll]"), 9u);
    }
    EXPECT_NE(GetCoreModuleClassTable()->GetClass(CoreModuleClass::kObject), nullptr);
}

TEST(ModuleClassTables, InvokersCallTheirTableMethods)
{
    // The GUI module is absent: no call, no result, no exception.
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(InvokeGUIUtilityTakeCapture(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(InvokeGUIUtilityEndGUIFromException(nullptr, &exception));
    EXPECT_EQ(InvokeAudioSettingsOnAudioManagerUpdate(), nullptr);
}

namespace
{
// A scene load's threaded read as it reaches scripts: every script asset read is bound on
// the loading thread (AwakeAfterRead), which builds its script cache there.
class BindScriptsOperation : public AsyncOperation
{
public:
    explicit BindScriptsOperation(std::vector<MonoScript*> scripts) : AsyncOperation(kMemDefault), m_Scripts(std::move(scripts)) {}
    void Perform() override
    {
        for (MonoScript* script : m_Scripts)
            script->AwakeAfterRead();
    }
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}

private:
    std::vector<MonoScript*> m_Scripts;
};

// What the animation module does with each script cache built: it looks its classes up in the
// animation module's class table to mark the script class.
void MarkThroughAnimationTable(ScriptClassCacheMarks& marks)
{
    const ModuleClassTable* animation = GetAnimationModuleClassTable();
    const void* behaviour = animation != nullptr ? animation->GetClass(AnimationModuleClass::kStateMachineBehaviour) : nullptr;
    marks.isStateMachineBehaviour = behaviour != nullptr && marks.scriptClass == behaviour;
}
} // namespace

// Both threads start every round with the core and animation tables unbuilt and unregistered,
// as in a fresh process: the loading thread's script bindings and the main thread's lookups
// race to build and register them. Each table is built and registered once and every user
// sees its classes (the thread checker sees the order).
TEST(ModuleClassTables, ScriptsBoundOnTheLoadingThreadWhileTheMainThreadLooksUpModuleClasses)
{
    GlobalCallbacks::Get().scriptCacheBuilt.Register(&MarkThroughAnimationTable);
    const ScriptingClassPtr monoBehaviour = GetCoreModuleClass(CoreModuleClass::kMonoBehaviour);
    const ScriptingClassPtr object = GetCoreModuleClass(CoreModuleClass::kObject);
    ASSERT_NE(monoBehaviour, nullptr);
    const ScriptingClassPtr stateMachineBehaviour =
        GetAnimationModuleClassTable()->GetClass(AnimationModuleClass::kStateMachineBehaviour);
    const int registered = GetRegisteredModuleClassTableCount();
    const char* const classes[] = {"Recorder", "Settings", "Receiver", "PlainClass"};
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round)
    {
        ReleaseCoreModuleClassTable();
        ReleaseAnimationModuleClassTable();
        UnregisterModuleClassTableCallbacks(&BuildCoreModuleClassTable, &ReleaseCoreModuleClassTable);
        UnregisterModuleClassTableCallbacks(&BuildAnimationModuleClassTable, &ReleaseAnimationModuleClassTable);
        // Scripts not bound yet, of classes no cache exists for: binding builds each cache.
        std::vector<MonoScript*> scripts;
        for (const char* name : classes)
        {
            MonoScript* script = MakeNative<MonoScript>();
            script->Init(core::string(kMemString), name, "", "TestScripts.dll", false);
            scripts.push_back(script);
        }
        BindScriptsOperation* operation = TOLVA_NEW(BindScriptsOperation, kMemDefault)(scripts);
        PreloadManager& preload = GetPreloadManager();
        preload.AddToQueue(operation);
        preload.UpdatePreloading(0, 0); // starts the loading thread
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int lookups = 0;
        while (operation->GetState() != kAsyncOperationPerformed && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_EQ(GetCoreModuleClass(CoreModuleClass::kMonoBehaviour), monoBehaviour) << "round " << round;
            ASSERT_EQ(GetCoreModuleClass(CoreModuleClass::kObject), object) << "round " << round;
            ASSERT_EQ(GetAnimationModuleClassTable()->GetClass(AnimationModuleClass::kStateMachineBehaviour),
                      stateMachineBehaviour) << "round " << round;
            ++lookups;
            // The loading thread runs below normal priority: a spinning main thread would
            // starve it on a busy machine.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        preload.WaitForAllAsyncOperationsToComplete();
        EXPECT_GT(lookups, 0) << "round " << round;
        EXPECT_EQ(GetRegisteredModuleClassTableCount(), registered) << "each table registered once, round " << round;
        for (MonoScript* script : scripts)
        {
            EXPECT_NE(script->GetScriptCache(), nullptr) << "bound on the loading thread";
            DestroySingleObject(script);
        }
        operation->Release();
    }
    ReleasePreloadManager();
    GlobalCallbacks::Get().scriptCacheBuilt.Unregister(&MarkThroughAnimationTable);
    EXPECT_EQ(GetCoreModuleClass(CoreModuleClass::kMonoBehaviour), monoBehaviour);
}
