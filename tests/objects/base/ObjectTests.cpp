/*
 * Follows objects from Produce, through their entry in the instance ID map, to
 * DestroySingleObject, and checks what hangs on them: the flag word, type queries, lookups, event
 * callbacks and the scripting handle. Much of this state is process-wide, such as the map, the
 * class counters and the installed services. Tests therefore compare against values taken
 * beforehand, destroy what they made and put back what they set. Later tests cover execution
 * restrictions, stored names and the table of registered engine classes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/type/TypeManager.h"
#include "support/LogCapture.h"

namespace
{
TEST(Object, FirstRuntimeInstanceIDsAreMinus12ThenMinus14)
{
    // Compared through a saved array, because other tests in the same process may already have
    // moved the counter on.
    EXPECT_EQ(gFirstRuntimeInstanceIDs[0], -12);
    EXPECT_EQ(gFirstRuntimeInstanceIDs[1], -14);
    int32_t a = AllocateRuntimeInstanceID();
    int32_t b = AllocateRuntimeInstanceID();
    // Runtime IDs go down in steps of two and stay even, so a value such as -20 is followed by
    // -22.
    EXPECT_EQ(b, a - 2);
    EXPECT_EQ(a % 2, 0);
}

TEST(Object, InstanceIDSitsAtByte8)
{
    EXPECT_EQ(GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    TestObjectA* o = ProduceTestObject<TestObjectA>();
    ASSERT_NE(o, nullptr);
    int32_t raw;
    // The cast to Object comes first, so that byte 8 is counted from the start of the Object part.
    // Copying the bytes reads the field without going through its declared type.
    memcpy(&raw, reinterpret_cast<const char*>(static_cast<Object*>(o)) + 8, sizeof(raw));
    EXPECT_EQ(raw, o->GetInstanceID());
    DestroySingleObject(o);
}

TEST(Object, FlagWordLayout)
{
    // Constructed but not registered: label in bits 0-11, type index all ones.
    TestObjectA* raw = TOLVA_NEW(TestObjectA, kMemTest)(kMemTest, kCreateObjectDefault);
    // The type index fills the top 11 bits, 21 to 31; all ones there gives 0x7FF << 21, which is
    // 0xFFE00000.
    EXPECT_EQ(raw->GetFlags(), 0xFFE00000u + uint32_t(kMemTestId));
    EXPECT_EQ(raw->GetInstanceID(), 0);
    // Is goes by the type index, and the all-ones value matches no type, not even the root.
    EXPECT_FALSE(raw->Is<Object>());
    // The object was never registered, so it is released directly by its label and not through
    // DestroySingleObject.
    Object::DeleteWithLabel(raw);

    TestObjectDerived* o = ProduceTestObject<TestObjectDerived>();
    ASSERT_NE(o, nullptr);
    const uint32_t index = TypeOf<TestObjectDerived>()->runtimeTypeIndex;
    // Registration has replaced the all-ones index; an index of 5, for example, would put 0xA00000
    // above the label.
    EXPECT_EQ(o->GetFlags(), (index << 21) | uint32_t(kMemTestId));
    EXPECT_EQ(o->GetRuntimeTypeIndex(), index);
    EXPECT_EQ(o->GetMemoryLabel().identifier, kMemTestId);

    // Hide flags have seven bits, 13 to 19. The eighth bit of 0xFF must be cut off, or it would
    // land in bit 20 and mark the object persistent.
    o->SetHideFlags(0xFF);
    EXPECT_EQ(o->GetFlags(), (index << 21) | (0x7Fu << 13) | uint32_t(kMemTestId));
    o->SetIsPersistent(true);
    EXPECT_TRUE(o->IsPersistent());
    EXPECT_EQ(o->GetFlags(), (index << 21) | (1u << 20) | (0x7Fu << 13) | uint32_t(kMemTestId));
    o->SetHideFlags(0x01);
    o->SetIsPersistent(false);
    // Both setters have to clear their old bits and leave label and type index alone: hide flags
    // shrink from 0x7F to 0x01 and bit 20 goes back to zero.
    EXPECT_EQ(o->GetFlags(), (index << 21) | (1u << 13) | uint32_t(kMemTestId));

    EXPECT_TRUE(o->Is<TestObjectA>());
    EXPECT_TRUE(o->Is<EditorExtension>());
    EXPECT_TRUE(o->Is<Object>());
    EXPECT_FALSE(o->Is<NamedObject>());
    EXPECT_FALSE(o->Is<TestObjectOwnHandler>());
    DestroySingleObject(o);
}

TEST(Object, ProduceEntersTheMapAndDestroyClearsEverything)
{
    size_t before = GetInstanceIDMapSize();
    TestObjectA* o = ProduceTestObject<TestObjectA>();
    ASSERT_NE(o, nullptr);
    // Kept in a local because the lookups below need it after the object is gone.
    int32_t id = o->GetInstanceID();
    EXPECT_LT(id, 0);
    EXPECT_EQ(GetInstanceIDMapSize(), before + 1);
    EXPECT_EQ(PPtrToObject(id), o);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(id, true), o);
    EXPECT_TRUE(IsInstanceIDAvailable(id));

    // The counters are static and shared by all tests that use this class, so only their growth is
    // checked.
    int cleanups = TestObjectA::s_CleanupCount;
    int destructors = TestObjectA::s_DestructorCount;
    DestroySingleObject(o);
    EXPECT_EQ(TestObjectA::s_CleanupCount, cleanups + 1);
    EXPECT_EQ(TestObjectA::s_DestructorCount, destructors + 1);
    // The destructor ran after the ID was cleared.
    EXPECT_EQ(TestObjectA::s_LastDestroyedID, 0);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_FALSE(IsInstanceIDAvailable(id));
    EXPECT_EQ(GetInstanceIDMapSize(), before);
    // Destroying a null pointer has to be accepted.
    DestroySingleObject(nullptr);
}

TEST(Object, ProduceWithTheWrongRequiredTypeReturnsNullAndLeavesNoEntry)
{
    size_t before = GetInstanceIDMapSize();
    int resets = TestObjectA::s_ResetCount;
    int destructors = TestObjectA::s_DestructorCount;
    Object* o = Object::Produce(TypeOf<NamedObject>(), TypeOf<TestObjectA>(), 0, kMemTest, kCreateObjectDefault);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(GetInstanceIDMapSize(), before);
    // The type mismatch is found late: the object has already been constructed and reset, so
    // Produce must destroy it again and leave the map as it was.
    EXPECT_EQ(TestObjectA::s_ResetCount, resets + 1);
    EXPECT_EQ(TestObjectA::s_DestructorCount, destructors + 1);

    // Given an ID (mode 0 and mode 2) the same holds.
    EXPECT_EQ(Object::Produce(TypeOf<NamedObject>(), TypeOf<TestObjectA>(), 5000, kMemTest, kCreateObjectDefault), nullptr);
    // The NoLock mode leaves locking to the caller, so the creation lock is held around this call.
    LockObjectCreation();
    EXPECT_EQ(Object::Produce(TypeOf<NamedObject>(), TypeOf<TestObjectA>(), 5002, kMemTest, kCreateObjectDefaultNoLock), nullptr);
    UnlockObjectCreation();
    EXPECT_EQ(GetInstanceIDMapSize(), before);

    // Abstract classes and missing types produce nothing.
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), TypeOf<NamedObject>(), 0, kMemTest, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), nullptr, 0, kMemTest, kCreateObjectDefault), nullptr);
    EXPECT_EQ(GetInstanceIDMapSize(), before);
}

TEST(Object, ProduceModesWithAGivenID)
{
    // The given ID is kept, and in this mode the object can be found in the map at once.
    Object* main = Object::Produce(TypeOf<Object>(), TypeOf<TestObjectA>(), 6000, kMemTest, kCreateObjectDefault);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetInstanceID(), 6000);
    EXPECT_EQ(PPtrToObject(6000), main);

    // Read on the loading thread: keeps its ID, entered later.
    Object* loaded = Object::Produce(TypeOf<Object>(), TypeOf<TestObjectA>(), 6002, kMemTest, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 6002);
    // The type index is already set, so type queries work before the object can be found by its
    // ID.
    EXPECT_TRUE(loaded->Is<TestObjectA>());
    EXPECT_EQ(PPtrToObject(6002), nullptr);
    // From this call on, a lookup by ID finds the object.
    Object::RegisterInstanceID(loaded);
    EXPECT_EQ(PPtrToObject(6002), loaded);

    DestroySingleObject(main);
    DestroySingleObject(loaded);
}

TEST(Object, FindObjectsOfTypeWalksTheSubtreeAndSorts)
{
    std::vector<Object*> made;
    made.push_back(ProduceTestObject<TestObjectA>());
    made.push_back(ProduceTestObject<TestObjectDerived>());
    made.push_back(ProduceTestObject<TestNamedAsset>());
    made.push_back(ProduceTestObject<TestObjectOwnHandler>());

    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<TestObjectA>(), found, true);
    // TestNamedAsset lies outside the subtree, so three of the four objects match. If the IDs were
    // -20, -22, -24 and -26, the sorted result would be -26, -22 and -20, which are made[3],
    // made[1] and made[0].
    ASSERT_EQ(found.size(), 3u);
    // Runtime IDs go down, so ascending order is the reverse of creation.
    EXPECT_EQ(found[0], made[3]);
    EXPECT_EQ(found[1], made[1]);
    EXPECT_EQ(found[2], made[0]);

    std::vector<int32_t> ids;
    Object::FindAllDerivedObjectIDs(TypeOf<NamedObject>(), ids, true);
    // Holds only while no other NamedObject is alive, so a test that leaves one behind would break
    // this count.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], made[2]->GetInstanceID());

    // An ID that belongs to a live object is set to zero in place; 123456 belongs to none and
    // stays.
    int32_t live[3] = {made[0]->GetInstanceID(), 123456, made[2]->GetInstanceID()};
    ClearLiveInstanceIDs(live, 3);
    EXPECT_EQ(live[0], 0);
    EXPECT_EQ(live[1], 123456);
    EXPECT_EQ(live[2], 0);

    for (Object* o : made)
        DestroySingleObject(o);
}

TEST(Object, LookupsFallBackToThePersistentManagerOnlyForPositiveIDs)
{
    FakePersistentManager fake;
    ScopedPersistentManager scope(&fake);
    EXPECT_EQ(PPtrToObject(0), nullptr);
    EXPECT_EQ(InstanceIDToObjectLoading(-40), nullptr);
    EXPECT_EQ(PPtrToObject(-40), nullptr);
    // Zero and negative IDs that are not in the map give null without a request to the manager.
    EXPECT_TRUE(fake.readRequests.empty());
    EXPECT_EQ(PPtrToObject(40), nullptr);
    // 40 is not in the map either, but being positive it leads to one read request. The fake loads
    // nothing, so the result is still null.
    EXPECT_EQ(fake.readRequests, (std::vector<int32_t>{40}));

    // Destroying a persistent object has the persistent manager forget it first.
    TestObjectA* o = ProduceTestObject<TestObjectA>();
    int32_t id = o->GetInstanceID();
    // The flag is enough to have the object reported on destruction, even though its ID is a
    // negative runtime one.
    o->SetIsPersistent(true);
    DestroySingleObject(o);
    EXPECT_EQ(fake.unpersisted, (std::vector<int32_t>{id}));
}

// The callbacks are plain functions and reach the running test's log through gEventLog, which must
// be set before any event is invoked.
struct EventLog
{
    // One number per call: the entry's user data times ten plus the event kind, so 31 means entry
    // 3 with kind 1.
    std::vector<int> calls;
    Object* owner = nullptr;
    // User data of a RecordingCallback entry that RemovingCallback takes out as well; null removes
    // nothing more.
    void* removeOnCall = nullptr;
};
EventLog* gEventLog = nullptr;

void RecordingCallback(void* userData, Object* object, int kind)
{
    EXPECT_EQ(object, gEventLog->owner);
    // The user data is a small integer carried in the pointer and is never dereferenced.
    gEventLog->calls.push_back(int(reinterpret_cast<intptr_t>(userData)) * 10 + kind);
}
void RemovingCallback(void* userData, Object* object, int kind)
{
    gEventLog->calls.push_back(int(reinterpret_cast<intptr_t>(userData)) * 10 + kind);
    // Removes its own entry while the object is still walking the list, so the walk must not
    // depend on that entry afterwards.
    object->RemoveEvent(&RemovingCallback, userData);
    if (gEventLog->removeOnCall)
        object->RemoveEvent(&RecordingCallback, gEventLog->removeOnCall);
}

TEST(Object, EventsMayBeRemovedDuringInvocation)
{
    EventLog log;
    gEventLog = &log;
    TestObjectA* o = ProduceTestObject<TestObjectA>();
    log.owner = o;
    // Pushed at the head: invocation order is 3, 2, 1.
    o->AddEvent(&RecordingCallback, reinterpret_cast<void*>(1));
    o->AddEvent(&RemovingCallback, reinterpret_cast<void*>(2));
    o->AddEvent(&RecordingCallback, reinterpret_cast<void*>(3));
    log.removeOnCall = reinterpret_cast<void*>(1);
    EXPECT_TRUE(o->HasEvent(&RecordingCallback, reinterpret_cast<void*>(1)));

    // The kind here is 0, so entry 3 logs 30 and entry 2 logs 20; entry 1 would have logged 10.
    o->InvokeEvent(kBecameVisibleEvent);
    // 2 removed itself and entry 1 before 1 was reached.
    EXPECT_EQ(log.calls, (std::vector<int>{30, 20}));
    EXPECT_FALSE(o->HasEvent(&RemovingCallback, reinterpret_cast<void*>(2)));
    EXPECT_FALSE(o->HasEvent(&RecordingCallback, reinterpret_cast<void*>(1)));
    EXPECT_TRUE(o->HasEvent(&RecordingCallback, reinterpret_cast<void*>(3)));

    log.calls.clear();
    o->InvokeEvent(kBecameInvisibleEvent);
    EXPECT_EQ(log.calls, (std::vector<int>{31}));

    // Destroy sends kind 2 and releases the list.
    log.calls.clear();
    DestroySingleObject(o);
    EXPECT_EQ(log.calls, (std::vector<int>{32}));
    // Cleared only after the destroy, which still calls RecordingCallback and so needs the log.
    gEventLog = nullptr;
}

void CountingCallback(void* userData, Object*, int)
{
    // The user data points to the entry's own counter, so a mixed-up entry shows as a wrong count.
    ++*static_cast<int*>(userData);
}

// Event entries are blocks of one pool under the Manager label (32-byte blocks, 128 to a
// 4096-byte bubble): many entries cost a few bubble allocations, not one allocation each,
// and every entry still carries its own callback and user data.
TEST(Object, EventEntriesComeFromAPoolUnderTheManagerLabel)
{
    // 128 entries fill one bubble exactly, 129 need a second and 1000 need eight. The limit
    // checked below is 5, 5 and 11 allocations, far below one for each entry.
    for (int entries : {128, 129, 1000})
    {
        // Sized in full before the entries are added, because they keep pointers to the elements.
        // It must also outlive the object, whose destruction counts once more.
        std::vector<int> calls(size_t(entries), 0);
        TestObjectA* o = ProduceTestObject<TestObjectA>();
        ASSERT_NE(o, nullptr);
        // Taken after the object is made, so that its own allocations are left out.
        const uint64_t before = GetMemoryManager().GetLabelAllocationCount(kMemManager);
        for (int i = 0; i < entries; ++i)
            o->AddEvent(&CountingCallback, &calls[size_t(i)]);
        const uint64_t made = GetMemoryManager().GetLabelAllocationCount(kMemManager) - before;
        // Whole bubbles, plus the pool's list of them growing.
        EXPECT_LE(made, uint64_t(entries / 128 + 4)) << entries << " entries";
        // Smaller rounds may fit into blocks that the pool already has, so only the largest one
        // must show new allocations.
        if (entries == 1000)
        {
            EXPECT_GT(made, 0u) << "the bubbles are Manager memory";
        }

        o->InvokeEvent(kBecameVisibleEvent);
        // Takes out the even entries, so the second event reaches the odd ones only: even counters
        // stay at 1 and odd ones go to 2.
        for (int i = 0; i < entries; i += 2)
            o->RemoveEvent(&CountingCallback, &calls[size_t(i)]);
        o->InvokeEvent(kBecameInvisibleEvent);
        for (int i = 0; i < entries; ++i)
            EXPECT_EQ(calls[size_t(i)], i % 2 == 0 ? 1 : 2) << "entry " << i << " of " << entries;
        DestroySingleObject(o);
        // The destroy event is the third call for the odd entries, which were still attached.
        for (int i = 1; i < entries; i += 2)
            EXPECT_EQ(calls[size_t(i)], 3) << "entry " << i << " of " << entries << " sees the destroy";
    }
}

struct FakeManagedObject
{
    // Plays the native pointer cached in a managed wrapper; the fake services reset it through a
    // cast from MonoObject.
    void* nativePointer;
};

class FakeScripting : public ScriptingHandleServices
{
public:
    // Counts up before returning, so the first handle is 101.
    uint64_t NewStrongHandle(MonoObject*) override { return ++lastHandle; }
    uint64_t NewWeakHandle(MonoObject*) override { return ++lastHandle; }
    MonoObject* GetHandleTarget(uint64_t) override { return nullptr; }
    void FreeHandle(uint64_t handle) override { freed.push_back(handle); }
    void ClearCachedNativePointer(MonoObject* managed) override
    {
        reinterpret_cast<FakeManagedObject*>(managed)->nativePointer = nullptr;
    }
    uint64_t lastHandle = 100;
    std::vector<uint64_t> freed;
};

TEST(Object, DestroyDetachesTheManagedWrapperWhenTheScriptManagerExists)
{
    FakeScripting scripting;
    SetScriptingHandleServices(&scripting);
    MonoManager* scriptManager = ProduceTestObject<MonoManager>();
    // The manager has to be in its slot before the object is destroyed, as the detaching is tested
    // for that state.
    SetGameManagerByIndex(kScriptManagerIndex, scriptManager);

    TestObjectA* o = ProduceTestObject<TestObjectA>();
    // Starts out pointing at the object, so that the null seen later proves that the destroy
    // cleared it.
    FakeManagedObject managed{o};
    o->SetCachedScriptingObject(reinterpret_cast<MonoObject*>(&managed));
    EXPECT_TRUE(o->HasScriptingHandle());
    EXPECT_EQ(o->GetScriptingHandle().kind, kScriptingHandleStrong);
    EXPECT_EQ(o->GetScriptingHandle().handle, 101u);

    DestroySingleObject(o);
    EXPECT_EQ(managed.nativePointer, nullptr);
    // The handle made for the wrapper is freed exactly once.
    EXPECT_EQ(scripting.freed, (std::vector<uint64_t>{101}));

    DestroySingleObject(scriptManager);
    // Destroying the manager must also empty its slot, or later tests would find a dangling
    // pointer there.
    EXPECT_EQ(GetGameManagerByIndex(kScriptManagerIndex), nullptr);
    // The fake is a local, so its pointer is taken back before it goes out of scope, but only
    // after both destroys are done.
    SetScriptingHandleServices(nullptr);
}

TEST(Object, ExecutionRestrictionsAreSavedAndRestored)
{
    // Setting returns the bits that were in force before, which the caller keeps in order to
    // restore them.
    uint32_t previous = SetExecutionRestrictions(kDisableSendMessage);
    EXPECT_EQ(GetExecutionRestrictions(), uint32_t(kDisableSendMessage));
    EXPECT_EQ(SetExecutionRestrictions(previous), uint32_t(kDisableSendMessage));
    EXPECT_EQ(GetExecutionRestrictions(), previous);
    EXPECT_TRUE(IsGameWorldRunning());
}

TEST(Object, RestoreExecutionRestrictionsPutsTheSavedBitsBackWhenItsScopeEnds)
{
    const uint32_t outer = SetExecutionRestrictions(kDisableSendMessage);
    {
        // The argument is evaluated first: it puts the widened bits in force and yields the old
        // ones, which the guard keeps until its scope ends.
        RestoreExecutionRestrictions restore(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
        EXPECT_EQ(GetExecutionRestrictions(), uint32_t(kDisableSendMessage | kDisableImmediateDestruction));
        {
            // Setting replaces all bits and does not add to them, so no restriction is left until
            // the inner guard restores both.
            RestoreExecutionRestrictions inner(SetExecutionRestrictions(kNoRestriction));
            EXPECT_EQ(GetExecutionRestrictions(), uint32_t(kNoRestriction));
        }
        EXPECT_EQ(GetExecutionRestrictions(), uint32_t(kDisableSendMessage | kDisableImmediateDestruction));
    }
    EXPECT_EQ(GetExecutionRestrictions(), uint32_t(kDisableSendMessage));
    // The first value was saved without a guard, so it is put back by hand for the tests that
    // follow.
    SetExecutionRestrictions(outer);
}

TEST(NamedObject, NameIsStoredOnlyWhenItDiffers)
{
    TestNamedAsset* o = ProduceTestObject<TestNamedAsset>();
    EXPECT_STREQ(o->GetName(), "");
    o->SetName("Crate");
    EXPECT_STREQ(o->GetName(), "Crate");
    // The address is compared below: setting an equal name must leave the stored string where it
    // is.
    const char* stored = o->GetName();
    o->SetName("Crate");
    EXPECT_EQ(o->GetName(), stored);
    // Null counts as an empty name, so GetName still returns a valid string.
    o->SetName(nullptr);
    EXPECT_STREQ(o->GetName(), "");
    DestroySingleObject(o);
}

TEST(ObjectModel, EngineClassesAreRegisteredWithTheirIDsAndFlags)
{
    struct Case
    {
        int32_t classID;
        const char* name;
        // Null marks the root, which has no base class.
        const char* base;
        bool isAbstract;
        bool isSealed;
    };
    const Case cases[] = {
        {0, "Object", nullptr, true, false},
        {18, "EditorExtension", "Object", true, false},
        {9, "GameManager", "Object", true, false},
        {6, "GlobalGameManager", "GameManager", true, false},
        {3, "LevelGameManager", "GameManager", true, false},
        {78, "TagManager", "GlobalGameManager", false, true},
        {130, "NamedObject", "EditorExtension", true, false},
    };
    for (const Case& c : cases)
    {
        RuntimeTypeInfo* t = FindTypeByClassID(c.classID);
        // Stops the test when a class is missing, since the checks below read through the pointer.
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_STREQ(t->className, c.name);
        EXPECT_STREQ(t->module, "Core");
        EXPECT_STREQ(t->classNamespace, "");
        EXPECT_EQ(t->isAbstract, c.isAbstract) << c.name;
        EXPECT_EQ(t->isSealed, c.isSealed) << c.name;
        if (c.base)
            EXPECT_STREQ(t->base->className, c.base);
        else
            EXPECT_EQ(t->base, nullptr);
        EXPECT_EQ(t->factory != nullptr, true) << c.name;
    }
    EXPECT_EQ(TypeOf<Object>()->runtimeTypeIndex, 0u);
    std::vector<const RuntimeTypeInfo*> all;
    FindAllDerivedTypes(TypeOf<Object>(), all, false);
    // The types found by walking the tree must be as many as the count stored in the root.
    EXPECT_EQ(all.size(), TypeOf<Object>()->descendantCount);
    // Abstract classes have a factory that makes nothing.
    EXPECT_EQ(TypeOf<GameManager>()->factory(kMemTest, kCreateObjectDefault), nullptr);
}
}
