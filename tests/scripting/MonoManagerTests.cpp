// The MonoManager: loading, the native-type maps, the common classes, its serialized form
// and the runtime's start.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptingTestSupport.h"
#include "TransferSample.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/vfs/FileSystem.h"
#include "objects/type/TypeManager.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
// Runs inside a manager's set-up as the registered transfer table callback. It logs the size of
// the class-to-type map, which shows the maps are already built by then, and raises one error so
// that the stack trace callback has something to answer. The switch is on just around that error,
// so errors logged elsewhere add no trace entries to lists that are compared whole.
void RecordTransferTables()
{
    const MonoManager* manager = GetMonoManager();
    ManagedLog().push_back("transfer tables, maps " + std::to_string(manager->GetTypeByClass().size()));
    // The stack-trace callback is in place: an error entry fetches a managed trace.
    Switches().recordStackTraces = true;
    ErrorString("probe");
    Switches().recordStackTraces = false;
}
void RecordDomainReady() { ManagedLog().push_back("domain ready"); }
// Logs whether the common classes are filled at the moment the module tables are built. "empty" on
// a manager's first awake proves that the tables come before the common classes. No table is made
// here, hence the null result and the empty release function paired with it.
const void* RecordTableBuild()
{
    ManagedLog().push_back(std::string("tables rebuilt, common ") +
                           (GetCommonScriptingClasses().string != nullptr ? "set" : "empty"));
    return nullptr;
}
void NoRelease() {}

struct AwakeHooks
{
    // The hooks must be in place before a manager is woken, so a test declares this object ahead
    // of its ScopedMonoManager. Clearing the log comes last, so entries left by earlier tests
    // don't count.
    AwakeHooks()
    {
        SetRegisterScriptTransferFunctionTables(&RecordTransferTables);
        GlobalCallbacks::Get().scriptingManagersInitialized.Register(&RecordDomainReady);
        RegisterModuleClassTableCallbacks(&RecordTableBuild, &NoRelease);
        ManagedLog().clear();
    }
    // Declared first, the hooks are destroyed after the manager, which can therefore still reach
    // them while it is torn down. Putting all switches back to their defaults here lets a test set
    // them without restoring them itself.
    ~AwakeHooks()
    {
        SetRegisterScriptTransferFunctionTables(nullptr);
        GlobalCallbacks::Get().scriptingManagersInitialized.Unregister(&RecordDomainReady);
        UnregisterModuleClassTableCallbacks(&RecordTableBuild, &NoRelease);
        Switches() = FixtureSwitches{};
    }
};
} // namespace

TEST(MonoManager, AwakeAfterLoadRunsItsNineStepsInOrder)
{
    AwakeHooks hooks;
    // The project folder entry is built from the current directory, with a slash added:
    // "/tmp/project" is logged as "/tmp/project/". The directory is needed just while the
    // manager's constructor wakes it, so it is put back straight after.
    const PathString previous = GetFileSystem()->SetCurrentDirectory("/tmp/project");
    ScopedMonoManager manager(DefaultAssemblyNames(), true);
    GetFileSystem()->SetCurrentDirectory(previous.c_str());
    // Nine steps leave eight entries, because steps 1 and 2 share one, as do 6 and 8, while the
    // console call has its own. Step 7's entry follows that of step 8, since the probe that
    // exercises it is raised from step 8's callback.
    const std::vector<std::string> expected = {
        "synchronization context images 4",          // 1 the images, 2 the context
        "console",                                   // the class library's console
        "catcher",                                   // 3
        "tables rebuilt, common empty",              // 4 the tables, then the common classes
        "project folder /tmp/project/ common set",   // 5
        "transfer tables, maps 16",                  // 6 the maps, 8 the transfer tables
        "extract stack trace",                       // 7 the trace callback answers the probe
        "domain ready",                              // 9
    };
    EXPECT_EQ(ManagedLog(), expected);
}

namespace
{
// The callback is a plain function pointer with no argument, so the manager under test reaches it
// through this global. It has to be set before AwakeAfterLoad runs.
MonoManager* gWaking = nullptr;
void RecordRegistrationAtSetUp()
{
    ManagedLog().push_back(std::string("transfer tables: registered ") + (GetMonoManager() == gWaking ? "yes" : "no") +
                           ", engine Object " + (ManagedClassOf("TolvaEngine", "Object") != nullptr ? "found" : "missing"));
}
void RecordTablesReleased() { ManagedLog().push_back("transfer tables released"); }
} // namespace

// The global settings load wakes the manager inside its own read, before the loader fills the
// manager table: the manager registers itself first, so every class lookup of its set-up
// finds the loaded assemblies, and the transfer tables it registered go with it.
TEST(MonoManager, AManagerWokenFromDataRegistersItselfBeforeItsSetUp)
{
    MonoManager* previous = GetMonoManager();
    // With the slot emptied, finding the new manager in it later can only be the result of its own
    // registration.
    SetGameManagerByIndex(kScriptManagerIndex, nullptr);
    SetRegisterScriptTransferFunctionTables(&RecordRegistrationAtSetUp, &RecordTablesReleased);
    ManagedLog().clear();
    {
        LogEntryCapture entries;
        gWaking = MakeNative<MonoManager>();
        gWaking->SetAssemblyNames(DefaultAssemblyNames(), dynamic_array<int32_t>(DefaultAssemblyNames().size(), 0, kMemScriptManager));
        gWaking->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(GetMonoManager(), gWaking);
        // The classes the test world has are all found (others it lacks are logged).
        for (const LogEntryCapture::Entry& e : entries.Entries())
            for (const char* present : {"TolvaEngine.Object", "TolvaEngine.MonoBehaviour", "TolvaEngine.Component"})
                EXPECT_NE(e.message, std::string("Unable to find type [TolvaEngine.CoreModule.dll]") + present);
        // Destroyed while the recording callbacks are still registered, so that the release of the
        // transfer tables is logged as the last entry.
        DestroySingleObject(gWaking);
        gWaking = nullptr;
    }
    EXPECT_EQ(GetMonoManager(), nullptr) << "a destroyed manager leaves its slot";
    // Every step of the set-up reached the test world's managed classes.
    EXPECT_EQ(ManagedLog(), (std::vector<std::string>{"synchronization context images 4", "console", "catcher", "project folder  common set",
                                                      "transfer tables: registered yes, engine Object found",
                                                      "transfer tables released"}));
    // The recording callbacks go first, so that waking the previous manager doesn't call them.
    // That manager must be back in its slot before it is woken, as the set-up looks classes up
    // through the registered manager. Waking it again gives the tests that follow a set-up of its
    // own.
    SetRegisterScriptTransferFunctionTables(nullptr);
    SetGameManagerByIndex(kScriptManagerIndex, previous);
    previous->AwakeAfterLoad(kDidLoadFromDisk);
}

TEST(MonoManager, ExceptionsInTheStartUpCallsDoNotStopTheSequence)
{
    AwakeHooks hooks;
    // Each switch makes one managed start-up call throw. The four exceptions are expected in the
    // order of the calls, and "domain ready" as the last entry shows that the sequence still
    // reached its end.
    Switches().synchronizationContext = true;
    Switches().console = true;
    Switches().catcher = true;
    Switches().projectFolder = true;
    LogEntryCapture entries;
    ScopedMonoManager manager(DefaultAssemblyNames(), true);
    EXPECT_EQ(ManagedLog().back(), "domain ready");
    std::vector<std::string> exceptions;
    // The capture also holds the probe error raised by the transfer table hook, so entries are
    // picked by mode before the list is compared.
    for (const LogEntryCapture::Entry& e : entries.Entries())
        if (e.mode == 0x20100)
            exceptions.push_back(e.message);
    EXPECT_EQ(exceptions, (std::vector<std::string>{"InvalidOperationException: no context",
                                                    "InvalidOperationException: no console",
                                                    "InvalidOperationException: no catcher",
                                                    "InvalidOperationException: folder refused"}));
}

// The two directions are not inverses. From native type to class, a type without a class of its
// own takes that of its nearest base; from class to native type, only the exact owner is returned.
// So TestWidgetChild gives the TestWidget class, which leads back to TestWidget.
TEST(MonoManager, NativeTypesMapToTheirModulesManagedClasses)
{
    MonoManager* manager = LoadedMonoManager();
    ScriptingClassPtr widget = ManagedClassOf("TolvaEngine", "TestWidget");
    ScriptingClassPtr body = FindClassInAssembly("TolvaEngine.Physics2DModule.dll", "TolvaEngine.U2D", "TestBody2D");
    ScriptingClassPtr engineObject = ManagedClassOf("TolvaEngine", "Object");
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<TestWidget>()), widget);
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<TestWidgetChild>()), widget) << "the nearest base's class";
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<TestBody2D>()), body);
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<TestPlainNative>()), engineObject);
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<Object>()), engineObject);

    EXPECT_EQ(manager->FindNativeTypeForClass(widget), TypeOf<TestWidget>());
    EXPECT_EQ(manager->FindNativeTypeForClass(body), TypeOf<TestBody2D>());
    EXPECT_EQ(manager->FindNativeTypeForClass(engineObject), TypeOf<Object>());
    EXPECT_EQ(manager->FindNativeTypeForClass(ManagedClassOf("TolvaEngine", "TestPlainNative")), nullptr);
    EXPECT_EQ(manager->FindNativeTypeForClass(
                  FindClassInAssembly("TolvaEngine.Physics2DModule.dll", "TolvaEngine", "Collision2D")),
              FindTypeByName("Collision2D"));
    ScriptingClassPtr int32Class = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
    EXPECT_EQ(manager->FindNativeTypeForClass(int32Class), FindTypeByName("int"));

    // Sorted by class, no class twice: own classes of Object, GameObject, Component,
    // Behaviour, MonoBehaviour, Transform, RectTransform, Camera, Texture, TestWidget,
    // TestProbe and TestBody2D, and the message arguments Collision2D, bool, int and float
    // (Collision's module is absent).
    const auto& pairs = manager->GetTypeByClass();
    // Twelve own classes and four message arguments make 16. The awake test expects the same
    // number in its "maps 16" entry, so a new mapped type in the test world changes both.
    EXPECT_EQ(pairs.size(), 16u);
    // Strictly less, not less or equal, so one comparison of neighbours proves both the order and
    // the absence of duplicates.
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(pairs[i - 1].first, pairs[i].first);
}

TEST(MonoManager, CommonClassesAreFilledAndClearedWithTheManager)
{
    CommonScriptingClasses& common = GetCommonScriptingClasses();
    EXPECT_EQ(common.engineCoreImage, ScriptingClassGetImage(ManagedClassOf("TolvaEngine", "Object")));
    EXPECT_STREQ(ScriptingClassGetName(common.string), "String");
    EXPECT_STREQ(ScriptingClassGetName(common.iEnumerator), "IEnumerator");
    EXPECT_EQ(common.floatArray, ScriptingArrayClassGet(common.single, 1));
    EXPECT_STREQ(ScriptingMethodGetName(common.iEnumeratorGetCurrent), "get_Current");
    // Reads the structure as a plain array of pointers, which relies on its first 33 members being
    // pointers. A member added to it needs this count raised, or it goes unchecked.
    const void* const* slots = reinterpret_cast<const void* const*>(&common);
    for (int i = 0; i < 33; ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;

    MonoManager* manager = MakeNative<MonoManager>();
    // The second manager gets a filled copy, so its destructor has something to clear. Were that
    // copy shared with the loaded manager, the last check would find null.
    manager->GetCommonClasses() = common;
    DestroySingleObject(manager);   // its destructor clears its own copy
    EXPECT_NE(GetCommonScriptingClasses().string, nullptr) << "the loaded manager's stay";
}

TEST(MonoManager, SerializedForm)
{
    TransferSample<MonoManager> sample;
    // 30 is added twice and out of order: the set keeps one of each and sorts them, leaving 10 and
    // 30.
    sample.object->AddScript(30);
    sample.object->AddScript(10);
    sample.object->AddScript(30);
    std::vector<core::string> names = {"TolvaEngine.dll", "TestScripts.dll"};
    dynamic_array<int32_t> types(kMemScriptManager);
    types.push_back(2);
    types.push_back(16);
    sample.object->SetAssemblyNames(names, types);
    ASSERT_EQ(sample.object->GetScripts().size(), 2u);
    EXPECT_EQ(sample.object->GetScripts()[0].m_InstanceID, 10);

    TypeTree tree;
    GenerateTypeTree(sample, tree);
    // Each string holds a node's depth, type and name, in the order of the tree's node list. The
    // indices 5 and 6 used below are therefore m_FileID and m_PathID.
    EXPECT_EQ(FlattenTree(tree),
              (std::vector<std::string>{"0 MonoManager Base", "1 set m_Scripts", "2 Array Array", "3 int size",
                                        "3 PPtr<MonoScript> data", "4 int m_FileID", "4 SInt64 m_PathID",
                                        "1 vector m_AssemblyNames", "2 Array Array A", "3 int size",
                                        "3 string data", "4 Array Array A", "5 int size", "5 char data",
                                        "1 vector m_AssemblyTypes", "2 Array Array A", "3 int size", "3 int data"}));
    // The two words of each script reference are reference fields hidden in the inspector.
    EXPECT_EQ(tree.m_Nodes[5].m_MetaFlag, 0x800001u);
    EXPECT_EQ(tree.m_Nodes[6].m_MetaFlag, 0x800001u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // 2 scripts (4 + 2 x 12), the names (4, then each a 4-byte length and its text padded to
    // 4 bytes), 2 types (4 + 8).
    size_t namesSize = 4;
    // Both names have 15 characters, padded to (15 + 3) / 4 * 4 = 16, so each takes 20 bytes with
    // its length. The names come to 4 + 20 + 20 = 44 bytes and the whole to 28 + 44 + 12 = 84.
    for (const core::string& name : names)
        namesSize += 4 + (name.size() + 3) / 4 * 4;
    EXPECT_EQ(bytes.size(), 28u + namesSize + 12u);
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}

TEST(MonoManager, TheRuntimeStartFailsWithoutItsMetadata)
{
    // Copied into a string before the failing start, because the good folder is needed again to
    // bring the runtime back.
    const std::string good = RuntimeApiGetDataDir();
    // A writable array, since mkdtemp replaces the X characters in place; the same array then
    // names the new, empty folder.
    char pattern[] = "/tmp/tolva-scripting-empty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* arguments[] = {""};
    {
        LogCapture log;
        EXPECT_FALSE(InitializeScriptingRuntime(pattern, pattern, 1, arguments));
        EXPECT_NE(log.Text(), "") << "the runtime says why";
    }
    // rmdir removes only an empty directory, which is enough as long as the failed start writes
    // nothing there.
    rmdir(pattern);
    // Started again on the good folder for the tests that follow.
    EXPECT_TRUE(InitializeScriptingRuntime(good.c_str(), good.c_str(), 1, arguments));
    EXPECT_TRUE(RuntimeApiIsInitialized());
}
