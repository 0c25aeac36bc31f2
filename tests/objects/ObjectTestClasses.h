/*
 * Small object classes with static counters show when the object model resets, cleans up or
 * destroys an instance, and a fake persistent manager logs what it is asked and gives canned
 * answers. A test makes objects with ProduceTestObject, fills the fake's table, installs the fake
 * through ScopedPersistentManager, runs the code it checks and then reads the recorded vectors.
 * The counters are static and nothing here sets them back, so a test should zero them or compare
 * against a value taken beforehand.
 */
#pragma once
// Engine classes made for the object-model tests, registered by the test environment
// before the class tree is numbered, and fakes of the services the object model calls.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "objects/base/NamedObject.h"
#include "objects/base/Object.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/managers/GameManager.h"

class TestObjectA : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestObjectA, EditorExtension)
public:
    TestObjectA(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestObjectA() override;
    // Counts the call without forwarding to EditorExtension, so the base version does not run for
    // this class or for those derived from it.
    void Reset() override { ++s_ResetCount; }
    void MainThreadCleanup() override { ++s_CleanupCount; }

    // These counters are shared with TestObjectDerived and TestObjectOwnHandler, which inherit the
    // overrides and the destructor. Destroying one object of each of the three classes raises
    // s_DestructorCount by 3.
    static int s_ResetCount;
    static int s_CleanupCount;
    static int s_DestructorCount;
    static int32_t s_LastDestroyedID;
};

class TestObjectDerived : public TestObjectA
{
    TOLVA_DECLARE_OBJECT_CLASS(TestObjectDerived, TestObjectA)
public:
    TestObjectDerived(MemLabelId label, ObjectCreationMode mode) : TestObjectA(label, mode) {}
};

class TestObjectOwnHandler : public TestObjectA
{
    TOLVA_DECLARE_OBJECT_CLASS(TestObjectOwnHandler, TestObjectA)
public:
    TestObjectOwnHandler(MemLabelId label, ObjectCreationMode mode) : TestObjectA(label, mode) {}
};

class TestScriptObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestScriptObject, EditorExtension)
public:
    TestScriptObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool IsScriptBehaviour() const override { return true; }
};

class TestNamedAsset : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestNamedAsset, NamedObject)
public:
    TestNamedAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Stand-ins for the global managers that other libraries define, under their slot names.
#define TOLVA_TEST_MANAGER(klass)                                                   \
    class klass : public GlobalGameManager                                          \
    {                                                                               \
        TOLVA_DECLARE_OBJECT_CLASS(klass, GlobalGameManager)                        \
    public:                                                                         \
        klass(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {} \
    };
// These classes live in the global namespace under the managers' own names, so linking another
// definition of the same class into the test program would break the one-definition rule.
TOLVA_TEST_MANAGER(PlayerSettings)
TOLVA_TEST_MANAGER(InputManager)
TOLVA_TEST_MANAGER(GraphicsSettings)
TOLVA_TEST_MANAGER(BuildSettings)
TOLVA_TEST_MANAGER(QualitySettings)
TOLVA_TEST_MANAGER(RuntimeInitializeOnLoadManager)
TOLVA_TEST_MANAGER(MonoManager)
TOLVA_TEST_MANAGER(TimeManager)
#undef TOLVA_TEST_MANAGER

class PreloadData : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// The first two objects this process made at run time (made by the environment before
// any test runs).
extern int32_t gFirstRuntimeInstanceIDs[2];

// A persistent manager that knows files as tables of (path, local identifier) -> instance
// ID over objects made in memory.
class FakePersistentManager : public PersistentManagerServices
{
public:
    // The flag is dropped: a test can see which IDs were made unpersistent and in what order, but
    // not with which flag.
    void MakeObjectUnpersistent(int32_t instanceID, bool) override { unpersisted.push_back(instanceID); }
    Object* ReadObject(int32_t instanceID) override
    {
        // The ID is logged before null is returned, so a test can tell a load that failed from one
        // that was never tried.
        readRequests.push_back(instanceID);
        return nullptr;
    }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindLoadedNotIntegrated(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t) override { return false; }
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t) override { return PPtrLocalIdentifier{0, 0}; }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier&) override { return 0; }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char* path, int64_t localIdentifier) override
    {
        // Misses are logged as well as hits. The path must not be null, because a std::string is
        // built from it here and again for the lookup.
        requested.push_back({path, localIdentifier});
        auto it = files.find({path, localIdentifier});
        // Path and identifier must both match. With files holding {"a", 1} -> 7, asking for ("a",
        // 1) gives 7, while ("a", 2) gives 0.
        return it != files.end() ? it->second : 0;
    }
    void LoadPreloadDataObjects(Object* preloadData) override { preloadLoaded = preloadData; }
    bool LoadAndIntegrateAllObjects(const char* path) override
    {
        // Only the path of the latest call is kept, and it is stored even when integrateResult
        // makes the call report failure.
        integratedPath = path;
        return integrateResult;
    }

    std::map<std::pair<std::string, int64_t>, int32_t> files;
    std::vector<std::pair<std::string, int64_t>> requested;
    std::vector<int32_t> readRequests;
    std::vector<int32_t> unpersisted;
    Object* preloadLoaded = nullptr;
    std::string integratedPath;
    bool integrateResult = true;
};

// Installs a persistent manager for the lifetime of the scope.
class ScopedPersistentManager
{
public:
    // The initializer reads the current manager before the body replaces it; the other way round,
    // the scope would restore its own services. The pointer is not owned and must stay valid until
    // the scope ends.
    explicit ScopedPersistentManager(PersistentManagerServices* services) : m_Previous(GetPersistentManagerServices())
    {
        SetPersistentManagerServices(services);
    }
    // Nested scopes end in reverse order, so each one puts back the manager that was installed
    // when it began.
    ~ScopedPersistentManager() { SetPersistentManagerServices(m_Previous); }

private:
    PersistentManagerServices* m_Previous;
};

// The cast is unchecked and holds because the same T is asked for in the Produce call; a null
// result would pass through as null. The caller has to destroy the object, as the test environment
// does with DestroySingleObject.
template<class T>
T* ProduceTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}
