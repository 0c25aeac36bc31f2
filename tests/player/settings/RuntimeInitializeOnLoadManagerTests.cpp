#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/persistent/PersistentManager.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "player/ManagerTransfer.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gCalls;

// Records each call as "Namespace.Class.Method"; classes named "Missing" are not found.
class RecordingStaticCalls : public NullPlayerManagedCalls
{
public:
    bool CallStaticMethod(const char* assembly, const char* namespaze, const char* className, const char* methodName) override
    {
        // Returns before anything is recorded, so a class that cannot be found leaves neither a
        // name in gCalls nor a new lastAssembly.
        if (std::string(className) == "Missing")
            return false;
        gCalls.push_back(std::string(namespaze) + "." + className + "." + methodName);
        lastAssembly = assembly;
        // Runs after the call is recorded, so a callback can look at gCalls.back() to learn which
        // method it is in.
        if (onCall)
            onCall();
        return true;
    }
    std::string lastAssembly;
    std::function<void()> onCall;
};

class RuntimeInitializeOnLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        // Points the awake recorder at the same vector as the method calls; with separate logs
        // their relative order could not be checked.
        AwakeRecorder::log = &gCalls;
        SetPlayerManagedCalls(&m_Calls);
        m_Manager = MakePlayerObject<RuntimeInitializeOnLoadManager>();
        SetGameManagerByIndex(kRuntimeInitializeOnLoadManagerIndex, m_Manager);
        RuntimeInitializeOnLoadManager& m = *m_Manager;
        m.GetAssemblyNames().push_back(core::string("TolvaEngine.CoreModule.dll"));
        m.GetAssemblyNames().push_back(core::string("TestScripts.dll"));
        m.GetNamespaceNames().push_back(core::string("TolvaEngine"));
        m.GetNamespaceNames().push_back(core::string("Game"));
        AddClass(0, 0, "Engine");
        AddClass(1, 1, "Boot");
        AddClass(1, 1, "Missing");
        AddMethod(0, "Before"); // 0
        AddMethod(0, "After");  // 1
        AddMethod(1, "Early");  // 2
        AddMethod(1, "Late");   // 3
        AddMethod(2, "Gone");   // 4
        m.GetBeforeTolvaMethodExecutionOrders().push_back(0);
        m.GetAfterTolvaMethodExecutionOrders().push_back(1);
        // Method 4 belongs to the class "Missing", 2 appears twice, and 99 lies beyond the five
        // methods. What remains to run is method 2, two times.
        for (int32_t i : {4, 2, 2, 99})
            m.GetBeforeMethodExecutionOrders().push_back(i);
        m.GetAfterMethodExecutionOrders().push_back(3);
    }
    void TearDown() override
    {
        SetGameManagerByIndex(kRuntimeInitializeOnLoadManagerIndex, nullptr);
        // One case destroys the manager during a call and sets the member to null, so this check
        // prevents a second destruction.
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        SetPlayerManagedCalls(nullptr);
        AwakeRecorder::log = nullptr;
    }
    void AddClass(int32_t assembly, int32_t namespaze, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = namespaze;
        info.m_ClassName = name;
        m_Manager->GetClassInfos().push_back(info);
    }
    void AddMethod(int32_t klass, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = name;
        m_Manager->GetClassMethodInfos().push_back(info);
    }

    RecordingStaticCalls m_Calls;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};
} // namespace

TEST_F(RuntimeInitializeOnLoadTest, ListsRunInStoredOrderSkippingWhatCannotBeFound)
{
    LogCapture log;
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(*m_Manager, true);
    // The engine's list first; a missing class and an index outside the methods are skipped,
    // the same method listed twice runs twice.
    EXPECT_EQ((std::vector<std::string>{"TolvaEngine.Engine.Before", "Game.Boot.Early", "Game.Boot.Early"}), gCalls);
    // The last call found was Game.Boot.Early, whose class has assembly index 1, which selects the
    // second assembly name.
    EXPECT_EQ("TestScripts.dll", m_Calls.lastAssembly);
    gCalls.clear();
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(*m_Manager, false);
    EXPECT_EQ((std::vector<std::string>{"TolvaEngine.Engine.After", "Game.Boot.Late"}), gCalls);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(RuntimeInitializeOnLoadTest, AListRunsFromACopyTakenBeforeItStarts)
{
    RuntimeInitializeOnLoadManager* manager = m_Manager;
    // The first call of the second list empties that list and names another method.
    m_Calls.onCall = [manager] {
        if (gCalls.back() != "Game.Boot.Early")
            return;
        manager->GetBeforeMethodExecutionOrders().clear();
        manager->GetBeforeMethodExecutionOrders().push_back(3);
        manager->GetClassMethodInfos()[2].m_MethodName = "Renamed";
    };
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(*m_Manager, true);
    // The second entry still runs after the list was emptied, and the added index 3 does not, so
    // the indices come from a copy. The new name shows that the method record itself is looked up
    // at the moment of the call.
    EXPECT_EQ((std::vector<std::string>{"TolvaEngine.Engine.Before", "Game.Boot.Early", "Game.Boot.Renamed"}), gCalls);

    // A method that destroys the manager ends the run.
    gCalls.clear();
    m_Calls.onCall = [this] {
        DestroySingleObject(m_Manager);
        // Tells TearDown that the object is gone. The run below therefore goes through the local
        // pointer, and the project's list never starts because the engine's method has already
        // destroyed the manager.
        m_Manager = nullptr;
    };
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(*manager, true);
    EXPECT_EQ((std::vector<std::string>{"TolvaEngine.Engine.Before"}), gCalls);
}

TEST_F(RuntimeInitializeOnLoadTest, AFirstSceneLoadRunsTheListsAroundAwakeAndCompletion)
{
    CreateRuntimeSceneManager();
    // A first scene load runs the before lists, then awakens the objects, then runs the after
    // lists. An additive load awakens its objects and calls no listed method.
    const struct
    {
        int32_t mode;
        std::vector<std::string> expected;
    } cases[] = {
        {kSceneLoadFirstScene,
         {"TolvaEngine.Engine.Before", "Game.Boot.Early", "Game.Boot.Early", "Awake", "TolvaEngine.Engine.After", "Game.Boot.Late"}},
        {kSceneLoadAdditive, {"Awake"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        gCalls.clear();
        // The test holds the scene as a load operation would: a single load unloads the
        // listed scenes before it lists this one again.
        RuntimeScene* scene = GetRuntimeSceneManager().CreateScene();
        scene->Retain();
        AwakeRecorder* recorder = MakePlayerObject<AwakeRecorder>();
        LoadedObjectQueues queues;
        queues.Add(recorder);
        GetRuntimeSceneManager().IntegrateSceneLoad(scene, queues, c.mode);
        EXPECT_EQ(c.expected, gCalls);
        DestroySingleObject(recorder);
        scene->Release();
    }
    ReleaseRuntimeSceneManager();
}

TEST_F(RuntimeInitializeOnLoadTest, StreamLayoutAndConformance)
{
    ManagerSample<RuntimeInitializeOnLoadManager> sample;
    RuntimeInitializeOnLoadManager& copy = *sample.manager;
    // Two of the four order lists are copied and two stay empty, so the conformance checks meet
    // both filled and empty arrays.
    copy.GetAssemblyNames() = m_Manager->GetAssemblyNames();
    copy.GetNamespaceNames() = m_Manager->GetNamespaceNames();
    copy.GetClassInfos() = m_Manager->GetClassInfos();
    copy.GetClassMethodInfos() = m_Manager->GetClassMethodInfos();
    copy.GetBeforeMethodExecutionOrders() = m_Manager->GetBeforeMethodExecutionOrders();
    copy.GetAfterTolvaMethodExecutionOrders() = m_Manager->GetAfterTolvaMethodExecutionOrders();
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
    std::vector<uint8_t> bytes;
    ManagerSample<RuntimeInitializeOnLoadManager> small;
    // A single one-letter string keeps the layout easy to follow: a count of 1, a length of 1, the
    // letter, then three bytes of padding.
    small.manager->GetNamespaceNames().push_back(core::string("N"));
    RuntimeInitializeOnLoadManager::ClassInfo info;
    info.m_ClassName = "C";
    info.m_IsTolvaClass = true;
    small.manager->GetClassInfos().push_back(info);
    // Filling just this list shows its place in the stream: three zero counts come first, then a
    // count of 1 and the value 7.
    small.manager->GetAfterMethodExecutionOrders().push_back(7);
    ASSERT_TRUE(WriteToBytes(small, bytes));
    const std::vector<uint8_t> expected = {
        0, 0, 0, 0,                                            // no assemblies
        1, 0, 0, 0, 1, 0, 0, 0, 'N', 0, 0, 0,                  // one namespace
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // one class
        0, 0, 0, 0,                                            // no methods
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0,  // the four lists
    };
    EXPECT_EQ(expected, bytes);
}
