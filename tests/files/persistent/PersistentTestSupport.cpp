/*
 * Supplies what the persistent file tests share: test classes that record how they are read and
 * awoken, helpers that turn objects into file bytes, a fixture and a process-wide environment. The
 * environment registers the classes once before the first test, and the fixture then gives each
 * test a new persistent manager. Hooks and logs are static, so they outlive a test and the fixture
 * resets them.
 */
#include "files/persistent/PersistentTestSupport.h"

#include <fstream>

#include "files/async/AsyncReadManager.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/PreloadData.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransfer.h"

std::function<void(SerTestNode*)> SerTestNode::s_OnRead;
std::function<void(SerTestNode*)> SerTestNode::s_OnAwakeAfterRead;
std::function<void(SerTestNode*)> SerTestNode::s_OnAwakeAfterLoad;
std::vector<std::pair<std::string, int32_t>> SerTestNode::s_AwakeLog;
std::vector<std::string> SerTestProbe::s_Reached;

// The state is recorded before the hook runs, so a hook can already see this awake in the counters
// and the log. The log takes the registered class name, which may differ from the C++ name.
void SerTestNode::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    ++m_AwakeCount;
    m_LastAwakeMode = mode;
    m_RestrictionsAtAwake = GetExecutionRestrictions();
    s_AwakeLog.emplace_back(GetType()->className, GetInstanceID());
    if (s_OnAwakeAfterLoad)
        s_OnAwakeAfterLoad(this);
}

// The C++ name also becomes the registered name here. Two classes further down register by hand
// because they need a different one.
#define SER_TEST_REGISTER(klass, id, abstract)                                                                       \
    void klass::RegisterClass()                                                                                       \
    {                                                                                                                 \
        RegisterObjectClass<klass>(ObjectClassDescription{#klass, "", id, abstract, false, nullptr, nullptr, nullptr}); \
    }                                                                                                                 \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
SER_TEST_REGISTER(SerTestNode, kSerTestNodeID, false)
SER_TEST_REGISTER(SerTestGameObject, kSerTestGameObjectID, false)
SER_TEST_REGISTER(SerTestTransform, kSerTestTransformID, false)
SER_TEST_REGISTER(SerTestOldNode, kSerTestOldNodeID, false)
SER_TEST_REGISTER(SerTestScript, kSerTestScriptID, false)
SER_TEST_REGISTER(SerTestAbstract, kSerTestAbstractID, true)
SER_TEST_REGISTER(SerTestProbe, kSerTestProbeID, false)
SER_TEST_REGISTER(SerTestHolder, kSerTestHolderID, false)

void SerTestScriptAsset::RegisterClass()
{
    RegisterObjectClass<SerTestScriptAsset>(
        ObjectClassDescription{"MonoScript", "", kSerTestScriptAssetID, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SerTestScriptAsset)

void SerTestLightmaps::RegisterClass()
{
    RegisterObjectClass<SerTestLightmaps>(
        ObjectClassDescription{"LightmapSettings", "", kSerTestLightmapsID, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SerTestLightmaps)
#undef SER_TEST_REGISTER

std::vector<uint8_t> BuildFileBytes(SerializedFileBuilder& builder, SerializedFileDescription& description)
{
    std::vector<uint8_t> bytes;
    // EXPECT is used because the function returns a value, and ASSERT works only in functions that
    // return void. Build fills the description from the objects, so it has to come before the
    // writing.
    EXPECT_TRUE(builder.Build(description));
    EXPECT_TRUE(WriteSerializedFile(description, bytes));
    return bytes;
}

std::vector<uint8_t> BuildFileBytes(SerializedFileBuilder& builder, uint32_t formatVersion)
{
    // For callers that care only about the version. The description is local, so a caller that
    // wants to change or inspect it uses the other overload.
    SerializedFileDescription description;
    description.formatVersion = formatVersion;
    return BuildFileBytes(builder, description);
}

void PersistentManagerTest::SetUp()
{
    TempFolderTest::SetUp();
    // The read manager is shared: the first test creates it, later ones reuse it, and the
    // environment releases it at the end. The persistent manager is new for each test.
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    CreatePersistentManager();
    SerTestNode::s_OnRead = nullptr;
    SerTestNode::s_AwakeLog.clear();
}

void PersistentManagerTest::TearDown()
{
    // Hooks often capture locals of the test body by reference, and those are gone by now, so the
    // hooks are dropped before any object is touched.
    SerTestNode::s_OnRead = nullptr;
    SerTestNode::s_OnAwakeAfterRead = nullptr;
    SerTestNode::s_OnAwakeAfterLoad = nullptr;
    // These go before the search below. Otherwise an object that is both listed here and found by
    // type would be destroyed twice.
    for (Object* o : m_Made)
        DestroySingleObject(o);
    m_Made.clear();
    // Loaded objects of this test are destroyed before their manager goes.
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(TypeOf<SerTestNode>(), loaded, false);
    Object::FindObjectsOfType(TypeOf<SerTestOldNode>(), loaded, false);
    Object::FindObjectsOfType(TypeOf<SerTestScript>(), loaded, false);
    Object::FindObjectsOfType(TypeOf<PreloadData>(), loaded, false);
    Object::FindObjectsOfType(TypeOf<SerTestScriptAsset>(), loaded, false);
    Object::FindObjectsOfType(TypeOf<SerTestProbe>(), loaded, false);
    for (Object* o : loaded)
        DestroySingleObject(o);
    ReleasePersistentManager();
    // Cached files refer to the file system's handlers, which later suites may destroy.
    if (GetAsyncReadManager() != nullptr)
        GetAsyncReadManager()->CloseAllCachedFiles();
    TempFolderTest::TearDown();
}

void PersistentManagerTest::WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    // An existing file is replaced, and binary mode keeps bytes that look like line ends
    // unchanged. The stream closes on return, so the file is complete for the next load.
    std::ofstream out(P(relative), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

namespace
{
void RegisterSerializedTestClasses()
{
    SerTestNode::RegisterClass();
    SerTestGameObject::RegisterClass();
    SerTestTransform::RegisterClass();
    SerTestOldNode::RegisterClass();
    SerTestScript::RegisterClass();
    SerTestAbstract::RegisterClass();
    SerTestScriptAsset::RegisterClass();
    SerTestProbe::RegisterClass();
    SerTestHolder::RegisterClass();
    SerTestLightmaps::RegisterClass();
    RegisterFilesClasses();
}

// GoogleTest calls SetUp once before the first test and TearDown once after the last.
class SerializedTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterSerializedTestClasses);
        // Lets the queues treat the test classes as game objects and transforms. This follows the
        // initialization because that registers the classes.
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", TypeOf<SerTestGameObject>());
        LoadedObjectQueues::SetCategoryClassOverride("Transform", TypeOf<SerTestTransform>());
    }
    void TearDown() override
    {
        // The overrides refer to types of the object model, so they are cleared before the model
        // is cleaned up.
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", nullptr);
        LoadedObjectQueues::SetCategoryClassOverride("Transform", nullptr);
        if (GetAsyncReadManager() != nullptr)
            ReleaseAsyncReadManager();
        CleanupObjectModel();
    }
};

// Registers the environment during static initialization, before main runs. GoogleTest takes
// ownership of the object and deletes it.
const testing::Environment* const gSerializedTestEnvironment = testing::AddGlobalTestEnvironment(new SerializedTestEnvironment);
} // namespace
