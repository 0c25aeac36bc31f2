// The framework around the kinds: the tables the MonoManager registers, serialization
// callbacks, the per-class cache under concurrent first use, the script component's hook and
// the kinds not built yet.
#include "ScriptFieldTestSupport.h"

#include <atomic>
#include <thread>

#include "../serialize/transfer/TransferConformance.h"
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
    for (ScriptTransferKind kind : {kScriptTransferStreamRead, kScriptTransferStreamWrite, kScriptTransferTypeTree})
    {
        const TransferFunctionTable* table = GetTransferFunctionTable(kind);
        ASSERT_NE(table, nullptr) << kind;
        ASSERT_EQ(table->entries.size(), size_t(kBuiltinTransferRowCount)) << "no immediate-mode GUI module, no style row";
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        EXPECT_EQ(table->entries[kRowInt32].klass, common.int32);
        EXPECT_EQ(table->entries[kRowBoolean].metaFlags, 0x100u);
        EXPECT_EQ(table->entries[kRowChar].metaFlags, 0x2000000u);
        EXPECT_EQ(table->entries[kRowByte].metaFlags, 0u);
        EXPECT_EQ(table->entries[kRowByte].transferField, table->entries[kRowBoolean].transferField);
        EXPECT_EQ(table->entries[kRowUInt16].transferArray, table->entries[kRowChar].transferArray);
        EXPECT_EQ(table->entries[kRowString].transferFixedBuffer, nullptr);
        EXPECT_EQ(table->entries[kRowMatrix4x4].klass, EngineTestClass("Matrix4x4"));
        EXPECT_EQ(table->engineObjectReference.klass, EngineTestClass("Object"));
        EXPECT_EQ(table->engineObjectReference.holdsReferences, 1);
    }
    EXPECT_EQ(GetTransferFunctionTable(kScriptTransferConvertingRead), nullptr);
    EXPECT_EQ(GetTransferFunctionTable(kScriptTransferReferenceRemap), nullptr);
}

TEST(SerializationCallbacks, RunAroundTheFieldsOfEachValueUnlessSuppressed)
{
    MonoBehaviour* behaviour = NewScriptComponent("CallbackScript");
    InstanceField<int32_t>(*behaviour, "value") = 3;
    FieldTestLog().clear();
    const std::vector<uint8_t> written = WriteScriptFields(*behaviour);
    EXPECT_EQ(written, Concat({Le32(42), Le32(0)})) << "OnBeforeSerialize ran before any field was written";
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"OnBeforeSerialize value=3", "Nested.OnBeforeSerialize value=0"}));
    EXPECT_NE(InstanceField<ScriptingObjectPtr>(*behaviour, "nested"), nullptr) << "the null nested class got a new instance";

    FieldTestLog().clear();
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({Le32(7), Le32(9)})));
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"Nested.OnAfterDeserialize value=9", "OnAfterDeserialize value=7 nested=9"}))
        << "each value's own call after all of its fields";

    FieldTestLog().clear();
    (void)WriteScriptFields(*behaviour, kTransferNoScriptCallbacks);
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({Le32(7), Le32(9)}), kTransferNoScriptCallbacks));
    (void)ScriptFieldTree(*behaviour);
    EXPECT_TRUE(FieldTestLog().empty()) << "flag 0x80 suppresses both; the type tree calls neither";
    DestroySingleObject(behaviour);
}

TEST(ScriptSerializationCache, TwoThreadsMakingTheFirstTransferShareOnePublishedCache)
{
    for (int round = 0; round < 16; ++round)
    {
        MonoScriptCache cache(FieldTestClass("CallbackScript"), 0);
        std::atomic<int> ready{0};
        const SerializationCommandList* seen[2] = {nullptr, nullptr};
        auto first = [&](int slot) {
            AttachScriptingThreadIfNeeded(ScriptingDomainGet());
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            seen[slot] = GetSerializationCommands(&cache, kScriptTransferStreamWrite);
        };
        std::thread a(first, 0);
        std::thread b(first, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]) << "round " << round;
        ScriptSerializationCache* published = cache.serializationCache.load();
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->slotCount, 3) << "the reader, the writer and the type tree";
        EXPECT_EQ(GetSerializationCommands(&cache, kScriptTransferStreamWrite), seen[0]);
        EXPECT_EQ(cache.serializationCache.load(), published) << "never rebuilt";
    }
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
    explicit ComponentSample(MonoBehaviour* behaviour) : object(behaviour) {}
    ~ComponentSample() { DestroySingleObject(object); }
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

ScriptingArrayPtr NewArray(ScriptingClassPtr element, uint32_t length)
{
    return ScriptingArrayNew(element, ScriptingClassArrayElementSize(element), length);
}

ScriptingObjectPtr NewList(MonoBehaviour& behaviour, const char* field, ScriptingArrayPtr items, int32_t size)
{
    ScriptingClassPtr listClass = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(behaviour.GetClass(), field)));
    ScriptingObjectPtr list = NewConstructedObject(listClass);
    const size_t itemsOffset = ScriptingFieldGetOffset(GetGenericListItemsField(listClass));
    *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + itemsOffset) = items;
    *reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + itemsOffset + 8) = size;
    return list;
}

// Every field of the component holds something other than its default.
void FillEverything(MonoBehaviour& b, MonoBehaviour& enemy)
{
    using namespace FieldTests;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    InstanceField<bool>(b, "flag") = true;
    InstanceField<uint8_t>(b, "byteValue") = 200;
    InstanceField<int8_t>(b, "sbyteValue") = -5;
    InstanceField<int16_t>(b, "shortValue") = -300;
    InstanceField<uint16_t>(b, "ushortValue") = 60000;
    InstanceField<char16_t>(b, "charValue") = u'\u00e9';
    InstanceField<int32_t>(b, "intValue") = -123456;
    InstanceField<uint32_t>(b, "uintValue") = 4000000000u;
    InstanceField<int64_t>(b, "longValue") = -(int64_t(1) << 40);
    InstanceField<uint64_t>(b, "ulongValue") = uint64_t(1) << 63;
    InstanceField<float>(b, "floatValue") = 1.25f;
    InstanceField<double>(b, "doubleValue") = -2.5;
    InstanceField<ScriptingStringPtr>(b, "text") = ScriptingStringNew("h\xC3\xA9llo");
    InstanceField<Vector2>(b, "v2") = Vector2{1, 2};
    InstanceField<Vector3>(b, "v3") = Vector3{3, 4, 5};
    InstanceField<Vector4>(b, "v4") = Vector4{6, 7, 8, 9};
    InstanceField<Vector2Int>(b, "v2i") = Vector2Int{-1, -2};
    InstanceField<Vector3Int>(b, "v3i") = Vector3Int{-3, -4, -5};
    InstanceField<Quaternion>(b, "rotation") = Quaternion{0, 0, 0.5f, 1};
    InstanceField<Color>(b, "color") = Color{0.1f, 0.2f, 0.3f, 0.4f};
    InstanceField<Color32>(b, "color32") = Color32{1, 2, 3, 4};
    InstanceField<Rect>(b, "rect") = Rect{1, 2, 3, 4};
    InstanceField<RectInt>(b, "rectInt") = RectInt{5, 6, 7, 8};
    InstanceField<Bounds>(b, "bounds") = Bounds{Vector3{1, 1, 1}, Vector3{2, 2, 2}};
    InstanceField<BoundsInt>(b, "boundsInt") = BoundsInt{Vector3Int{1, 2, 3}, Vector3Int{4, 5, 6}};
    InstanceField<Matrix4x4>(b, "matrix").m01 = 5;
    InstanceField<LayerMask>(b, "layers").m_Mask = 0x55;
    InstanceField<PropertyName>(b, "property").id = 77;
    ScriptingObjectPtr curve = NewConstructedObject(EngineTestClass("AnimationCurve"));
    static_cast<::AnimationCurve*>(ScriptingObjectGetCachedPtr(curve))->AddKey(Keyframe{1.0f, 2.0f, 0.0f, 0.0f});
    InstanceField<ScriptingObjectPtr>(b, "curve") = curve;
    ScriptingObjectPtr offset = NewConstructedObject(EngineTestClass("RectOffset"));
    *static_cast<RectOffsetValue*>(ScriptingObjectGetCachedPtr(offset)) = RectOffsetValue{1, 2, 3, 4};
    InstanceField<ScriptingObjectPtr>(b, "offset") = offset;
    InstanceField<Mode>(b, "mode") = Mode::Run;
    InstanceField<ScriptingObjectPtr>(b, "enemy") = enemy.GetInstance();
    ScriptingObjectPtr item = NewConstructedObject(FieldTestClass("Item"));
    reinterpret_cast<Item*>(item)->value = 99;
    InstanceField<ScriptingObjectPtr>(b, "item") = item;
    InstanceField<Inner>(b, "inner") = Inner{4, 0.5f};
    InstanceField<Buffers>(b, "buffers").ints.tail[1] = 31;
    InstanceField<Buffers>(b, "buffers").bytes.tail[1] = 7;
    ScriptingArrayPtr flags = NewArray(common.boolean, 3);
    *static_cast<bool*>(ScriptingArrayElementPtr(flags, 1, 1)) = true;
    InstanceField<ScriptingArrayPtr>(b, "flags") = flags;
    ScriptingArrayPtr shorts = NewArray(common.int16, 1);
    *static_cast<int16_t*>(ScriptingArrayElementPtr(shorts, 0, 2)) = -2;
    InstanceField<ScriptingArrayPtr>(b, "shorts") = shorts;
    ScriptingArrayPtr ints = NewArray(common.int32, 2);
    *static_cast<int32_t*>(ScriptingArrayElementPtr(ints, 1, 4)) = 12;
    InstanceField<ScriptingArrayPtr>(b, "ints") = ints;
    ScriptingArrayPtr floats = NewArray(common.single, 4);
    *static_cast<float*>(ScriptingArrayElementPtr(floats, 0, 4)) = 0.75f;
    InstanceField<ScriptingObjectPtr>(b, "floats") = NewList(b, "floats", floats, 2);
    ScriptingArrayPtr texts = NewArray(common.string, 2);
    ScriptingArraySetObject(texts, 0, ScriptingStringNew("abc"));
    InstanceField<ScriptingArrayPtr>(b, "texts") = texts;
    ScriptingArrayPtr points = NewArray(EngineTestClass("Vector3"), 1);
    static_cast<Vector3*>(ScriptingArrayElementPtr(points, 0, 12))->y = 8;
    InstanceField<ScriptingObjectPtr>(b, "points") = NewList(b, "points", points, 1);
    ScriptingArrayPtr matrices = NewArray(EngineTestClass("Matrix4x4"), 1);
    static_cast<Matrix4x4*>(ScriptingArrayElementPtr(matrices, 0, 64))->m23 = 6;
    InstanceField<ScriptingArrayPtr>(b, "matrices") = matrices;
    InstanceField<ScriptingArrayPtr>(b, "colors") = NewArray(EngineTestClass("Color32"), 2);
    InstanceField<ScriptingArrayPtr>(b, "properties") = NewArray(EngineTestClass("PropertyName"), 2);
    ScriptingArrayPtr curves = NewArray(EngineTestClass("AnimationCurve"), 2);
    ScriptingArraySetObject(curves, 1, NewConstructedObject(EngineTestClass("AnimationCurve")));
    InstanceField<ScriptingArrayPtr>(b, "curves") = curves;
    ScriptingArrayPtr offsets = NewArray(EngineTestClass("RectOffset"), 1);
    ScriptingArraySetObject(offsets, 0, offset);
    InstanceField<ScriptingArrayPtr>(b, "offsets") = offsets;
    ScriptingArrayPtr modes = NewArray(FieldTestClass("Mode"), 2);
    *static_cast<Mode*>(ScriptingArrayElementPtr(modes, 1, 4)) = Mode::Run;
    InstanceField<ScriptingArrayPtr>(b, "modes") = modes;
    ScriptingArrayPtr enemies = NewArray(FieldTestClass("Enemy"), 2);
    ScriptingArraySetObject(enemies, 0, enemy.GetInstance());
    InstanceField<ScriptingArrayPtr>(b, "enemies") = enemies;
    ScriptingArrayPtr itemArray = NewArray(FieldTestClass("Item"), 1);
    ScriptingArraySetObject(itemArray, 0, item);
    InstanceField<ScriptingArrayPtr>(b, "itemArray") = itemArray;
    ScriptingArrayPtr inners = NewArray(FieldTestClass("Inner"), 2);
    static_cast<Inner*>(ScriptingArrayElementPtr(inners, 1, 8))->a = 21;
    InstanceField<ScriptingObjectPtr>(b, "inners") = NewList(b, "inners", inners, 2);
}
} // namespace

TEST(ScriptComponentTransfer, AComponentWithEveryEntryTypeMatchesItsTreeAndRoundTrips)
{
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    ComponentSample sample(NewScriptComponent("Everything", true));
    ASSERT_TRUE(sample.object->IsInstanceValid());
    ASSERT_NE(sample.object->GetScriptInstanceID(), 0);
    FillEverything(*sample.object, *enemy);

    TypeTree tree;
    std::vector<uint8_t> written;
    std::vector<int32_t> references;
    ExpectTypeTreeDescribesStream(sample, 0, tree, written, references);
    EXPECT_EQ(references, (std::vector<int32_t>{0, sample.object->GetScriptInstanceID(), enemy->GetInstanceID(),
                                                enemy->GetInstanceID(), 0}))
        << "the owner, the script, the enemy field and the enemies array";
    ComponentSample read;
    std::vector<uint8_t> rewritten;
    ExpectStreamRoundTrip(written, read, 0, rewritten);
    ASSERT_TRUE(read.object->IsInstanceValid());
    EXPECT_EQ(read.object->GetClass(), FieldTestClass("Everything"));
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*read.object, "enemy"), enemy->GetInstance());
    EXPECT_EQ(InstanceField<FieldTests::Matrix4x4>(*read.object, "matrix").m01, 5.0f);
    DestroySingleObject(enemy);
}

TEST(ScriptComponentTransfer, ConvertingReadsAndRemappingMoveNoScriptFieldAndSaySoOncePerClass)
{
    MonoBehaviour* behaviour = NewScriptComponent("BoolIntScript");
    InstanceField<int32_t>(*behaviour, "number") = 17;
    LogEntries log;
    ScriptFields fields{behaviour};
    conformance::RecordingFunctor functor;
    for (int i = 0; i < 2; ++i)
        RemapReferences(fields, functor, true);
    TypeTree tree;
    GenerateTypeTree(fields, tree);
    const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
    InstanceField<int32_t>(*behaviour, "number") = 0;
    for (int i = 0; i < 2; ++i)
        (void)ReadFromBytesConverting(fields, tree, bytes);
    EXPECT_EQ(InstanceField<int32_t>(*behaviour, "number"), 0) << "nothing pretends to convert";
    EXPECT_EQ(log.Count("The fields of script class 'BoolIntScript' were not transferred: the reference remapping of script "
                        "fields is not available in this build"),
              1u);
    EXPECT_EQ(log.Count("The fields of script class 'BoolIntScript' were not transferred: the converting read of script "
                        "fields is not available in this build"),
              1u);
    EXPECT_TRUE(functor.m_IDs.empty());
    DestroySingleObject(behaviour);
}
