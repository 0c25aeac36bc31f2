// The framework around the kinds: the tables the MonoManager registers, serialization
// callbacks, the per-class cache under concurrent first use, the script component's hook and
// the kinds not built yet.
#include "ScriptFieldTestSupport.h"

#include <atomic>
#include <thread>

#include "../serialize/transfer/TransferConformance.h"
#include "objects/clone/CloneObject.h"
#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "support/LogCapture.h"

TEST(TransferFunctionTables, TheMonoManagerRegistersTheBuiltKindsWhenItWakes)
{
    for (ScriptTransferKind kind : {kScriptTransferStreamRead, kScriptTransferStreamWrite, kScriptTransferTypeTree,
                                    kScriptTransferConvertingRead, kScriptTransferReferenceRemap})
    {
        const TransferFunctionTable* table = GetTransferFunctionTable(kind);
        ASSERT_NE(table, nullptr) << kind;
        // The GUI module is installed before the manager wakes, which is where the extra row comes
        // from.
        ASSERT_EQ(table->entries.size(), size_t(kBuiltinTransferRowCount) + 1) << "the test's GUI module adds the style row";
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        EXPECT_EQ(table->entries[kRowInt32].klass, common.int32);
        EXPECT_EQ(table->entries[kRowBoolean].metaFlags, 0x100u);
        EXPECT_EQ(table->entries[kRowChar].metaFlags, 0x2000000u);
        EXPECT_EQ(table->entries[kRowByte].metaFlags, 0u);
        // Rows of the same width share their functions and differ in their flags alone: a bool
        // moves as a byte, and a char as a 16-bit integer.
        EXPECT_EQ(table->entries[kRowByte].transferField, table->entries[kRowBoolean].transferField);
        EXPECT_EQ(table->entries[kRowUInt16].transferArray, table->entries[kRowChar].transferArray);
        // C# allows fixed buffers of primitive types only, so the string row has no function for
        // them.
        EXPECT_EQ(table->entries[kRowString].transferFixedBuffer, nullptr);
        EXPECT_EQ(table->entries[kRowMatrix4x4].klass, EngineTestClass("Matrix4x4"));
        // Engine object references have an entry of their own beside the rows, marked as holding
        // references.
        EXPECT_EQ(table->engineObjectReference.klass, EngineTestClass("Object"));
        EXPECT_EQ(table->engineObjectReference.holdsReferences, 1);
    }
    // Kind 7 is answered with the remapper's table itself, not with a copy.
    EXPECT_EQ(GetTransferFunctionTable(kScriptTransferReferenceRemap), GetTransferFunctionTable(7));
}

TEST(SerializationCallbacks, RunAroundTheFieldsOfEachValueUnlessSuppressed)
{
    MonoBehaviour* behaviour = NewScriptComponent("CallbackScript");
    InstanceField<int32_t>(*behaviour, "value") = 3;
    // The log is shared and keeps growing, so it is emptied before each step that is compared.
    FieldTestLog().clear();
    const std::vector<uint8_t> written = WriteScriptFields(*behaviour);
    // The field held 3 when the callback logged it and 42 when it was written, so the callback's
    // change reached the stream. The second number is the value of the nested object made in place
    // of null.
    EXPECT_EQ(written, Concat({Le32(42), Le32(0)})) << "OnBeforeSerialize ran before any field was written";
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"OnBeforeSerialize value=3", "Nested.OnBeforeSerialize value=0"}));
    EXPECT_NE(InstanceField<ScriptingObjectPtr>(*behaviour, "nested"), nullptr) << "the null nested class got a new instance";

    FieldTestLog().clear();
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({Le32(7), Le32(9)})));
    // The order is the reverse of writing: the nested value is complete first, so the outer
    // callback already sees nested=9.
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"Nested.OnAfterDeserialize value=9", "OnAfterDeserialize value=7 nested=9"}))
        << "each value's own call after all of its fields";

    FieldTestLog().clear();
    (void)WriteScriptFields(*behaviour, kTransferNoScriptCallbacks);
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({Le32(7), Le32(9)}), kTransferNoScriptCallbacks));
    (void)ScriptFieldTree(*behaviour);
    EXPECT_TRUE(FieldTestLog().empty()) << "flag 0x80 suppresses both; the type tree calls neither";
    DestroySingleObject(behaviour);
}

TEST(SerializationCallbacks, ACloneCallsBeforeOnTheSourceAndAfterOnTheCopyOnce)
{
    // With its script asset, so that the copy reads its script and makes its instance.
    MonoBehaviour* behaviour = NewScriptComponent("CallbackScript", true);
    InstanceField<int32_t>(*behaviour, "value") = 3;
    FieldTestLog().clear();
    // The source is written with callbacks, the copy read without them; the copy's call comes
    // from the remapping that stores its references back, after every field is in place.
    Object* copy = CloneObject(*behaviour);
    ASSERT_NE(copy, nullptr);
    // The log shows both sides of the clone: the source logs 3 before its callback sets 42, and
    // the copy then logs the 42 it received. A second call on either object would add a line and
    // fail.
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"OnBeforeSerialize value=3", "Nested.OnBeforeSerialize value=0",
                                                        "Nested.OnAfterDeserialize value=0", "OnAfterDeserialize value=42 nested=0"}));
    EXPECT_EQ(InstanceField<int32_t>(*static_cast<MonoBehaviour*>(copy), "value"), 42);
    DestroySingleObject(copy);
    DestroySingleObject(behaviour);
}

TEST(ScriptSerializationCache, TwoThreadsMakingTheFirstTransferShareOnePublishedCache)
{
    for (int round = 0; round < 16; ++round)
    {
        // A fresh cache for every round, because threads can race only over the first use; the
        // rounds give them more chances to collide.
        MonoScriptCache cache(FieldTestClass("CallbackScript"), 0);
        std::atomic<int> ready{0};
        const SerializationCommandList* seen[2] = {nullptr, nullptr};
        auto first = [&](int slot) {
            // A new thread has to be attached to the runtime before it touches scripting data, and
            // doing so before the wait keeps that cost out of the race.
            AttachScriptingThreadIfNeeded(ScriptingDomainGet());
            ready.fetch_add(1);
            // Each thread spins until both have arrived. Without this the first could finish
            // before the second had started, and there would be no contention to test.
            while (ready.load() < 2)
            {
            }
            // Each thread writes its own slot, and the slots are read after both joins, so they
            // need no lock.
            seen[slot] = GetSerializationCommands(&cache, kScriptTransferStreamWrite);
        };
        std::thread a(first, 0);
        std::thread b(first, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        // Equal pointers mean that both threads ended up with the same list, whichever of them
        // built it.
        EXPECT_EQ(seen[0], seen[1]) << "round " << round;
        ScriptSerializationCache* published = cache.serializationCache.load();
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->slotCount, 5) << "the reader, the writer, the type tree, the remapper and the converting reader";
        EXPECT_EQ(GetSerializationCommands(&cache, kScriptTransferStreamWrite), seen[0]);
        EXPECT_EQ(cache.serializationCache.load(), published) << "never rebuilt";
    }
    // A null cache is answered with null.
    EXPECT_EQ(GetSerializationCommands(nullptr, kScriptTransferStreamRead), nullptr);
}

namespace
{
// A script component as a record: a sample owns a fresh component (without a script until
// it reads one).
struct ComponentSample
{
    ComponentSample() : object(static_cast<MonoBehaviour*>(Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0,
                                                                          kMemBaseObject, kCreateObjectDefault)))
    {
    }
    // Takes ownership of the component, which the destructor destroys.
    explicit ComponentSample(MonoBehaviour* behaviour) : object(behaviour) {}
    ~ComponentSample() { DestroySingleObject(object); }
    // A copy would destroy the same component a second time.
    ComponentSample(const ComponentSample&) = delete;
    ComponentSample& operator=(const ComponentSample&) = delete;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        object->Transfer(transfer);
    }
    MonoBehaviour* object;
};

} // namespace

TEST(ScriptComponentTransfer, AComponentWithEveryEntryTypeMatchesItsTreeAndRoundTrips)
{
    // The enemy has to outlive the read below, which turns the written instance id back into this
    // very object.
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    // The script asset is needed here: the second component starts without a class and learns it
    // from the script reference in the stream.
    ComponentSample sample(NewScriptComponent("Everything", true));
    ASSERT_TRUE(sample.object->IsInstanceValid());
    ASSERT_NE(sample.object->GetScriptInstanceID(), 0);
    FillEverything(*sample.object, *enemy);

    TypeTree tree;
    std::vector<uint8_t> written;
    std::vector<int32_t> references;
    ExpectTypeTreeDescribesStream(sample, 0, tree, written, references);
    // In stream order, the owner is 0 because there is no game object, then come the script, the
    // enemy field, and the array's enemy and its null slot. Nine more zeros for the style make
    // fourteen.
    std::vector<int32_t> expected{0, sample.object->GetScriptInstanceID(), enemy->GetInstanceID(), enemy->GetInstanceID(), 0};
    expected.resize(expected.size() + 9, 0);
    EXPECT_EQ(references, expected) << "the owner, the script, the enemy field, the enemies array and the style's nine";
    ComponentSample read;
    std::vector<uint8_t> rewritten;
    ExpectStreamRoundTrip(written, read, 0, rewritten);
    ASSERT_TRUE(read.object->IsInstanceValid());
    EXPECT_EQ(read.object->GetClass(), FieldTestClass("Everything"));
    // Comparing the managed pointers shows that the reference was resolved to the existing enemy
    // and not to a new object.
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*read.object, "enemy"), enemy->GetInstance());
    // The matrix is streamed row by row but stored by column, so a reader that mixed the two
    // orders would leave the 5 in m10.
    EXPECT_EQ(InstanceField<FieldTests::Matrix4x4>(*read.object, "matrix").m01, 5.0f);
    DestroySingleObject(enemy);
}

TEST(ScriptComponentTransfer, AConvertingReadOfItsOwnTreeRebuildsEveryField)
{
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* source = NewScriptComponent("Everything");
    FillEverything(*source, *enemy);
    ScriptFields fields{source};
    TypeTree tree;
    // The tree describes the source's own layout, so the converting reader finds every field in
    // the form it expects.
    GenerateTypeTree(fields, tree);
    const std::vector<uint8_t> bytes = WriteScriptFields(*source);
    // The target starts with defaults while the source was filled with other values, so a field
    // the reader skipped would show as a difference in the bytes below.
    MonoBehaviour* target = NewScriptComponent("Everything");
    ScriptFields targetFields{target};
    ASSERT_TRUE(ReadFromBytesConverting(targetFields, tree, bytes));
    // Writing the target again compares all fields at once, including nested and native values
    // that have no simple equality.
    EXPECT_EQ(WriteScriptFields(*target), bytes) << "every row, array, list, buffer and nested value read back";
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*target, "enemy"), enemy->GetInstance());
    for (MonoBehaviour* object : {enemy, source, target})
        DestroySingleObject(object);
}
