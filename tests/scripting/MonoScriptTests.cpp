// The script asset: its serialized form, old assembly identifiers, binding and lookups.
#include <gtest/gtest.h>

#include "ScriptTestClasses.h"
#include "ScriptingTestSupport.h"
#include "TransferSample.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
// The layout of data written before the assembly was stored by file name.
struct OldMonoScript
{
    // Uses the type name of the current asset, so the old layout differs from it in version and
    // fields only.
    static const char* GetTypeString() { return "MonoScript"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1, where the current asset writes version 4.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(order, "m_ExecutionOrder");
        transfer.Transfer(hash, "m_PropertiesHash");
        transfer.Transfer(className, "m_ClassName");
        transfer.Align();
        transfer.Transfer(namespaze, "m_Namespace");
        transfer.Align();
        transfer.Transfer(assemblyName, "m_AssemblyName");
        transfer.Align();
        transfer.Transfer(editor, "m_IsEditorScript");
        transfer.Align();
        // The field that the current layout lacks. It comes last here, and the conversion derives
        // the assembly file name from it.
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
        transfer.Align();
    }
    core::string name{"old", kMemString};
    int32_t order = 0;
    Hash128 hash;
    core::string className{"Thing", kMemString};
    core::string namespaze{kMemString};
    // Left empty, so the assembly name that the test reads back can only come from the identifier.
    core::string assemblyName{kMemString};
    bool editor = false;
    core::string identifier{kMemString};
};

// Builds the expected bytes of a string by hand: a little-endian 32-bit length, the characters,
// then zeros up to a multiple of 4. "Mover" takes 4 + 5 = 9 bytes and is padded to 12; "Game"
// takes 8 and needs no padding.
std::vector<uint8_t> AlignedString(const char* text)
{
    const uint32_t n = uint32_t(strlen(text));
    std::vector<uint8_t> out = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    out.insert(out.end(), text, text + n);
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

// A script named by the scripts' image.
MonoScript* NewScript(const char* className, const char* namespaze = "", const char* assembly = "TestScripts.dll")
{
    // The caller owns the script and has to end it with DestroySingleObject, which also gives back
    // its count on the shared record.
    MonoScript* script = MakeNative<MonoScript>();
    script->Init(core::string(kMemString), className, namespaze, assembly, false);
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}
} // namespace

TEST(MonoScript, Version4BytesAndTree)
{
    TransferSample<MonoScript> sample;
    sample.object->SetName("S");
    sample.object->Init(core::string(kMemString), "Mover", "Game", "TestScripts.dll", true);
    sample.object->SetExecutionOrder(-3);
    Hash128 hash;
    // Chosen so that the 16 bytes in little-endian order read 00, 01, up to 0f, which is what the
    // loop below appends.
    hash.u64[0] = 0x0706050403020100ull;
    hash.u64[1] = 0x0f0e0d0c0b0a0908ull;
    sample.object->SetPropertiesHash(hash);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));

    std::vector<uint8_t> expected = AlignedString("S");
    // The execution order -3 as a little-endian 32-bit integer.
    for (uint8_t b : {0xfd, 0xff, 0xff, 0xff})
        expected.push_back(b);
    for (int i = 0; i < 16; ++i)
        expected.push_back(uint8_t(i));
    for (const char* text : {"Mover", "Game", "TestScripts.dll"})
    {
        const std::vector<uint8_t> s = AlignedString(text);
        expected.insert(expected.end(), s.begin(), s.end());
    }
    // The editor flag is a single byte and ends the data without padding. The total is 8 for the
    // name, 4 for the order, 16 for the hash, 12 + 8 + 20 for the strings and 1 here: 69 bytes.
    expected.push_back(1);
    EXPECT_EQ(bytes, expected);

    TypeTree tree;
    GenerateTypeTree(sample, tree);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 4);
    std::vector<std::pair<std::string, uint32_t>> fields;
    // Level 0 is the asset itself and level 1 its own fields; deeper nodes are the parts of
    // strings and of the hash. The mask keeps two flag bits, so other flags can change without
    // failing this test.
    for (const TypeTreeNode& n : tree.m_Nodes)
        if (n.m_Level == 1)
            fields.emplace_back(tree.GetString(n.m_NameStrOffset), n.m_MetaFlag & 0x11u);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, uint32_t>>{{"m_Name", 0x1},
                                                                     {"m_ExecutionOrder", 0x10},
                                                                     {"m_PropertiesHash", 0x10},
                                                                     {"m_ClassName", 0x10},
                                                                     {"m_Namespace", 0x10},
                                                                     {"m_AssemblyName", 0x10},
                                                                     {"m_IsEditorScript", 0x1}}));

    // Reads the same bytes into a fresh object, so a field that was written but not read back
    // would show up in the getters.
    TransferSample<MonoScript> copy;
    ASSERT_TRUE(ReadFromBytes(copy, bytes));
    EXPECT_EQ(copy.object->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(copy.object->GetExecutionOrder(), -3);
    EXPECT_EQ(copy.object->GetPropertiesHash(), hash);
    EXPECT_TRUE(copy.object->IsEditorScript());
    ExpectTransferConformance(sample);
}

TEST(MonoScript, OldAssemblyIdentifiersBecomeFileNames)
{
    // An identifier of the engine or the editor also fills in the empty namespace. Another one,
    // such as "Game", becomes "Assembly - Game.dll" and leaves the namespace as it was.
    const struct
    {
        const char* identifier;
        const char* assembly;
        const char* namespaze;
    } cases[] = {
        {"Tolva Engine Special", "TolvaEngine.dll", "TolvaEngine"},
        {"Tolva Editor Special", "TolvaEditor.dll", "TolvaEditor"},
        {"Game", "Assembly - Game.dll", ""},
    };
    for (const auto& c : cases)
    {
        OldMonoScript old;
        old.identifier = c.identifier;
        // The tree describes the old layout and goes to the reader with the bytes. Fields are
        // thereby matched against the old description instead of being read in the current order.
        TypeTree tree;
        GenerateTypeTree(old, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(old, bytes));
        TransferSample<MonoScript> script;
        ASSERT_TRUE(ReadFromBytesConverting(script, tree, bytes));
        EXPECT_EQ(script.object->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(script.object->GetNameSpace(), c.namespaze) << c.identifier;
        // The class name is not touched by the conversion.
        EXPECT_EQ(script.object->GetScriptClassName(), "Thing");
    }
}

TEST(MonoScript, BindsSharedCachesReleasedWhenOnlyTheRegistryHoldsThem)
{
    MonoManager* manager = LoadedMonoManager();
    const size_t before = manager->GetScriptCacheCount();
    MonoScript* a = NewScript("Recorder");
    MonoScript* b = NewScript("Recorder");
    ASSERT_NE(a->GetScriptCache(), nullptr);
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(a->GetClass(), ScriptClass("Recorder"));
    EXPECT_EQ(a->GetScriptType(), kScriptTypeMonoBehaviour);
    // One count for the registry and one for each of the two scripts.
    EXPECT_EQ(a->GetScriptCache()->refCount.load(), 3);
    EXPECT_EQ(manager->GetScriptCacheCount(), before + 1);
    // Drops the count from 3 to 2. The record stays because the other script still holds it;
    // destroying that one leaves only the registry, which then lets go.
    DestroySingleObject(a);
    EXPECT_EQ(manager->GetScriptCacheCount(), before + 1);
    DestroySingleObject(b);
    EXPECT_EQ(manager->GetScriptCacheCount(), before);

    // A class that cannot be found is no failure of the asset: it exists, reports no class and has
    // the type for a missing script.
    MonoScript* missing = NewScript("NoSuchClass");
    EXPECT_EQ(missing->GetScriptType(), kScriptTypeNothingAssigned);
    EXPECT_EQ(missing->GetClass(), nullptr);
    DestroySingleObject(missing);
}

TEST(MonoScript, FindByClassAndByName)
{
    MonoScriptSet scripts;
    // A nested class is written with a slash after its outer class, and the namespace is passed
    // apart from it.
    MonoScript* nested = NewScript("Nested/Inner", "Game");
    MonoScript* settings = NewScript("Settings");
    // Only initialised and not put through AwakeAfterLoad, unlike the two from NewScript. The
    // lookup by name below still finds it.
    MonoScript* other = MakeNative<MonoScript>();
    other->Init(core::string(kMemString), "Inner", "Game.Sub", "TestScripts.dll", false);
    for (MonoScript* s : {nested, settings, other})
    {
        ObjectReferenceField<MonoScript> entry;
        // The list stores instance IDs and not pointers, so it can outlive its scripts; the last
        // check of this test relies on that.
        entry.m_InstanceID = s->GetInstanceID();
        scripts.push_back(entry);
    }
    EXPECT_EQ(nested->GetClass(), FindScriptingClass("TestScripts.dll", "Game", "Nested/Inner"));
    EXPECT_EQ(GetNestedClassName(nested->GetClass()), "Nested/Inner");
    EXPECT_EQ(FindMonoScriptOfClass(scripts, ScriptClass("Settings")), settings);
    // Without a dot the whole text is the class name and the namespace is empty.
    EXPECT_EQ(FindMonoScriptByClassName(scripts, "Settings"), settings);
    // "Game.Sub.Inner" is taken as namespace "Game.Sub" and class "Inner".
    EXPECT_EQ(FindMonoScriptByClassName(scripts, "Game.Sub.Inner"), other) << "split at the last dot";
    // This gives namespace "Sub", and the namespace has to match as a whole: the end of "Game.Sub"
    // is not enough.
    EXPECT_EQ(FindMonoScriptByClassName(scripts, "Sub.Inner"), nullptr);
    for (MonoScript* s : {nested, settings, other})
        DestroySingleObject(s);
    EXPECT_EQ(FindMonoScriptByClassName(scripts, "Settings"), nullptr) << "entries that no longer resolve are skipped";
}

TEST(MonoScript, CreatedForAClassJoinsTheManagersList)
{
    // The names are taken from the class, and the new script is bound to that class without a
    // further call.
    MonoScript* script = CreateMonoScriptForClass(ScriptClass("Receiver"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Receiver");
    EXPECT_EQ(script->GetAssemblyName(), "TestScripts.dll");
    EXPECT_EQ(script->GetClass(), ScriptClass("Receiver"));
    EXPECT_EQ(FindMonoScriptOfClass(LoadedMonoManager()->GetScripts(), ScriptClass("Receiver")), script);
    DestroySingleObject(script);
}

// A script asset names a class and holds no object references: the unused-asset collection
// marks it without scanning it. Behaviours that derive their classes from it do not inherit it.
TEST(MonoScript, CarriesTheNoReferencesAttributeItself)
{
    EXPECT_TRUE(HasNoReferencesAttribute(TypeOf<MonoScript>()));
    EXPECT_FALSE(HasNoReferencesAttribute(TypeOf<MonoBehaviour>()));
}
