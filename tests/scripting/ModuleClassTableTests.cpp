// Per-module class tables: built once on first use, rebuilt over the loaded assemblies,
// released with the MonoManager.
#include <gtest/gtest.h>

#include "ScriptingTestSupport.h"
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
