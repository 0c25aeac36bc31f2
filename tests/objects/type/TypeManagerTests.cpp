/*
 * Tests the runtime type registry: how classes are numbered, how those numbers answer questions
 * about derivation, and how lookups, callbacks, attributes, ID conflicts and late registrations
 * behave. The order of calls matters: classes are registered first, then BuildRuntimeTypeTable
 * gives them a runtimeTypeIndex and a descendantCount, and after that a registration is refused.
 * The two numbers describe a contiguous range of indices, which is what the derivation test looks
 * at. ExampleTree keeps a registry and nine records filled from one table; the other tests make a
 * local registry with the records they need.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/LogCallbacks.h"
#include "objects/type/TypeManager.h"
#include "support/LogCapture.h"

namespace
{
// A registry of its own with records of its own, so the numbering can be observed without
// touching the engine's global registry.
struct LocalClass
{
    const char* name;
    int32_t classID;
    int base; // index into the same table, -1 for a root
    bool isAbstract;
};

// Rows are addressed by position, both in the base column and in the orders given to Register, so
// inserting a row shifts the numbers of those after it. TagManager in row 7, for example, leads
// through rows 5 and 4 to Object in row 0.
const LocalClass kExampleTree[] = {
    {"Object", 0, -1, true},
    {"EditorExtension", 18, 0, true},
    {"GameObject", 1, 1, false},
    {"Component", 2, 1, false},
    {"GameManager", 9, 0, true},
    {"GlobalGameManager", 6, 4, true},
    {"LevelGameManager", 3, 4, true},
    {"TagManager", 78, 5, false},
    {"NamedObject", 130, 1, true},
};
constexpr size_t kExampleCount = sizeof(kExampleTree) / sizeof(kExampleTree[0]);

// Describes one class: info carries its values and destination is the record that lookups return
// later. The name and the base are kept as bare pointers, so callers must keep the strings and
// base records alive while the registry is in use.
RuntimeTypeRegistration MakeRegistration(RuntimeTypeInfo* destination, const char* name, int32_t classID,
                                         const RuntimeTypeInfo* base, bool isAbstract = false)
{
    RuntimeTypeRegistration r{};
    // Fields that are not assigned below keep the defaults of an unregistered record.
    r.info = RuntimeTypeInfo TOLVA_UNREGISTERED_TYPE_INFO;
    r.info.base = base;
    r.info.className = name;
    r.info.persistentTypeID = classID;
    r.info.size = 16;
    r.info.isAbstract = isAbstract;
    r.destination = destination;
    return r;
}

// Pairs row i of the table with records[i], so a class can be found by name in the test and
// compared by address with what the registry returns. Each test gets a new fixture and so starts
// with an empty registry.
class ExampleTree : public testing::Test
{
protected:
    // Registers the example classes in the given order of table rows.
    void Register(const std::vector<int>& order)
    {
        for (int i : order)
        {
            const LocalClass& c = kExampleTree[i];
            // The base is given by address alone, so a class may be registered before its base; in
            // the order 8 to 0 every derived class comes first.
            registry.RegisterRuntimeType(MakeRegistration(&records[i], c.name, c.classID, c.base >= 0 ? &records[c.base] : nullptr, c.isAbstract));
        }
    }
    RuntimeTypeInfo& Named(const char* name)
    {
        for (size_t i = 0; i < kExampleCount; ++i)
            if (strcmp(kExampleTree[i].name, name) == 0)
                return records[i];
        // An unknown name fails the test but still has to return something, since the result is a
        // reference.
        ADD_FAILURE() << name;
        return records[0];
    }

    RuntimeTypeRegistry registry;
    RuntimeTypeInfo records[kExampleCount] = {};
};

TEST_F(ExampleTree, NumbersSiblingsInStrcmpOrderDepthFirstPreOrder)
{
    // Registration order reversed and shuffled: the numbering must not depend on it.
    Register({8, 7, 6, 5, 4, 3, 2, 1, 0});
    registry.BuildRuntimeTypeTable();

    struct Expected
    {
        const char* name;
        uint32_t index;
        uint32_t descendants;
    };
    // Object takes 0. EditorExtension sorts before GameManager, so it takes 1 and its three
    // children 2 to 4, which leaves 5 for GameManager. The count includes the class itself: a leaf
    // has 1 and the root has 9.
    const Expected expected[] = {
        {"Object", 0, 9},      {"EditorExtension", 1, 4},   {"Component", 2, 1},  {"GameObject", 3, 1},       {"NamedObject", 4, 1},
        {"GameManager", 5, 4}, {"GlobalGameManager", 6, 2}, {"TagManager", 7, 1}, {"LevelGameManager", 8, 1},
    };
    for (const Expected& e : expected)
    {
        EXPECT_EQ(Named(e.name).runtimeTypeIndex, e.index) << e.name;
        EXPECT_EQ(Named(e.name).descendantCount, e.descendants) << e.name;
        EXPECT_EQ(registry.GetRuntimeTypeByIndex(e.index), &Named(e.name)) << e.name;
    }
    EXPECT_EQ(registry.GetRuntimeTypeCount(), 9u);
}

TEST_F(ExampleTree, IsOfTypeIsARangeTest)
{
    Register({0, 1, 2, 3, 4, 5, 6, 7, 8});
    registry.BuildRuntimeTypeTable();

    struct Case
    {
        const char* type;
        const char* base;
        bool derived;
    };
    // A class counts as derived from itself, but not from a sibling or from a class below it.
    // TagManager has index 7 and LevelGameManager starts at 8, so 7 - 8 wraps to a huge unsigned
    // value, which is not below the count of 1.
    const Case cases[] = {
        {"TagManager", "GlobalGameManager", true}, {"TagManager", "GameManager", true},     {"TagManager", "Object", true},
        {"TagManager", "TagManager", true},        {"TagManager", "EditorExtension", false}, {"TagManager", "LevelGameManager", false},
        {"GameManager", "TagManager", false},      {"NamedObject", "EditorExtension", true}, {"GameObject", "Component", false},
        {"LevelGameManager", "GlobalGameManager", false}, {"Object", "Object", true},        {"Object", "GameManager", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(c.type).IsDerivedFrom(&Named(c.base)), c.derived) << c.type << " : " << c.base;

    // The test is the unsigned difference against the count.
    const RuntimeTypeInfo& gm = Named("GameManager");
    // GameManager has index 5 and count 4. For 8 the difference is 3 and passes, for 9 it is 4 and
    // fails, and for 4 it wraps to 4294967295, so a single comparison rejects both sides of the
    // range.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(gm.ContainsIndex(i), i >= 5 && i < 9) << i;
}

// Lives outside the test because the callback is a plain function with nowhere to carry state. The
// test clears it before use.
std::vector<int> gReportedModes;
void RecordMode(const LogEntry& entry, LogType, bool) { gReportedModes.push_back(entry.mode); }

TEST_F(ExampleTree, DuplicateClassIDIsLoggedAndTheLaterRecordWins)
{
    Register({0, 1, 2, 3, 4, 5, 6, 7, 8});
    RuntimeTypeInfo impostor = {};
    LogCapture log;
    gReportedModes.clear();
    GetLogCallbacks().Register(&RecordMode);
    // Uses the class ID of TagManager with another name and a record of its own. The callback is
    // installed around this call alone, so the list of modes belongs to the conflict.
    registry.RegisterRuntimeType(MakeRegistration(&impostor, "TagManagerTwin", 78, &Named("GlobalGameManager")));
    GetLogCallbacks().Unregister(&RecordMode);
    // A class-ID conflict is one of the fatal conditions.
    EXPECT_EQ(gReportedModes, (std::vector<int>{kLogFatalError}));
    EXPECT_EQ(log.Count("ClassID 78 (TagManagerTwin) conflicts with that of another class (TagManager). Please resolve the conflict."), 1u)
        << log.Text();
    EXPECT_EQ(log.Levels().size(), 1u);
    // The new record already answers both lookups before the table is built.
    EXPECT_EQ(registry.FindTypeByClassID(78), &impostor);
    EXPECT_EQ(registry.FindTypeByName("TagManagerTwin"), &impostor);
    registry.BuildRuntimeTypeTable();
    // Only the winner is in the numbered tree; the first record matches nothing.
    EXPECT_EQ(registry.GetRuntimeTypeCount(), 9u);
    // The twin replaces the first record rather than adding to it: ten registrations still give
    // nine types, and the new record has a working place under its base.
    EXPECT_TRUE(impostor.IsDerivedFrom(&Named("GlobalGameManager")));
}

TEST_F(ExampleTree, LookupsByNameAndClassID)
{
    Register({0, 1, 2, 3, 4, 5, 6, 7, 8});
    registry.BuildRuntimeTypeTable();
    EXPECT_EQ(registry.FindTypeByName("GameObject"), &Named("GameObject"));
    // Lookup is exact by default, and passing true ignores case. GameObjects fails even then, so
    // the whole name has to match and not just its beginning.
    EXPECT_EQ(registry.FindTypeByName("gameobject"), nullptr);
    EXPECT_EQ(registry.FindTypeByName("gameobject", true), &Named("GameObject"));
    EXPECT_EQ(registry.FindTypeByName("GAMEOBJECT", true), &Named("GameObject"));
    EXPECT_EQ(registry.FindTypeByName("GameObjects", true), nullptr);
    EXPECT_EQ(registry.FindTypeByClassID(130), &Named("NamedObject"));
    // No row uses ID 4, and a miss gives null here, not a placeholder.
    EXPECT_EQ(registry.FindTypeByClassID(4), nullptr);
}

TEST_F(ExampleTree, FindAllDerivedTypesWithAndWithoutAbstractClasses)
{
    Register({0, 1, 2, 3, 4, 5, 6, 7, 8});
    registry.BuildRuntimeTypeTable();
    std::vector<const RuntimeTypeInfo*> concrete;
    // Passing true leaves out abstract classes, including the one asked about. Of the four types
    // in the range, TagManager alone is concrete.
    registry.FindAllDerivedTypes(&Named("GameManager"), concrete, true);
    ASSERT_EQ(concrete.size(), 1u);
    EXPECT_EQ(concrete[0], &Named("TagManager"));

    std::vector<const RuntimeTypeInfo*> all;
    registry.FindAllDerivedTypes(&Named("GameManager"), all, false);
    std::vector<std::string> names;
    for (auto* t : all)
        names.push_back(t->className);
    // The type asked about comes first, followed by its descendants in index order, 5 to 8.
    EXPECT_EQ(names, (std::vector<std::string>{"GameManager", "GlobalGameManager", "TagManager", "LevelGameManager"}));
}

TEST(RuntimeTypeRegistry, NonObjectTypesFormTreesOfTheirOwnAfterObject)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo object = {}, component = {};
    registry.RegisterRuntimeType(MakeRegistration(&object, "Object", 0, nullptr, true));
    registry.RegisterRuntimeType(MakeRegistration(&component, "Component", 2, &object));
    RegisterNonObjectRuntimeTypes(registry);
    registry.BuildRuntimeTypeTable();

    EXPECT_EQ(object.runtimeTypeIndex, 0u);
    EXPECT_EQ(object.descendantCount, 2u);
    // The 2 classes registered above plus 13 non-object types. The count of Object stays at 2, so
    // the others are numbered outside its range.
    EXPECT_EQ(registry.GetRuntimeTypeCount(), 15u);
    const char* names[] = {"int", "bool", "float", "MonoObject", "Collision", "Vector3f", "RootMotionData",
                           "Collision2D", "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void",
                           "SpriteTilingProperty"};
    for (int i = 0; i < 13; ++i)
    {
        // The class IDs run from 100000 in the order of the names array. The runtime index is only
        // required to lie after the two classes of the Object tree.
        RuntimeTypeInfo* t = registry.FindTypeByClassID(100000 + i);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_STREQ(t->className, names[i]);
        EXPECT_EQ(t->size, 0);
        EXPECT_EQ(t->factory, nullptr);
        EXPECT_STREQ(t->module, "Core");
        EXPECT_EQ(t->descendantCount, 1u);
        EXPECT_GE(t->runtimeTypeIndex, 2u);
        EXPECT_FALSE(t->IsDerivedFrom(&object)) << names[i];
        EXPECT_FALSE(component.IsDerivedFrom(t));
    }
    // Compares addresses: TypeOf names the very record that the lookup returns.
    EXPECT_EQ(TypeOf<int>(), registry.FindTypeByName("int"));
}

TEST(RuntimeTypeRegistry, PlaceholdersAreSharedAndMatchNothing)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo object = {};
    registry.RegisterRuntimeType(MakeRegistration(&object, "Object", 0, nullptr, true));
    registry.BuildRuntimeTypeTable();

    std::atomic<bool> go{false};
    RuntimeTypeInfo* seen[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // The threads spin until go is set, so that their first requests for the same ID
            // overlap as far as possible.
            while (!go.load())
            {
            }
            // Each thread writes its own element and the array is read after the joins, so it
            // needs no lock. i is captured by value because the loop variable keeps changing.
            seen[i] = registry.GetTypeForUnregisteredClassID(4242);
        });
    go = true;
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(seen[i], seen[0]);

    RuntimeTypeInfo* placeholder = seen[0];
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->className, "[UNREGISTERED]");
    EXPECT_EQ(placeholder->persistentTypeID, 4242);
    EXPECT_EQ(placeholder->size, -1);
    EXPECT_EQ(placeholder->runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
    EXPECT_FALSE(object.IsDerivedFrom(placeholder));
    EXPECT_FALSE(placeholder->IsDerivedFrom(&object));
    // A numbered type is derived from itself, but a placeholder has no assigned index and so
    // matches nothing, itself included.
    EXPECT_FALSE(placeholder->IsDerivedFrom(placeholder));
    // Asking for a placeholder does not register the ID, so an ordinary lookup still misses.
    EXPECT_EQ(registry.FindTypeByClassID(4242), nullptr);
    EXPECT_NE(registry.GetTypeForUnregisteredClassID(4243), placeholder);

    // A class record that never registered is a placeholder too.
    EXPECT_FALSE(object.IsDerivedFrom(TypeOf<struct NeverRegisteredClass>()));
}

TEST(RuntimeTypeRegistry, ClassCallbacksRunInClassIDOrderAndCleanupInReverse)
{
    // Static storage lets the lambdas below use the list without capturing it. Clearing it keeps
    // entries of an earlier run in the same process out of the comparison.
    static std::vector<std::string> calls;
    calls.clear();
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo a = {}, b = {}, c = {};
    auto ra = MakeRegistration(&a, "A", 50, nullptr);
    ra.onClassInit = [] { calls.push_back("init50"); };
    ra.onClassCleanup = [] { calls.push_back("cleanup50"); };
    auto rb = MakeRegistration(&b, "B", 7, nullptr);
    rb.onClassInit = [] { calls.push_back("init7"); };
    rb.onClassPostInit = [] { calls.push_back("post7"); };
    rb.onClassCleanup = [] { calls.push_back("cleanup7"); };
    // Has no callbacks at all, so the passes over the classes must skip those that are not set.
    auto rc = MakeRegistration(&c, "C", 20, nullptr);
    registry.RegisterRuntimeType(ra);
    registry.RegisterRuntimeType(rb);
    registry.RegisterRuntimeType(rc);
    registry.CallClassInitCallbacks();
    registry.CallClassPostInitCallbacks();
    registry.CallClassCleanupCallbacks();
    // Registration order was 50, 7, 20, yet 7 is initialised first. Post-init is a pass of its own
    // after the init calls, and cleanup goes from 50 back to 7.
    EXPECT_EQ(calls, (std::vector<std::string>{"init7", "init50", "post7", "cleanup50", "cleanup7"}));
}

TEST(RuntimeTypeRegistry, AttributeBitsAreSetAndIndicesBeyondTheBitSetAreRefused)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo attribute = TOLVA_UNREGISTERED_TYPE_INFO;
    attribute.className = "NoReferencesAttribute";
    RuntimeTypeAttributeKind kind{&attribute, {}};
    for (auto& w : kind.bits)
        w = ~uint64_t(0); // cleared by AddAttributeKind
    registry.AddAttributeKind(&kind);

    // Object plus 1100 classes under it: the last ones get indices beyond 1024.
    const size_t count = 1101;
    // Both vectors get their full size up front, so the record addresses and c_str() pointers
    // given to the registry do not move while the loop runs.
    std::vector<RuntimeTypeInfo> records(count);
    std::vector<std::string> names(count);
    RuntimeTypeAttribute carried[1] = {{&attribute, nullptr}};
    for (size_t i = 0; i < count; ++i)
    {
        char name[32];
        // Zero padding makes strcmp order the same as numeric order, so record i ends up with
        // index i. Without it Class10 would sort before Class2.
        snprintf(name, sizeof(name), "Class%05zu", i);
        names[i] = i == 0 ? "Object" : name;
        auto r = MakeRegistration(&records[i], names[i].c_str(), int32_t(i == 0 ? 0 : 1000 + i), i == 0 ? nullptr : &records[0]);
        // One carrier on each side of the limit: index 5 fits into the bit set, while 1100 is not
        // below 1024.
        if (i == 5 || i == 1100)
        {
            r.info.attributes = carried;
            r.info.attributeCount = 1;
        }
        registry.RegisterRuntimeType(r);
    }
    // The capture has to start before the build, because the index, and with it the refusal, is
    // only known once the table is numbered.
    LogCapture log;
    registry.BuildRuntimeTypeTable();
    EXPECT_EQ(records[1100].runtimeTypeIndex, 1100u);
    EXPECT_TRUE(kind.Has(&records[5]));
    EXPECT_FALSE(kind.Has(&records[6]));
    // The record does carry the attribute, but an index beyond the bit set answers false.
    EXPECT_FALSE(kind.Has(&records[1100]));
    EXPECT_EQ(log.Count("Class Class01100 carries attribute NoReferencesAttribute but has runtime type index 1100; attribute bit sets cover only indices below 1024. The attribute is ignored for this class."), 1u)
        << log.Text();
    // Every other word of the bit set stays clear: nothing was written past the class bits.
    int setBits = 0;
    for (auto w : kind.bits)
        setBits += __builtin_popcountll(w);
    // The one remaining bit is that of record 5, which also shows that the ones filled in at the
    // start were cleared.
    EXPECT_EQ(setBits, 1);
}

TEST(RuntimeTypeRegistry, RegistrationAfterTheTableIsBuiltIsRefused)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo object = {}, late = {};
    registry.RegisterRuntimeType(MakeRegistration(&object, "Object", 0, nullptr, true));
    registry.BuildRuntimeTypeTable();
    LogCapture log;
    // The call logs and returns without adding anything, so the ID stays unknown to the lookup
    // below.
    registry.RegisterRuntimeType(MakeRegistration(&late, "Late", 77, &object));
    EXPECT_TRUE(log.Contains("Class Late registered after the runtime type table was built; it is ignored.")) << log.Text();
    EXPECT_EQ(registry.FindTypeByClassID(77), nullptr);
}
}
