// Which fields of a script class are serialized, in which order, and what the selection
// reports while it compiles a class.
#include "ScriptFieldTestSupport.h"

#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/selection/ScriptFieldSelection.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/scripts/MonoScriptCache.h"

// The type tree serves as the witness: a field that the selection takes has a node at the top
// level, and a refused one has none.
TEST(ScriptFieldSelection, TakesAndLeavesFieldsByOneTable)
{
    MonoBehaviour* behaviour = NewScriptComponent("SelectionScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    const std::vector<std::string> names = TopLevelNames(tree);
    const struct
    {
        const char* field;
        bool taken;
        const char* why;
    } cases[] = {
        {"shared", false, "public static"},
        {"fixedAtStart", false, "public readonly"},
        {"notStored", false, "NonSerialized"},
        {"IThing.explicitMember", false, "a '.' in the name"},
        {"table", false, "a dictionary"},
        {"handler", false, "a delegate"},
        {"anything", false, "System.Object"},
        {"thing", false, "an interface"},
        {"when", false, "a class-library struct"},
        {"plain", false, "a class without Serializable"},
        {"abstractThing", false, "an abstract class"},
        {"secret", false, "private without SerializeField"},
        {"hidden", true, "private with SerializeField"},
        {"kept", true, "public"},
        {"self", true, "a self-typed engine-object field is a reference"},
        {"node", true, "a Serializable class"},
        {"list", true, "List<int>"},
        {"array", true, "int[]"},
    };
    // Goes row by row so that a failure names the field and its rule. The exact comparison after
    // the loop also catches wrong order and fields the table does not list.
    for (const auto& c : cases)
        EXPECT_EQ(std::find(names.begin(), names.end(), c.field) != names.end(), c.taken) << c.field << ": " << c.why;
    EXPECT_EQ(names, (std::vector<std::string>{"hidden", "kept", "self", "node", "list", "array"})) << "declaration order";

    // A self-typed Serializable field is left out; a self-typed engine-object field stays.
    EXPECT_EQ(Subtree(tree, FindNode(tree, "node")), (std::vector<std::string>{"0 Node node", "1 int id"}));
    EXPECT_EQ(Subtree(tree, FindNode(tree, "self")),
              (std::vector<std::string>{"0 PPtr<$SelectionScript> self", "1 int m_FileID", "1 SInt64 m_PathID"}));
    // List<int> and int[] give identical nodes.
    EXPECT_EQ(Subtree(tree, FindNode(tree, "list"), false), Subtree(tree, FindNode(tree, "array"), false));
    // Spelled out for one of the two, which fixes the layout for both: the comparison before it
    // only shows that they agree.
    EXPECT_EQ(Subtree(tree, FindNode(tree, "array")),
              (std::vector<std::string>{"0 vector array", "1 Array Array A", "2 int size", "2 int data"}));
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldSelection, SerializePrivateVariablesAppliesToTheWalkedClassOnly)
{
    // The attribute sits on PrivateDerived alone. Its private field is therefore taken, while the
    // private field of PrivateBase still follows the ordinary rule although it belongs to the same
    // object.
    MonoBehaviour* behaviour = NewScriptComponent("PrivateDerived");
    EXPECT_EQ(TopLevelNames(ScriptFieldTree(*behaviour)), (std::vector<std::string>{"basePublic", "derivedSecret"}))
        << "the bases' fields come first; the base's private field stays out";
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldSelection, ACompositionCycleWarnsOnceForTheWholeCache)
{
    // Has to exist before the tree is requested, since the warning appears while the class is
    // compiled for the first time.
    LogEntries log;
    MonoBehaviour* behaviour = NewScriptComponent("CycleScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    (void)WriteScriptFields(*behaviour);
    // Runs from the refused field up to the script's own field. Numbering starts at 0, so CycleA.b
    // at 7 is the last one allowed, and CycleB.a at 8 passes the limit.
    const std::string hierarchy = "8: CycleB.a\n7: CycleA.b\n6: CycleB.a\n5: CycleA.b\n4: CycleB.a\n3: CycleA.b\n2: CycleB.a\n"
                                  "1: CycleA.b\n0: CycleScript.a\n";
    const std::string expected = "Serialization depth limit 7 exceeded at 'CycleB.a'. There may be an object composition cycle "
                                 "in one or more of your serialized classes.\n\nSerialization hierarchy:\n" + hierarchy;
    // Asserted before the loop, which would check nothing if no such warning had been logged.
    ASSERT_EQ(log.Count("Serialization depth limit"), 1u) << "one warning for every kind of the cache";
    for (const LogEntries::Entry& entry : log.Get())
    {
        if (entry.message.find("Serialization depth limit") == std::string::npos)
            continue;
        EXPECT_EQ(entry.message, expected);
        EXPECT_EQ(entry.mode, kLogModeScriptingWarning);
        EXPECT_EQ(entry.line, 76);
        EXPECT_EQ(entry.instanceID, 0) << "the declaring class has no script asset";
    }
    // Nesting stops there; the field after the cycle is still serialized.
    EXPECT_EQ(TopLevelNames(tree), (std::vector<std::string>{"a", "after"}));
    // A field at depth 0 has tree level 1, so the deepest allowed field, at depth 7, has level 8.
    // A node for the refused one would raise the maximum to 9.
    int deepest = 0;
    for (const TypeTreeNode& n : tree.m_Nodes)
        deepest = std::max<int>(deepest, n.m_Level);
    EXPECT_EQ(deepest, 8) << "the refused field at depth 8 has no node";
    DestroySingleObject(behaviour);
}

// The counterpart of the cycle test: ten structs nested in each other, deeper than the limit of 7
// that stops classes, must give no warning and lose no field.
TEST(ScriptFieldSelection, StructChainsAreNotDepthLimited)
{
    LogEntries log;
    MonoBehaviour* behaviour = NewScriptComponent("DeepStructScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    EXPECT_EQ(log.Count("Serialization depth limit"), 0u);
    EXPECT_EQ(TopLevelNames(tree), (std::vector<std::string>{"chain", "after"}));
    // chain (level 1), nine more structs, then the leaf at level 11.
    const int leaf = FindNode(tree, "leaf", 11);
    // A negative index means that no such node was found, so it must not reach Subtree.
    ASSERT_GE(leaf, 0) << "the whole chain is serialized";
    EXPECT_EQ(Subtree(tree, leaf), (std::vector<std::string>{"0 int leaf"}));
    // The level is needed because several links of the chain share the name "next"; level 10 picks
    // the last one, the struct that holds the leaf.
    EXPECT_EQ(Subtree(tree, FindNode(tree, "next", 10)), (std::vector<std::string>{"0 Deep9 next", "1 int leaf"}));
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldSelection, ALongBasedEnumLogsOncePerKindBuiltAndIsLeftOut)
{
    // The errors come up while the commands are built, so logging has to start before the tree is
    // requested.
    LogEntries log;
    MonoBehaviour* behaviour = NewScriptComponent("LongEnumScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    EXPECT_EQ(TopLevelNames(tree), (std::vector<std::string>{"after"}));
    // The five kinds built (reader, writer, type tree, remapper, converting reader): the field
    // and the array of that enum each report once per kind.
    EXPECT_EQ(log.Count("Unsupported enum type 'LongMode' used for field 'mode' in class 'LongEnumScript'"), 5u);
    EXPECT_EQ(log.Count("Unsupported enum type 'LongMode[]' used for field 'modes' in class 'LongEnumScript'"), 5u);
    // Applies to every entry, so the log must hold nothing but these errors.
    for (const LogEntries::Entry& entry : log.Get())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.line, 115);
    }
    (void)WriteScriptFields(*behaviour);
    // Two fields in five kinds make 10. Writing uses the commands already built, so the count must
    // not move.
    EXPECT_EQ(log.Count("Unsupported enum type"), 10u) << "the published cache is not built again";
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldSelection, APreparedFieldRecordCarriesTheBuildAndAnswersTheFilter)
{
    MonoBehaviour* behaviour = NewScriptComponent("SelectionScript");
    ScriptingClassPtr klass = FieldTestClass("SelectionScript");
    // Filled by hand so that a single field can be prepared without compiling the whole class.
    // Depth and kind are there to be found again in each record.
    SerializationBuildContext context;
    context.klass = klass;
    context.coreClasses = GetCoreModuleClassTable();
    context.depth = 2;
    context.kind = kScriptTransferReferenceRemap;
    // Taken from the context's own kind, so that the two cannot disagree.
    context.table = GetTransferFunctionTable(context.kind);
    SerializationCommandList list;
    // Left empty, because only its address is compared with the record's parent.
    ScriptFieldInfo enclosing;
    const struct
    {
        const char* field;
        bool taken;
    } cases[] = {{"kept", true}, {"hidden", true}, {"secret", false}, {"shared", false}};
    for (const auto& c : cases)
    {
        // The lookup also finds fields the filter refuses, including the static one, so both
        // answers can be tested.
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        ScriptFieldInfo info;
        info.metaFlags = 0x4000; // left from an earlier use: prepared afresh
        // The return value is only the filter's verdict. The record is filled in either way, and
        // so the checks that follow hold for the refused "secret" and "shared" as well.
        EXPECT_EQ(PrepareScriptFieldInfo(context, klass, field, &enclosing, list, info), c.taken) << c.field;
        EXPECT_EQ(info.field, field);
        EXPECT_STREQ(info.name, c.field);
        EXPECT_EQ(info.transferKind, kScriptTransferReferenceRemap);
        EXPECT_EQ(info.depth, 2);
        EXPECT_EQ(info.parent, &enclosing);
        EXPECT_EQ(info.metaFlags, 0u);
    }
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldSelection, OfTheGenericStructsOnlyTheExposedReferenceIsSerialized)
{
    // Both generic structs are registered with the same attributes and the same type kind, so
    // something other than these must tell them apart.
    MonoBehaviour* behaviour = NewScriptComponent("GenericStructScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    EXPECT_EQ(TopLevelNames(tree), (std::vector<std::string>{"exposed", "after"})) << "another generic struct adds nothing";
    EXPECT_EQ(Subtree(tree, FindNode(tree, "exposed")),
              (std::vector<std::string>{"0 ExposedReference`1 exposed", "1 string exposedName", "2 int id A",
                                        "1 PPtr<$Texture2D> defaultValue", "2 int m_FileID", "2 SInt64 m_PathID"}));

    // Its fields go through the stream in place, as a nested struct's do; the other struct's stay.
    auto& exposed = InstanceField<FieldTests::ExposedTextureReference>(*behaviour, "exposed");
    // These are references into the live instance, so they show what the read stores without being
    // fetched again.
    auto& pair = InstanceField<FieldTests::IntPair>(*behaviour, "pair");
    auto& after = InstanceField<int32_t>(*behaviour, "after");
    exposed.exposedName.id = 7;
    pair.first = 5;
    after = 3;
    const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
    // Each value is changed after writing, so the read has to prove itself: 7 and 3 must come back
    // from the stream, while pair.first must stay 9. A 5 there would mean that the struct was
    // serialized after all.
    exposed.exposedName.id = 0;
    pair.first = 9;
    after = 0;
    ASSERT_TRUE(ReadScriptFields(*behaviour, bytes));
    EXPECT_EQ(exposed.exposedName.id, 7);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(pair.first, 9);
    DestroySingleObject(behaviour);
}
