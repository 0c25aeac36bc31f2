// Engine-object references in script fields through the type tree, the converting reader and
// the reference remapper, and the remapper's command lists, meta flags and callbacks.
#include "ScriptFieldTestSupport.h"

#include "objects/base/PersistentManagerServices.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"

using FieldTests::Holder;
using FieldTests::Enemy;
using FieldTests::Ref;

namespace
{
struct ReferencesSource
{
    std::vector<ObjectReference> enemies;
    ObjectReference texture;
    ObjectReference enemy;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t)
    {
        t.Transfer(enemies, "enemies");
        t.Transfer(texture, "texture");
        t.Transfer(enemy, "enemy");
    }
};

// The same without the single enemy field.
struct WithoutEnemy
{
    // Borrowed, not copied: the wrapped source has to outlive this object and may still be changed
    // through its own variable.
    ReferencesSource* s;
    static const char* GetTypeString() { return "Old"; }
    // Leaving out "enemy" is the whole purpose. The test gives that field a value beforehand and
    // expects the conversion to leave it alone, because the source has no field of that name.
    template<class T> void Transfer(T& t)
    {
        t.Transfer(s->enemies, "enemies");
        t.Transfer(s->texture, "texture");
    }
};
// Gives the conversion cases of the callback test something to convert. That test compares the
// callback log alone, so the number itself is not checked.
struct ValueSource
{
    int32_t value = 1;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(value, "value"); }
};
struct AfterSource
{
    // Differs from the 3 and 4 that the unmakeable-class test puts into the script's field
    // earlier, so finding 5 there proves that the conversion stored it.
    int32_t after = 5;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(after, "after"); }
};

// Builds a managed array whose element class is className, with one slot per listed object and in
// the same order. A nullptr in the list gives a null element; an empty list gives an array of
// length zero.
ScriptingArrayPtr ArrayOf(const char* className, std::initializer_list<ScriptingObjectPtr> elements)
{
    ScriptingClassPtr klass = FieldTestClass(className);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, ScriptingClassArrayElementSize(klass), elements.size());
    uint32_t i = 0;
    for (ScriptingObjectPtr element : elements)
        ScriptingArraySetObject(array, i++, element);
    return array;
}
} // namespace

TEST(ReferenceFields, TreeNodesNameTheDeclaredClass)
{
    // Subtree numbers levels from the node it is given, so a field's own line starts with 0
    // wherever the field sits in the tree.
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    const TypeTree tree = ScriptFieldTree(*b);
    EXPECT_EQ(Subtree(tree, FindNode(tree, "texture")),
              (std::vector<std::string>{"0 PPtr<$Texture2D> texture", "1 int m_FileID", "1 SInt64 m_PathID"}));
    // Nodes are stored parent first, so the entry right after "texture" is its first child,
    // m_FileID.
    const TypeTreeNode& fileID = tree.m_Nodes[size_t(FindNode(tree, "texture") + 1)];
    // Both bits of the mask must be set. Other bits are masked out, so further flags on the node
    // do not fail the check.
    EXPECT_EQ(fileID.m_MetaFlag & 0x800001u, 0x800001u);
    const std::vector<std::string> enemies = Subtree(tree, FindNode(tree, "enemies"));
    // Guards the index below. The lines are the vector, its Array, the size and then the element,
    // which puts the element's node at index 3, two levels under the field.
    ASSERT_GE(enemies.size(), 4u);
    EXPECT_EQ(enemies[3], "2 PPtr<$Enemy> data");
    DestroySingleObject(b);
}

TEST(ReferenceFields, ConvertingReadResolvesIDsKeepsAbsentFieldsAndRefusesUnrelatedClasses)
{
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* kept = NewScriptComponent("Enemy");
    // Given a value before the read, since a field that started as null could not show whether an
    // absent field is kept or cleared.
    InstanceField<ScriptingObjectPtr>(*b, "enemy") = kept->GetInstance();
    // Three elements against the five in the source: the lengths differ, so the read has to put
    // another array in the field and cannot just fill this one.
    ScriptingArrayPtr three = ArrayOf("Enemy", {nullptr, nullptr, nullptr});
    InstanceField<ScriptingArrayPtr>(*b, "enemies") = three;

    ReferencesSource source;
    // Indexes 0, 2 and 4 get the enemy's ID, while 1 and 3 get 0. Reading must therefore keep null
    // slots in place instead of closing the gaps.
    for (int i = 0; i < 5; ++i)
        source.enemies.push_back(ObjectReference{i % 2 == 0 ? enemy->GetInstanceID() : 0});
    source.texture.m_InstanceID = enemy->GetInstanceID(); // an Enemy is no Texture2D
    WithoutEnemy withoutEnemy{&source};
    ASSERT_TRUE(ConvertScriptFields(*b, withoutEnemy));
    // Fetched again from the field, because the variable "three" still points at the array that
    // was there before the read.
    ScriptingArrayPtr read = InstanceField<ScriptingArrayPtr>(*b, "enemies");
    ASSERT_NE(read, three);
    ASSERT_EQ(ScriptingArrayLength(read), 5u);
    EXPECT_EQ(*ScriptingArrayRefElementPtr(read, 0), enemy->GetInstance());
    EXPECT_EQ(*ScriptingArrayRefElementPtr(read, 1), nullptr);
    EXPECT_EQ(*ScriptingArrayRefElementPtr(read, 4), enemy->GetInstance());
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "texture"), nullptr) << "an unrelated class stores null";
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), kept->GetInstance()) << "absent: kept";
    EXPECT_NE(InstanceField<ScriptingObjectPtr>(*b, "holder"), nullptr) << "a null nested field gets a new object, even when absent";
    for (MonoBehaviour* object : {b, enemy, kept})
        DestroySingleObject(object);
}

namespace
{
// Records which path resolved an ID; the threaded read answers with the given object.
struct ResolvingServices : PersistentManagerServices
{
    // What the threaded read hands back, not owned here. While it is null, every threaded read
    // comes back empty.
    Object* answer = nullptr;
    // One entry per read in call order, made of the path and the ID, such as "threaded 424242".
    // Comparing the whole vector checks the path, the order and the absence of further reads at
    // once.
    std::vector<std::string> calls;
    void MakeObjectUnpersistent(int32_t, bool) override {}
    // Recorded, yet answers null: a lookup that takes this path by mistake shows up in the log and
    // also gets no object.
    Object* ReadObject(int32_t id) override { calls.push_back("read " + std::to_string(id)); return nullptr; }
    Object* ReadObjectThreaded(int32_t id) override { calls.push_back("threaded " + std::to_string(id)); return answer; }
    // Stands for reading a placeholder's head: the script named here makes its instance.
    Object* ReadObjectHeadThreaded(int32_t id) override
    {
        // Logged before the script check, so the case without a script still shows that the head
        // was asked for.
        calls.push_back("head " + std::to_string(id));
        if (headScript == nullptr)
            return nullptr;
        // The cast holds only if answer is a MonoBehaviour, so a test that sets headScript must
        // set answer to one first.
        static_cast<MonoBehaviour*>(answer)->CreateInstanceForClass(FieldTestClass(headScript));
        return answer;
    }
    // Class whose instance the head read creates. Null makes the head read fail, as it does for a
    // missing script.
    const char* headScript = nullptr;
    Object* FindLoadedNotIntegrated(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t) override { return true; }
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t) override { return {0, 0}; }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier&) override { return 0; }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char*, int64_t) override { return 0; }
    void LoadPreloadDataObjects(Object*) override {}
    bool LoadAndIntegrateAllObjects(const char*) override { return false; }
};
} // namespace

TEST(ReferenceFields, OnTheLoadingThreadIDsResolveThroughTheThreadedRead)
{
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    ResolvingServices services;
    services.answer = enemy;
    // The services are a global pointer and the replacement is a local of this test, so the former
    // pointer is kept to be put back before the local goes away.
    PersistentManagerServices* previous = GetPersistentManagerServices();
    SetPersistentManagerServices(&services);
    ReferencesSource source;
    source.enemy.m_InstanceID = 424242; // not in memory
    // The read-mode flag is what sends the lookup to the threaded read. The source's empty list
    // and its untouched texture reference must add no entries, so exactly one call is expected.
    ASSERT_TRUE(ConvertScriptFields(*b, source, kTransferReadMode));
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), enemy->GetInstance());
    EXPECT_EQ(services.calls, (std::vector<std::string>{"threaded 424242"}));
    // Emptied so that the second conversion is judged alone; otherwise the entry of the first
    // would still be there.
    services.calls.clear();
    source.enemy.m_InstanceID = enemy->GetInstanceID(); // in memory: found in the map under the lock
    ASSERT_TRUE(ConvertScriptFields(*b, source, kTransferReadMode));
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), enemy->GetInstance());
    EXPECT_TRUE(services.calls.empty());
    SetPersistentManagerServices(previous);
    DestroySingleObject(b);
    DestroySingleObject(enemy);
}

// A script component described later in the file is an unread placeholder without its managed
// instance: its head is read at once and the field binds to the instance that makes. A head
// that makes none (its script is missing) leaves null; a placeholder of an unrelated class too.
TEST(ReferenceFields, APlaceholderScriptComponentHasItsHeadReadForTheField)
{
    // One component serves all cases. After the first case its enemy field is bound, so the second
    // shows that an unresolved reference overwrites the old value with null instead of keeping it.
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    // The three cases differ in what the head read makes: an Enemy, nothing, or a ReferenceScript.
    // In the last one the placeholder does get an instance, but of a class the enemy field cannot
    // hold, so the field ends as null all the same.
    const struct
    {
        const char* name;
        const char* headScript;
        bool bound;
    } cases[] = {{"its script makes the instance", "Enemy", true},
                 {"no script", nullptr, false},
                 {"an unrelated class", "ReferenceScript", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Produced directly instead of through NewScriptComponent, because the test needs a
        // component that has no managed instance yet.
        MonoBehaviour* placeholder = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Precondition of the case: with an instance already present there would be no reason to
        // read the head.
        ASSERT_EQ(placeholder->GetInstance(), nullptr);
        ResolvingServices services;
        services.answer = placeholder;
        services.headScript = c.headScript;
        PersistentManagerServices* previous = GetPersistentManagerServices();
        SetPersistentManagerServices(&services);
        ReferencesSource source;
        source.enemy.m_InstanceID = 424243;
        // The result is kept in a variable and asserted only after the services are restored. A
        // failing ASSERT leaves the function at once, which would keep the global pointer on a
        // local that no longer exists.
        const bool converted = ConvertScriptFields(*b, source, kTransferReadMode);
        SetPersistentManagerServices(previous);
        ASSERT_TRUE(converted);
        // The order counts: the threaded read delivers the placeholder first, and only its lack of
        // an instance leads to the head read with the same ID.
        EXPECT_EQ(services.calls, (std::vector<std::string>{"threaded 424243", "head 424243"}));
        ScriptingObjectPtr field = InstanceField<ScriptingObjectPtr>(*b, "enemy");
        if (c.bound)
        {
            // Without this check the comparison that follows would also pass if both sides were
            // null.
            ASSERT_NE(placeholder->GetInstance(), nullptr);
            EXPECT_EQ(field, placeholder->GetInstance());
        }
        else
            EXPECT_EQ(field, nullptr);
        DestroySingleObject(placeholder);
    }
    DestroySingleObject(b);
}

TEST(ReferenceRemap, ListsHoldOnlyWhatCanReferenceObjects)
{
    // Needed for its callback entry: the commands are recognised below by comparing function
    // pointers.
    const TransferFunctionTable* table = GetTransferFunctionTable(kScriptTransferReferenceRemap);
    ASSERT_NE(table, nullptr);
    // A script with callbacks but nothing that can refer to an object, so the remapper's list
    // shrinks to the calls made before and after the fields.
    MonoScriptCache numbers(FieldTestClass("VectorCallbackScript"), 0);
    const SerializationCommandList* list = GetSerializationCommands(&numbers, kScriptTransferReferenceRemap);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->commands.size(), 2u) << "only the two callback commands";
    for (const SerializationCommand& command : list->commands)
        EXPECT_EQ(command.callback, table->invokeSerializationCallback);
    // With neither callbacks nor references, the list still exists but holds no commands.
    MonoScriptCache plain(FieldTestClass("BoolIntScript"), 0);
    EXPECT_TRUE(GetSerializationCommands(&plain, kScriptTransferReferenceRemap)->commands.empty());
}

TEST(ReferenceRemap, IDsPassTheFunctorAndAreStoredOnlyWhenWritingBack)
{
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    InstanceField<ScriptingObjectPtr>(*b, "enemy") = enemy->GetInstance();
    InstanceField<ScriptingArrayPtr>(*b, "enemies") = ArrayOf("Enemy", {enemy->GetInstance(), nullptr});
    // The functor notes each ID with its meta flags in seen and answers with whatever map returns,
    // here 0 for every ID.
    RecordingFunctor toZero;
    toZero.map = [](int32_t) { return 0; };
    RemapScriptFields(*b, toZero, false);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), enemy->GetInstance()) << "not written back";
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemyList"), nullptr) << "a null list stays null";
    const int32_t id = enemy->GetInstanceID();
    // texture, enemy, the two elements, then the nested holder's target (a new holder: 0).
    EXPECT_EQ(toZero.seen, (std::vector<std::pair<int32_t, uint32_t>>{{0, 0}, {id, 0}, {id, 0}, {0, 0}, {0, 0}}));
    EXPECT_NE(InstanceField<ScriptingObjectPtr>(*b, "holder"), nullptr) << "a null nested field gets a new object";

    // The same mapping with write-back on: the 0 is now stored, which clears both the field and
    // the element inside the array.
    RemapScriptFields(*b, toZero, true);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), nullptr);
    EXPECT_EQ(*ScriptingArrayRefElementPtr(InstanceField<ScriptingArrayPtr>(*b, "enemies"), 0), nullptr);
    ScriptingObjectPtr list = InstanceField<ScriptingObjectPtr>(*b, "enemyList");
    ASSERT_NE(list, nullptr) << "written back: the null list holds a new, empty list";

    // An ID of an unrelated class is not stored into a typed field.
    static int32_t enemyID;
    // The lambda below has no capture, so the ID reaches it through a static variable.
    enemyID = id;
    RecordingFunctor toEnemy;
    // Even the ID 0 of a null reference is mapped to the enemy. Texture and enemy are thus offered
    // the same object, and only the field whose class fits takes it.
    toEnemy.map = [](int32_t) { return enemyID; };
    RemapScriptFields(*b, toEnemy, true);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "texture"), nullptr);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), enemy->GetInstance());
    DestroySingleObject(b);
    DestroySingleObject(enemy);
}

TEST(ReferenceRemap, ANestedFieldsMetaFlagsAreOrEdIntoItsReferences)
{
    MonoBehaviour* b = NewScriptComponent("ReferenceScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    // Built and filled by hand so that the nested reference has a known ID to look for in the
    // functor's record.
    ScriptingObjectPtr holder = NewConstructedObject(FieldTestClass("Holder"));
    reinterpret_cast<Holder*>(holder)->target = Ref<Enemy>(reinterpret_cast<Enemy*>(enemy->GetInstance()));
    InstanceField<ScriptingObjectPtr>(*b, "holder") = holder;
    // An array of nested objects pushes its own flags once around all its elements.
    MonoBehaviour* second = NewScriptComponent("Enemy");
    ScriptingObjectPtr element = NewConstructedObject(FieldTestClass("Holder"));
    reinterpret_cast<Holder*>(element)->target = Ref<Enemy>(reinterpret_cast<Enemy*>(second->GetInstance()));
    InstanceField<ScriptingArrayPtr>(*b, "holders") = ArrayOf("Holder", {element});
    // This list belongs to the test and is freed with the pointer, so its commands can be altered
    // without touching a list that a script cache holds.
    std::unique_ptr<SerializationCommandList> list(BuildTemporarySerializationCommands(b->GetClass(), kScriptTransferReferenceRemap));
    ASSERT_NE(list, nullptr);
    int marked = 0;
    for (SerializationCommand& command : list->commands)
    {
        // Marks the two nested fields with different bits, so the expected sums show which field's
        // flags reached which reference.
        if (strcmp(command.data.fieldName, "holder") == 0)
            command.data.metaFlags = 0x40, ++marked;
        if (strcmp(command.data.fieldName, "holders") == 0)
            command.data.metaFlags = 0x100, ++marked;
    }
    // Both fields must have been found, or the checks below would be looking for flags that were
    // never set.
    ASSERT_EQ(marked, 2);
    RecordingFunctor functor;
    TransferPPtrRemapper remapper(0, functor, false);
    // Stands for flags of an enclosing level. Those of a nested field are added on top and removed
    // after it: holder gives 0x2 | 0x40 = 0x42, then holders gives 0x2 | 0x100 = 0x102 and not
    // 0x142.
    remapper.PushMetaFlag(0x2);
    // The state is put together by hand because the usual helper takes no command list, and this
    // test has to run its own altered one.
    ManagedTransferState state;
    state.data = ScriptingObjectBytes(b->GetInstance());
    state.klass = b->GetClass();
    state.transfer = &remapper;
    RunSubCommands(list->commands.begin(), int32_t(list->commands.size()), state);
    const std::pair<int32_t, uint32_t> target{enemy->GetInstanceID(), 0x42u};
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), target), functor.seen.end());
    const std::pair<int32_t, uint32_t> elementTarget{second->GetInstanceID(), 0x102u};
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), elementTarget), functor.seen.end())
        << "an element's reference carries the array field's flags";
    // The texture comes first and is null, so its entry is ID 0 with only the pushed 0x2.
    EXPECT_EQ(functor.seen.front(), (std::pair<int32_t, uint32_t>{0, 0x2u})) << "outside the nested field: the outer flags only";
    DestroySingleObject(b);
    DestroySingleObject(enemy);
    DestroySingleObject(second);
}

TEST(SerializationCallbacks, EachBackEndCallsWhatItsRulesAllow)
{
    MonoBehaviour* b = NewScriptComponent("VectorCallbackScript");
    RecordingFunctor functor;
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> before{"Vector.OnBeforeSerialize"}, after{"Vector.OnAfterDeserialize"},
        both{"Vector.OnBeforeSerialize", "Vector.OnAfterDeserialize"}, none;
    // Made ahead of the loop to feed the read cases. This write logs a callback too, which is
    // dropped when the first case clears the log.
    const std::vector<uint8_t> bytes = WriteScriptFields(*b);
    ValueSource source;
    // Without the flag, writing logs the before call, reading and converting the after call, and
    // the remapper both only when it writes back. The flag silences them, except that a remap that
    // writes back still makes the after call.
    const std::vector<Case> cases = {
        {"write", 0, before}, {"write", kTransferNoScriptCallbacks, none},
        {"read", 0, after}, {"read", kTransferNoScriptCallbacks, none},
        {"convert", 0, after}, {"convert", kTransferNoScriptCallbacks, none},
        {"tree", 0, none},
        {"remap", 0, before}, {"remap", kTransferNoScriptCallbacks, none},
        {"remap back", 0, both}, {"remap back", kTransferNoScriptCallbacks, after},
    };
    for (const Case& c : cases)
    {
        // The log is shared by all tests and only grows, so each case has to start from an empty
        // one to compare exact contents.
        FieldTestLog().clear();
        // Two names reach the last branch, "remap" and "remap back"; only the second turns
        // write-back on.
        const std::string name = c.name;
        if (name == "write")
            (void)WriteScriptFields(*b, c.flags);
        else if (name == "read")
            ReadScriptFields(*b, bytes, c.flags);
        else if (name == "convert")
            ConvertScriptFields(*b, source, c.flags);
        else if (name == "tree")
            (void)ScriptFieldTree(*b);
        else
            RemapScriptFields(*b, functor, name == "remap back", c.flags);
        EXPECT_EQ(FieldTestLog(), c.expected) << c.name << " flags " << c.flags;
    }
    DestroySingleObject(b);
}

TEST(NestedObjects, AClassThatCannotBeMadeHasItsFieldsSkippedInEveryBackEnd)
{
    // The class of the "broken" field raises an exception in its class constructor, so no back end
    // can obtain an object for it.
    MonoBehaviour* b = NewScriptComponent("UnmakeableScript");
    InstanceField<int32_t>(*b, "after") = 3;
    const std::vector<uint8_t> written = WriteScriptFields(*b);
    // Four bytes in all: the skipped field leaves no placeholder or padding in the stream.
    EXPECT_EQ(written, Le32(3)) << "only the field after it";
    // The input likewise holds just the one integer. A reader that expected data for the broken
    // field would take these bytes for it and leave nothing for "after".
    EXPECT_TRUE(ReadScriptFields(*b, Le32(4)));
    EXPECT_EQ(InstanceField<int32_t>(*b, "after"), 4);
    AfterSource source;
    EXPECT_TRUE(ConvertScriptFields(*b, source));
    EXPECT_EQ(InstanceField<int32_t>(*b, "after"), 5);
    RecordingFunctor functor;
    RemapScriptFields(*b, functor, true);
    (void)ScriptFieldTree(*b);
    // Checked once at the end, so it covers the write, both reads, the write-back remap and the
    // type tree together.
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "broken"), nullptr);
    DestroySingleObject(b);
}
