// The module class tables over the script API's own modules: every entry whose absence would be
// reported is defined, so building all eleven tables reports nothing; the classes the tables
// gained from the script API have the parents and kinds the engine relies on.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestWorld.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "support/LogCapture.h"

namespace
{
// The script manager lists these too, as the player's does; their images are the script API's.
const EngineTests::TestImage kGameCenterModule("TolvaEngine.GameCenterModule.dll", [] {});
// The callback is empty, so nothing in this file adds a class to the image.
const EngineTests::TestImage kWebRequestModule("TolvaEngine.TolvaWebRequestModule.dll", [] {});

// One module's table as the test drives it: release, then get, then every slot from 0 up to but
// not including `slots`.
struct TableUnderTest
{
    // Serves only as the trace label in failures; the table itself comes from `get`.
    const char* assembly;
    const ModuleClassTable* (*get)();
    void (*release)();
    int slots;
};

// Each row must take all its entries from the same module. `slots` is a plain int, so a kSlotCount
// from another module would still compile, and the loop would then ask for the wrong range of
// slots.
const TableUnderTest kTables[] = {
    {"TolvaEngine.CoreModule.dll", &GetCoreModuleClassTable, &ReleaseCoreModuleClassTable, CoreModuleClass::kSlotCount},
    {"TolvaEngine.PhysicsModule.dll", &GetPhysicsModuleClassTable, &ReleasePhysicsModuleClassTable, PhysicsModuleClass::kSlotCount},
    {"TolvaEngine.AnimationModule.dll", &GetAnimationModuleClassTable, &ReleaseAnimationModuleClassTable, AnimationModuleClass::kSlotCount},
    {"TolvaEngine.TextRenderingModule.dll", &GetTextRenderingModuleClassTable, &ReleaseTextRenderingModuleClassTable,
     TextRenderingModuleClass::kSlotCount},
    {"TolvaEngine.UIModule.dll", &GetUIModuleClassTable, &ReleaseUIModuleClassTable, UIModuleClass::kSlotCount},
    {"TolvaEngine.IMGUIModule.dll", &GetIMGUIModuleClassTable, &ReleaseIMGUIModuleClassTable, IMGUIModuleClass::kSlotCount},
    {"TolvaEngine.TolvaConnectModule.dll", &GetTolvaConnectModuleClassTable, &ReleaseTolvaConnectModuleClassTable,
     TolvaConnectModuleClass::kSlotCount},
    {"TolvaEngine.AudioModule.dll", &GetAudioModuleClassTable, &ReleaseAudioModuleClassTable, AudioModuleClass::kSlotCount},
    {"TolvaEngine.GameCenterModule.dll", &GetGameCenterModuleClassTable, &ReleaseGameCenterModuleClassTable,
     GameCenterModuleClass::kSlotCount},
    {"TolvaEngine.Physics2DModule.dll", &GetPhysics2DModuleClassTable, &ReleasePhysics2DModuleClassTable,
     Physics2DModuleClass::kSlotCount},
    {"TolvaEngine.TolvaWebRequestModule.dll", &GetTolvaWebRequestModuleClassTable, &ReleaseTolvaWebRequestModuleClassTable,
     TolvaWebRequestModuleClass::kSlotCount},
};

// Joins namespace and name with a dot, so "TolvaEngine" and "HumanBone" give
// "TolvaEngine.HumanBone"; a class in the global namespace gives its bare name, without a leading
// dot.
std::string FullName(ScriptingClassPtr klass)
{
    // Null is accepted because the failure message below passes in whatever parent a class has,
    // which may be none.
    if (klass == nullptr)
        return "(none)";
    const std::string space = ScriptingClassGetNamespace(klass);
    return (space.empty() ? "" : space + ".") + ScriptingClassGetName(klass);
}
} // namespace

// Rebuilds each table while the log is captured, then judges the misses by the log text and the
// hits by a count over all tables together.
TEST(ModuleClassTablesOverTheScriptApi, EveryReportedEntryOfEveryTableResolves)
{
    // Must exist before the first table is built, since the check on "Unable to find" reads only
    // what was captured.
    LogCapture log;
    int resolved = 0, slots = 0;
    for (const TableUnderTest& t : kTables)
    {
        SCOPED_TRACE(t.assembly);
        // A table left over from earlier use would have logged its misses before the capture
        // began; releasing it first makes the next call build it again under this log.
        t.release();
        const ModuleClassTable* table = t.get();
        // Ends the whole test at the first table that is null, so the totals below are then not
        // checked.
        ASSERT_NE(table, nullptr);
        // An empty slot is not a failure here; it only leaves `resolved` one lower.
        for (int slot = 0; slot < t.slots; ++slot)
            resolved += table->GetClass(slot) != nullptr ? 1 : 0;
        slots += t.slots;
    }
    // Each logged miss would read "Unable to find type ..." or "Unable to find method ...".
    EXPECT_EQ(log.Count("Unable to find"), 0u) << log.Text();
    // The sum of all the kSlotCount values. Adding or removing a slot in any module changes it,
    // and this number has to follow. With 269 slots the integer half is 134, so at least 135 must
    // resolve.
    EXPECT_EQ(slots, 269);
    // The entries looked up silently may name classes this build has no use for.
    EXPECT_GT(resolved, slots / 2);
}

// Checks each listed class by full name, then either as a value type or against the parent the row
// gives.
TEST(ModuleClassTablesOverTheScriptApi, TheClassesTheTablesNameHaveTheKindsTheEngineReliesOn)
{
    // No release is needed here: the test looks at the classes and not at what building logs, so a
    // table that already exists will do.
    const ModuleClassTable* core = GetCoreModuleClassTable();
    const ModuleClassTable* animation = GetAnimationModuleClassTable();
    const ModuleClassTable* audio = GetAudioModuleClassTable();
    ASSERT_NE(core, nullptr);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(audio, nullptr);
    // This class and the next two are the expected parents of rows below. If one came back null,
    // its rows would take the value type branch and fail there.
    const ScriptingClassPtr asyncOperation = core->GetClass(CoreModuleClass::kAsyncOperation);
    const ScriptingClassPtr object = core->GetClass(CoreModuleClass::kObject);
    const ScriptingClassPtr scriptableObject = core->GetClass(CoreModuleClass::kScriptableObject);
    const struct
    {
        ScriptingClassPtr klass;
        const char* name;
        ScriptingClassPtr parent; // null: a value type
    } cases[] = {
        {core->GetClass(CoreModuleClass::kAssetBundleCreateRequest), "TolvaEngine.AssetBundleCreateRequest", asyncOperation},
        {core->GetClass(CoreModuleClass::kAssetBundleRequest), "TolvaEngine.AssetBundleRequest", asyncOperation},
        {core->GetClass(CoreModuleClass::kFailedToLoadScriptObject), "TolvaEngine.FailedToLoadScriptObject", object},
        {core->GetClass(CoreModuleClass::kPlayables_ScriptPlayableOutput), "TolvaEngine.Playables.ScriptPlayableOutput", nullptr},
        {core->GetClass(CoreModuleClass::kExperimental_Playables_TexturePlayableOutput),
         "TolvaEngine.Experimental.Playables.TexturePlayableOutput", nullptr},
        {animation->GetClass(AnimationModuleClass::kAnimations_AnimationPlayableOutput), "TolvaEngine.Animations.AnimationPlayableOutput",
         nullptr},
        {animation->GetClass(AnimationModuleClass::kAnimatorTransitionInfo), "TolvaEngine.AnimatorTransitionInfo", nullptr},
        {animation->GetClass(AnimationModuleClass::kHumanBone), "TolvaEngine.HumanBone", nullptr},
        {animation->GetClass(AnimationModuleClass::kSkeletonBone), "TolvaEngine.SkeletonBone", nullptr},
        {animation->GetClass(AnimationModuleClass::kStateMachineBehaviour), "TolvaEngine.StateMachineBehaviour", scriptableObject},
        {animation->GetClass(AnimationModuleClass::kSharedBetweenAnimatorsAttribute), "TolvaEngine.SharedBetweenAnimatorsAttribute",
         FindClassInAssembly("mscorlib.dll", "System", "Attribute")},
        {audio->GetClass(AudioModuleClass::kAudio_AudioPlayableOutput), "TolvaEngine.Audio.AudioPlayableOutput", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stops before a null class reaches the calls below; the trace tells which row it was.
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(FullName(c.klass), c.name);
        // The row's parent chooses the check: HumanBone has null and must be a value type, while
        // StateMachineBehaviour must have ScriptableObject as a parent. On failure the message
        // names the parent it really has.
        if (c.parent == nullptr)
            EXPECT_TRUE(ScriptingClassIsValueType(c.klass));
        else
            EXPECT_TRUE(ScriptingClassHasParent(c.klass, c.parent)) << FullName(ScriptingClassGetParent(c.klass));
    }
    // The playable outputs carry their output handle, as PlayableOutput does.
    const ScriptingClassPtr handle = FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine.Playables", "PlayableOutputHandle");
    ASSERT_NE(handle, nullptr);
    // Equal sizes mean the output struct holds no data beyond the room its handle takes; a further
    // instance field would make it larger.
    EXPECT_EQ(ScriptingClassGetInstanceSize(core->GetClass(CoreModuleClass::kPlayables_ScriptPlayableOutput)),
              ScriptingClassGetInstanceSize(handle));
}
