/*
 * Builds serialized files in memory, opens them and checks the result code, the log text, the
 * parsed tables and the objects read back. A test fills a description by hand or through a
 * builder, has it encoded to bytes, may patch those bytes, and passes them to Open, which stores
 * the file and its result in an OpenedFile. Refusal tests start capturing the log before the open,
 * since the messages come from there. Objects made through the fixture stay alive until its
 * teardown, while each OpenedFile releases its file at the end of its scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/serialized/SerializedFile.h"
#include "objects/type/TypeManager.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
// A file opened over bytes in memory; the bytes must outlive it.
struct OpenedFile
{
    SerializedFile* file = nullptr;
    // A value that no test expects, so a result that was never assigned cannot pass for 0, 1 or
    // -1.
    int result = -99;
    // Drops the one reference that Open stored. A copy of this struct would release the same file
    // twice, which is why it is handed around by reference.
    ~OpenedFile()
    {
        if (file)
            file->Release();
    }
};

// Fills the caller's struct instead of returning one, and leaves judging the result to the test,
// because many tests expect a refusal. The reader is handed to InitializeRead and is not deleted
// here.
void Open(OpenedFile& opened, const std::vector<uint8_t>& bytes, uint32_t options = 0)
{
    opened.file = TOLVA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    CacheReaderBase* reader = TOLVA_NEW(MemoryCacheReader, kMemSerialization)(bytes);
    opened.result = opened.file->InitializeRead(reader, nullptr, options, 0, -1);
}

// Overwrites one 32-bit header field, most significant byte first, which is how the header is
// stored even when the rest of the file is little-endian. Writing 18 at offset 8 gives the bytes
// 00 00 00 12. The fields used here are metadata size at 0, file size at 4, version at 8 and data
// offset at 12. The caller must make sure that four bytes exist at the offset.
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    bytes[at] = uint8_t(v >> 24);
    bytes[at + 1] = uint8_t(v >> 16);
    bytes[at + 2] = uint8_t(v >> 8);
    bytes[at + 3] = uint8_t(v);
}

uint32_t GetBE32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is widened before its shift; a plain uint8_t would be promoted to signed int, and
    // a high byte of 0x80 or more would not fit after a shift by 24.
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// A file of one type (class ID) and objects with raw data; no type trees unless a tree is given.
SerializedFileDescription RawDescription(int32_t classID, std::vector<std::pair<int64_t, std::vector<uint8_t>>> objects,
                                         uint32_t version = 17)
{
    SerializedFileDescription d;
    d.formatVersion = version;
    d.typeTrees = false;
    SerializedFileWriterType t;
    t.classID = classID;
    d.types.push_back(t);
    for (auto& o : objects)
    {
        SerializedFileWriterObject w;
        w.pathID = o.first;
        // From version 16 on this field is an index into the type table, so 0 means the only type
        // added above. Older versions store the class ID itself.
        w.typeID = version >= 16 ? 0 : uint32_t(classID);
        // Keeps only 16 bits, so 77777 becomes 12241. That does not matter at version 17, where
        // the class comes from the type entry, which holds the full number.
        w.classID = int16_t(classID);
        w.data = o.second;
        d.objects.push_back(w);
    }
    return d;
}

// A failed write is reported but does not stop the test, so the caller may get incomplete bytes
// and fail again when it opens them.
std::vector<uint8_t> Write(const SerializedFileDescription& d)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteSerializedFile(d, bytes));
    return bytes;
}

// Copies the value in the byte order of the machine. On a little-endian one 7 becomes 07 00 00 00,
// which matches files that are not marked big-endian.
std::vector<uint8_t> Int32Bytes(int32_t v)
{
    std::vector<uint8_t> b(4);
    memcpy(b.data(), &v, 4);
    return b;
}

// Owns the test objects: whatever Make returns is destroyed in TearDown, also when an ASSERT
// leaves the test early. A test must not destroy such an object itself, or it would be destroyed
// twice.
class SerializedFileTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    template<class T>
    T* Make()
    {
        T* o = MakeTestObject<T>();
        m_Made.push_back(o);
        return o;
    }
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(SerializedFileTest, HeaderResults)
{
    const std::vector<uint8_t> good = Write(RawDescription(kSerTestScriptID, {{1, Int32Bytes(7)}}));
    struct Case
    {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> patch;
        int expected;
    };
    // Each patch breaks one header field of a file that otherwise opens. A version that is too new
    // gives 1, apart from the -1 of a damaged file. The limits are missed by the smallest step: 19
    // bytes is one short of the 20-byte header, and the size and offset cases are one past the
    // end.
    const Case cases[] = {
        {"valid", [](std::vector<uint8_t>&) {}, 0},
        {"version 18", [](std::vector<uint8_t>& b) { PutBE32(b, 8, 18); }, 1},
        {"version 1", [](std::vector<uint8_t>& b) { PutBE32(b, 8, 1); }, -1},
        {"19 bytes", [](std::vector<uint8_t>& b) { b.resize(19); }, -1},
        {"endianness byte 2", [](std::vector<uint8_t>& b) { b[16] = 2; }, -1},
        {"metadata size ~0", [](std::vector<uint8_t>& b) { PutBE32(b, 0, 0xFFFFFFFFu); }, -1},
        {"file size beyond storage", [](std::vector<uint8_t>& b) { PutBE32(b, 4, uint32_t(b.size() + 1)); }, -1},
        {"data offset beyond file size", [](std::vector<uint8_t>& b) { PutBE32(b, 12, uint32_t(b.size() + 1)); }, -1},
        {"file size 0", [](std::vector<uint8_t>& b) { PutBE32(b, 4, 0); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case, so that one patch does not carry over into the next.
        std::vector<uint8_t> bytes = good;
        c.patch(bytes);
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(c.expected, f.result);
    }
}

TEST_F(SerializedFileTest, MetadataSizeIsCheckedAgainstTheDataOffsetBeforeAllocating)
{
    std::vector<uint8_t> bytes = Write(RawDescription(kSerTestScriptID, {{1, Int32Bytes(7)}}));
    const uint32_t dataOffset = GetBE32(bytes, 12);
    // The metadata starts after the 20-byte header, so a size of dataOffset - 19 ends at
    // dataOffset + 1, one byte into the object data. The second size is close to 2 GiB, a costly
    // allocation if the check came later.
    const uint32_t sizes[] = {dataOffset - 19, 0x7FFFFFF0u};
    for (uint32_t size : sizes)
    {
        std::vector<uint8_t> patched = bytes;
        PutBE32(patched, 0, size);
        LogCapture log;
        OpenedFile f;
        Open(f, patched);
        EXPECT_EQ(-1, f.result);
        EXPECT_TRUE(log.Contains("Invalid serialized file header. File: \"MemoryStream\". Metadata of " + std::to_string(size) +
                                 " bytes does not fit before the object data at " + std::to_string(dataOffset) + "."));
    }
}

// Checks where a version 8 file puts its parts, reads an object from it, and then damages the
// endianness byte at its place in the trailing metadata rather than at header offset 16.
TEST_F(SerializedFileTest, Version8KeepsItsMetadataAtTheEnd)
{
    SerTestScript* script = Make<SerTestScript>();
    script->m_A = 4242;
    SerializedFileBuilder builder;
    builder.AddObject(script, 3);
    SerializedFileDescription d;
    d.formatVersion = 8;
    std::vector<uint8_t> bytes = BuildFileBytes(builder, d);
    const uint32_t metadataSize = GetBE32(bytes, 0);
    const uint32_t fileSize = GetBE32(bytes, 4);
    // The offsets below are counted back from the end of the file, so they only make sense if the
    // header's file size equals the real number of bytes.
    ASSERT_EQ(bytes.size(), fileSize);
    EXPECT_EQ(0u, GetBE32(bytes, 12));
    // The metadata block starts with the endianness byte, then the engine version string.
    EXPECT_EQ(0, bytes[fileSize - metadataSize]);
    // Eleven bytes are the ten characters of the version and its terminating zero, so a longer
    // version string that merely starts the same way would not match.
    EXPECT_EQ(0, memcmp(&bytes[fileSize - metadataSize + 1], "2017.3.1f1", 11));

    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(0, f.result);
    SerTestScript* read = Make<SerTestScript>();
    f.file->ReadObjectData(3, 1, true, nullptr, nullptr, *read);
    EXPECT_EQ(4242, read->m_A);

    // The first file is still open over this same buffer, so its object has to be read before the
    // byte is changed.
    bytes[fileSize - metadataSize] = 3;  // a bad endianness byte there invalidates the file
    OpenedFile bad;
    Open(bad, bytes);
    EXPECT_EQ(-1, bad.result);
}

// Without type trees the layout of the data cannot be checked, so the file's engine version
// decides. Two cases differ only in the digit after the newline, 2 accepted and 3 refused, and the
// last two only in the options: the builtin-resources option lets a version through that is
// refused otherwise.
TEST_F(SerializedFileTest, EngineVersionOfFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        uint32_t options;
        bool accepted;
    };
    const Case cases[] = {
        {"2017.3.1f1", 0, true},
        {"5.6.0x1\n2", 0, true},
        {"5.6.0x1\n3", 0, false},
        {"2018.1.0f1", 0, false},
        {"2018.1.0f1", kSerializedFileOptionBuiltinResources, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileDescription d = RawDescription(kSerTestScriptID, {{1, Int32Bytes(1)}});
        d.engineVersion = c.version;
        const std::vector<uint8_t> bytes = Write(d);
        LogCapture log;
        OpenedFile f;
        Open(f, bytes, c.options);
        EXPECT_EQ(c.accepted ? 0 : -1, f.result);
        // The version goes into the expected text unchanged, including a newline and what follows
        // it.
        const std::string message = std::string("Invalid serialized file version. File: \"MemoryStream\". Expected version: 2017.3.1f1. Actual version: ") +
                                    c.version + ".";
        // Checks both directions: an accepted file must not log the message at all, and a refused
        // one must log it exactly once.
        EXPECT_EQ(c.accepted ? 0u : 1u, log.Count(message));
    }
}

TEST_F(SerializedFileTest, TargetPlatformMustBeThisOne)
{
    // No objects are needed, since the platform is judged while the file is opened. Both files
    // come from this one description and differ only in the platform number, so the refusal can
    // have no other cause.
    SerializedFileDescription d = RawDescription(kSerTestScriptID, {});
    d.targetPlatform = 5;
    const std::vector<uint8_t> bytes = Write(d);
    LogCapture log;
    OpenedFile f;
    Open(f, bytes);
    EXPECT_EQ(-1, f.result);
    EXPECT_TRUE(log.Contains("The file can not be loaded because it was created for another build target that is not compatible with this "
                             "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's "
                             "Build target is: 5\n"));
    d.targetPlatform = 9;
    const std::vector<uint8_t> ok = Write(d);
    OpenedFile g;
    Open(g, ok);
    EXPECT_EQ(0, g.result);
    EXPECT_EQ(9, g.file->GetTargetPlatform());
}

// Gives every class ID its own type entry and object and compares the class after opening. Entry i
// of the table becomes type i and the object with path ID i + 1, so {243, 273} at index 1 is
// checked through object 2. The behaviours follow after the table, where the class also depends on
// the script reference.
TEST_F(SerializedFileTest, ClassIDMigrations)
{
    struct Case
    {
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {{241, 240}, {243, 273}, {245, 272}, {1011, 319}, {1012, 319}, {1046, 1055}, {1052, 1055},
                          {1053, 1055}, {1054, 1055}, {-5, -1}, {kSerTestNodeID, kSerTestNodeID}};
    SerializedFileDescription d;
    d.typeTrees = false;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SerializedFileWriterType t;
        t.classID = cases[i].from;
        d.types.push_back(t);
        SerializedFileWriterObject o;
        o.pathID = int64_t(i + 1);
        o.typeID = uint32_t(i);
        d.objects.push_back(o);
    }
    // A behaviour whose script is object 12000 of the default resources becomes class 218;
    // one whose script lies elsewhere stays a behaviour.
    SerializedFileWriterType behaviour;
    // One local serves for three entries, because push_back copies it. With eleven cases before
    // them the behaviours become types 11, 12 and 13, used by objects 100, 101 and 102.
    behaviour.classID = 114;
    behaviour.scriptTypeIndex = 0;
    d.types.push_back(behaviour);
    behaviour.scriptTypeIndex = 1;
    d.types.push_back(behaviour);
    // The default resources are also known by their GUID words alone.
    behaviour.scriptTypeIndex = 2;
    d.types.push_back(behaviour);
    // Each pair is an external file number and an object ID in that file. External numbers count
    // from 1, as 0 means the file itself, so {2, 12000} points to the second external. The pair
    // {1, 11999} has the right file but the wrong object and must leave its behaviour at class
    // 114.
    d.scriptTypes = {{1, 12000}, {1, 11999}, {2, 12000}};
    SerializedFileWriterExternal external;
    external.pathName = "library/tolva default resources";
    d.externals.push_back(external);
    SerializedFileWriterExternal byGUID;
    byGUID.pathName = "resources/elsewhere";
    // The path of this external does not name the default resources, so only this GUID word can
    // identify them.
    byGUID.guid[2] = 14;
    d.externals.push_back(byGUID);
    SerializedFileWriterObject o;
    o.pathID = 100;
    o.typeID = uint32_t(std::size(cases));
    d.objects.push_back(o);
    o.pathID = 101;
    o.typeID = uint32_t(std::size(cases) + 1);
    d.objects.push_back(o);
    o.pathID = 102;
    o.typeID = uint32_t(std::size(cases) + 2);
    d.objects.push_back(o);

    const std::vector<uint8_t> bytes = Write(d);
    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(0, f.result);
    // Gives -1 when the object has no runtime type, which is also the value the {-5, -1} case
    // expects.
    auto classOf = [&](int64_t id) {
        const RuntimeTypeInfo* t = f.file->GetRuntimeType(id);
        return t ? t->persistentTypeID : -1;
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].to, classOf(int64_t(i + 1))) << cases[i].from;
    EXPECT_EQ(218, classOf(100));
    EXPECT_EQ(114, classOf(101));
    EXPECT_EQ(218, classOf(102));
    // The re-typed objects keep their data range.
    EXPECT_NE(nullptr, f.file->FindObject(100));
}

// Opens the same bytes with and without the builtin-resources option, so the flags on the object
// can only come from the option and not from the stored data.
TEST_F(SerializedFileTest, BuiltinResourcesGetHideFlags63)
{
    SerTestScript* script = Make<SerTestScript>();
    SerializedFileBuilder builder;
    builder.AddObject(script, 1);
    const std::vector<uint8_t> bytes = BuildFileBytes(builder);
    for (uint32_t options : {0u, kSerializedFileOptionBuiltinResources})
    {
        OpenedFile f;
        Open(f, bytes, options);
        ASSERT_EQ(0, f.result);
        SerTestScript* read = Make<SerTestScript>();
        f.file->ReadObjectData(1, 1, true, nullptr, nullptr, *read);
        EXPECT_EQ(options ? 63u : 0u, read->GetHideFlags());
    }
}

// Reads one object whose stored layout equals the class in memory and one whose layout does not.
// The reset count tells which path ran: the stream reader leaves it at 0, the converting reader
// raises it to 1.
TEST_F(SerializedFileTest, StreamAndConvertingPaths)
{
    // Same layout: the stream reader.
    SerTestNode* node = Make<SerTestNode>();
    node->m_Value = 17;
    node->m_Scale = 2.5f;
    node->m_Name = "node";
    SerializedFileBuilder same;
    same.AddObject(node, 1);
    const std::vector<uint8_t> sameBytes = BuildFileBytes(same);
    OpenedFile f;
    Open(f, sameBytes);
    ASSERT_EQ(0, f.result);
    SerTestNode* read = Make<SerTestNode>();
    TypeTree* tree = nullptr;
    // Starts as true so that the expected false must have been written by the read. The second
    // read starts from that false and expects true.
    bool differs = true;
    f.file->ReadObjectData(1, 1, true, &tree, &differs, *read);
    EXPECT_FALSE(differs);
    EXPECT_NE(nullptr, tree);
    EXPECT_EQ(0, read->m_ResetCount);
    EXPECT_EQ(17, read->m_Value);
    EXPECT_EQ(2.5f, read->m_Scale);
    EXPECT_EQ("node", read->m_Name);
    EXPECT_TRUE(read->IsPersistent());

    // An older layout stored under the node's class: the converting reader, by field name.
    SerTestOldNode* old = Make<SerTestOldNode>();
    old->m_Name = "old";
    old->m_Value = 99;
    old->m_Obsolete = 5;
    SerializedFileBuilder other;
    other.AddObject(old, 1);
    SerializedFileDescription d;
    // Only the side effect is wanted: the call fills d with the types and objects of the builder.
    // The type is then relabelled in d and encoded again, which gives old-layout data under the
    // node's class ID.
    const std::vector<uint8_t> unused = BuildFileBytes(other, d);
    d.types[0].classID = kSerTestNodeID;
    const std::vector<uint8_t> oldBytes = Write(d);
    OpenedFile g;
    Open(g, oldBytes);
    ASSERT_EQ(0, g.result);
    SerTestNode* converted = Make<SerTestNode>();
    // The old layout has no such field, so 7.0 surviving the read shows that neither the reset nor
    // the conversion overwrites what the file does not supply.
    converted->m_Scale = 7.0f;
    // The third argument sets whether the object counts as persistent afterwards: it is false here
    // and true in the first read, and IsPersistent follows it both times.
    g.file->ReadObjectData(1, 1, false, nullptr, &differs, *converted);
    EXPECT_TRUE(differs);
    EXPECT_EQ(1, converted->m_ResetCount);
    EXPECT_EQ(99, converted->m_Value);
    EXPECT_EQ("old", converted->m_Name);
    EXPECT_EQ(7.0f, converted->m_Scale);  // absent from the file: keeps its value
    EXPECT_FALSE(converted->IsPersistent());
}

// Stores 12 bytes for an object that reads only its 4-byte m_A, then checks which wording the
// report takes. The script flag of the target selects the behaviour text; otherwise the class ID
// selects the builtin, unknown or numbered text. A mismatch is only reported and does not make the
// read fail.
TEST_F(SerializedFileTest, SizeMismatchReports)
{
    struct Case
    {
        const char* label;
        int32_t classID;
        bool script;
        std::string message;
        // What the scripting layer names as the behaviour's loaded script (none: not installed).
        const char* loadedScript = nullptr;
    };
    // An empty script name and no installed name function are separate cases with the same text.
    // An empty name means the function ran but knows no script.
    const Case cases[] = {
        {"named script", kSerTestScriptID, true,
         "A script behaviour (probably Mover?) has a different serialization layout when loading. (Read 4 bytes but "
         "expected 12 bytes)\nDid you #ifdef TOLVA_EDITOR a section of your serialized properties in any of your scripts?",
         "Mover"},
        {"script not loaded", kSerTestScriptID, true,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. (Read 4 bytes "
         "but expected 12 bytes)\nDid you #ifdef TOLVA_EDITOR a section of your serialized properties in any of your scripts?",
         ""},
        {"script", kSerTestScriptID, true,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. (Read 4 bytes but "
         "expected 12 bytes)\nDid you #ifdef TOLVA_EDITOR a section of your serialized properties in any of your scripts?"},
        {"builtin", kSerTestScriptID, false, "Mismatched serialization in the builtin class 'SerTestScript'. (Read 4 bytes but expected 12 bytes)"},
        {"unknown", -1, false, "Mismatched serialization in an unknown class. (Read 4 bytes but expected 12 bytes)"},
        {"no factory", 77777, false, "Mismatched serialization in the unknown class with type id '77777'. (Read 4 bytes but expected 12 bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> data = Int32Bytes(5);
        // The value 5 fills the first 4 bytes and 8 zero bytes follow, which the object never
        // reads.
        data.resize(12, 0);
        const std::vector<uint8_t> bytes = Write(RawDescription(c.classID, {{1, data}}));
        OpenedFile f;
        Open(f, bytes);
        ASSERT_EQ(0, f.result);
        SerTestScript* target = Make<SerTestScript>();
        target->m_IsScript = c.script;
        // Static because a lambda that becomes a plain function pointer cannot capture locals, yet
        // may use a static one.
        static const char* loadedScript = nullptr;
        // A separate assignment, since the initializer of a static runs only once and would keep
        // the first case's name.
        loadedScript = c.loadedScript;
        // The unary plus turns the lambda into a function pointer, which gives both branches of
        // the conditional a common type; nullptr and a bare lambda have none.
        SetLoadedScriptNameFunction(c.loadedScript == nullptr ? nullptr
                                                              : +[](const Object&) { return core::string(loadedScript); });
        LogCapture log;
        f.file->ReadObjectData(1, 1, true, nullptr, nullptr, *target);
        // The function is global to the process, so it is removed before the checks and does not
        // leak into later cases or tests.
        SetLoadedScriptNameFunction(nullptr);
        EXPECT_EQ(1u, log.Count(c.message)) << log.Text();
        EXPECT_EQ(5, target->m_A);  // the object keeps what was read
        EXPECT_TRUE(WasDataFileUnreadable());  // the run counts as one that met damaged data
    }
}

TEST_F(SerializedFileTest, IndicesFromTheMetadataAreCheckedAtParseTime)
{
    struct Case
    {
        const char* label;
        std::function<void(SerializedFileDescription&)> patch;
        std::string message;
    };
    // The type and script type indices count from 0, so with one entry only 0 is in range. The
    // external number counts from 1, so with one external 1 is still fine and 2 is the first bad
    // value. The -3 case would slip past a check that has only an upper bound.
    const Case cases[] = {
        {"object type index", [](SerializedFileDescription& d) { d.objects[0].typeID = 7; },
         "Invalid serialized file. File: \"MemoryStream\". Object 1 names type 7 of 1."},
        {"type script type index", [](SerializedFileDescription& d) { d.types[0].scriptTypeIndex = 2; },
         "Invalid serialized file. File: \"MemoryStream\". Type 0 names script type 2 of 1."},
        {"negative script type index", [](SerializedFileDescription& d) { d.types[0].scriptTypeIndex = -3; },
         "Invalid serialized file. File: \"MemoryStream\". Type 0 names script type -3 of 1."},
        {"script external index", [](SerializedFileDescription& d) { d.scriptTypes[0].localSerializedFileIndex = 2; },
         "Invalid serialized file. File: \"MemoryStream\". A script type names external file 2 of 1."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Built anew for each case, because the patch changes it. The unpatched form must open
        // first, so that the refusal afterwards is due to the patched index alone.
        SerializedFileDescription d = RawDescription(kSerTestScriptID, {{1, Int32Bytes(1)}});
        d.scriptTypes = {{1, 50}};
        SerializedFileWriterExternal external;
        external.pathName = "other.assets";
        d.externals.push_back(external);
        {
            OpenedFile valid;
            const std::vector<uint8_t> bytes = Write(d);
            Open(valid, bytes);
            ASSERT_EQ(0, valid.result);
        }
        c.patch(d);
        const std::vector<uint8_t> bytes = Write(d);
        LogCapture log;
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(-1, f.result);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
}

TEST_F(SerializedFileTest, UnsortedObjectTablesAreSortedAndDuplicatesRefused)
{
    // The data of each object is its path ID divided by 10, so after sorting a read shows whether
    // each entry kept its own data range.
    SerializedFileDescription d = RawDescription(kSerTestScriptID, {{30, Int32Bytes(3)}, {10, Int32Bytes(1)}, {20, Int32Bytes(2)}});
    const std::vector<uint8_t> bytes = Write(d);
    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(0, f.result);
    ASSERT_EQ(3u, f.file->GetObjects().size());
    EXPECT_EQ(30, f.file->GetHighestLocalIdentifier());
    for (int32_t id : {10, 20, 30})
    {
        SerTestScript* read = Make<SerTestScript>();
        ASSERT_TRUE(f.file->HasObject(id));
        f.file->ReadObjectData(id, 1, true, nullptr, nullptr, *read);
        EXPECT_EQ(id / 10, read->m_A);
    }

    // The path IDs are now 30, 10, 30. The equal ones are not neighbours in the file, so comparing
    // adjacent entries before sorting would miss them.
    d.objects[2].pathID = 30;
    const std::vector<uint8_t> duplicate = Write(d);
    LogCapture log;
    OpenedFile g;
    Open(g, duplicate);
    EXPECT_EQ(-1, g.result);
    EXPECT_TRUE(log.Contains("Invalid serialized file. File: \"MemoryStream\". Path ID 30 is used by more than one object."));
}

// Lookups by identifier in consecutive, gapped and negative numberings: every entry is found
// with its own data, nothing between or around them is.
TEST_F(SerializedFileTest, ObjectsAreFoundByIdentifierInAnyNumbering)
{
    // The position of an entry cannot simply be computed from its ID: in the second table 7 is at
    // position 4, although it lies 12 above the first ID. The other tables start above 1 or hold
    // only negative IDs.
    const std::vector<std::vector<int64_t>> tables = {{1, 2, 3, 4}, {-5, 1, 2, 3, 7}, {2, 3, 9}, {-3, -2, -1}};
    for (const std::vector<int64_t>& ids : tables)
    {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> objects;
        for (int64_t id : ids)
            objects.push_back({id, Int32Bytes(int32_t(id * 10))});
        const std::vector<uint8_t> bytes = Write(RawDescription(kSerTestScriptID, objects));
        OpenedFile f;
        Open(f, bytes);
        ASSERT_EQ(0, f.result);
        for (int64_t id : ids)
        {
            ASSERT_NE(nullptr, f.file->FindObject(id)) << id;
            SerTestScript* read = Make<SerTestScript>();
            f.file->ReadObjectData(id, 1, true, nullptr, nullptr, *read);
            EXPECT_EQ(id * 10, read->m_A) << id;
        }
        // The list is shared by all tables, so an ID that a table does contain, such as 4 in the
        // first one, is skipped. The two extremes would overflow a lookup that subtracts IDs in
        // signed 64-bit arithmetic.
        for (int64_t absent : {int64_t(0), int64_t(4), int64_t(5), int64_t(6), int64_t(8), int64_t(-4), INT64_MIN, INT64_MAX})
        {
            if (std::find(ids.begin(), ids.end(), absent) == ids.end())
            {
                EXPECT_EQ(nullptr, f.file->FindObject(absent)) << absent;
            }
        }
    }
}

TEST_F(SerializedFileTest, ObjectDataMustLieInsideTheFile)
{
    std::vector<uint8_t> bytes = Write(RawDescription(kSerTestScriptID, {{1, Int32Bytes(1)}}));
    // Grow the object's byte size in the table: it is the last uint32 before the type ID.
    const uint32_t metadataSize = GetBE32(bytes, 0);
    // Searches the metadata byte by byte for the object's entry: data start 0, size 4, type index
    // 0. The bound keeps all three words inside the metadata, and memcpy is used because the entry
    // may lie at any alignment.
    for (size_t at = 20; at + 12 <= 20 + metadataSize; ++at)
    {
        uint32_t start, size, type;
        memcpy(&start, &bytes[at], 4);
        memcpy(&size, &bytes[at + 4], 4);
        memcpy(&type, &bytes[at + 8], 4);
        if (start == 0 && size == 4 && type == 0)
        {
            // Chosen to wrap: added to the data offset in 32 bits it gives a small number that
            // seems to lie inside the file, so the range check has to allow for overflow.
            const uint32_t huge = 0xFFFFFFF0u;
            memcpy(&bytes[at + 4], &huge, 4);
            break;
        }
    }
    // If the search above had found no entry, the bytes would be unchanged and the file would open
    // with 0, so this check also covers the search.
    OpenedFile f;
    Open(f, bytes);
    EXPECT_EQ(-1, f.result);
}

TEST_F(SerializedFileTest, OldFormatTypeRules)
{
    // Version 15 needs at least one type.
    {
        SerializedFileDescription d = RawDescription(kSerTestScriptID, {}, 15);
        d.types.clear();
        const std::vector<uint8_t> bytes = Write(d);
        LogCapture log;
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(-1, f.result);
        EXPECT_TRUE(log.Contains("Unable to load type information from this file."));
    }
    // Version 17 opens without types and objects.
    {
        SerializedFileDescription d = RawDescription(kSerTestScriptID, {}, 17);
        d.types.clear();
        const std::vector<uint8_t> bytes = Write(d);
        OpenedFile f;
        Open(f, bytes);
        EXPECT_EQ(0, f.result);
    }
    // Version 16: one type, two script type indices -> two types; two stripped flags -> invalid.
    {
        SerializedFileDescription d = RawDescription(kSerTestScriptID, {{1, Int32Bytes(1)}, {2, Int32Bytes(2)}}, 16);
        // In version 16 the script index belongs to the object. Both objects name type 0 but
        // scripts 0 and 1, so opening has to split that one type into two.
        d.scriptTypes = {{0, 5}, {0, 6}};
        d.objects[0].scriptTypeIndex = 0;
        d.objects[1].scriptTypeIndex = 1;
        const std::vector<uint8_t> bytes = Write(d);
        OpenedFile f;
        Open(f, bytes);
        ASSERT_EQ(0, f.result);
        EXPECT_EQ(2u, f.file->GetTypes().size());
        EXPECT_NE(f.file->FindObject(1)->typeIndex, f.file->FindObject(2)->typeIndex);

        // Both objects now share the type and script 0 but disagree on the stripped flag, so no
        // single type entry can describe them.
        d.objects[1].scriptTypeIndex = 0;
        d.objects[1].stripped = true;
        const std::vector<uint8_t> stripped = Write(d);
        LogCapture log;
        OpenedFile g;
        Open(g, stripped);
        EXPECT_EQ(-1, g.result);
        EXPECT_TRUE(log.Contains("Invalid serialized file. File: \"MemoryStream\""));
    }
}

// Writes two linked objects in each version and reads them back. Versions 2 to 12 are written
// once, with type trees, and 13 to 17 both with and without them, which makes 11 + 10 = 21 files.
TEST_F(SerializedFileTest, EveryFormatVersionRoundTrips)
{
    for (uint32_t version = 2; version <= 17; ++version)
    {
        SCOPED_TRACE(version);
        for (bool trees : {true, false})
        {
            // Versions below 13 always carry type trees, so there is no variant without them to
            // test; the HasTypeTrees check below relies on the same boundary.
            if (!trees && version < 13)
                continue;
            SerTestNode* a = Make<SerTestNode>();
            SerTestNode* b = Make<SerTestNode>();
            a->m_Value = int32_t(version);
            a->m_Name = "first";
            // The objects refer to each other, so whichever is written first holds a reference to
            // one that comes later in the file.
            a->m_Parent.m_InstanceID = b->GetInstanceID();
            b->m_Value = -3;
            // Much longer than the first name, so the two objects differ in size and a wrong start
            // or length for the second would show in its fields.
            b->m_Name = "second object with a longer name";
            b->m_Children.push_back(ObjectReference{a->GetInstanceID()});
            SerializedFileBuilder builder(trees);
            builder.AddObject(a, 1);
            builder.AddObject(b, 2);
            SerializedFileDescription d;
            d.formatVersion = version;
            const std::vector<uint8_t> bytes = BuildFileBytes(builder, d);
            OpenedFile f;
            Open(f, bytes);
            ASSERT_EQ(0, f.result);
            EXPECT_EQ(version < 13 || trees, f.file->HasTypeTrees());
            SerTestNode* ra = Make<SerTestNode>();
            SerTestNode* rb = Make<SerTestNode>();
            f.file->ReadObjectData(1, 1, true, nullptr, nullptr, *ra);
            f.file->ReadObjectData(2, 1, true, nullptr, nullptr, *rb);
            EXPECT_EQ(int32_t(version), ra->m_Value);
            EXPECT_EQ("first", ra->m_Name);
            EXPECT_EQ(-3, rb->m_Value);
            EXPECT_EQ("second object with a longer name", rb->m_Name);
            EXPECT_EQ(1u, rb->m_Children.size());
        }
    }
}

TEST_F(SerializedFileTest, BigEndianFilesGoThroughTheConvertingReaderOrAreRefused)
{
    SerTestScript* script = Make<SerTestScript>();
    SerializedFileBuilder builder;
    builder.AddObject(script, 1);
    SerializedFileDescription d;
    // Fills the description first, so that the byte order and the raw data can be replaced before
    // encoding.
    builder.Build(d);
    d.bigEndian = true;
    // Set by hand to fix the exact stored bytes. Read without swapping on a little-endian machine
    // they would give 0x04030201.
    d.objects[0].data = {0x01, 0x02, 0x03, 0x04};  // 0x01020304 stored big-endian
    const std::vector<uint8_t> bytes = Write(d);
    OpenedFile f;
    Open(f, bytes);
    ASSERT_EQ(0, f.result);
    EXPECT_TRUE(f.file->IsSwapped());
    SerTestScript* read = Make<SerTestScript>();
    bool differs = false;
    f.file->ReadObjectData(1, 1, true, nullptr, &differs, *read);
    // The field layout is the same as in memory; the byte order alone sends the object through the
    // converting reader, which needs the type tree.
    EXPECT_TRUE(differs);
    EXPECT_EQ(0x01020304, read->m_A);

    // The only change from the file that opened above. Without a tree the reader cannot tell where
    // each value starts and how wide it is, so the file is refused when opened and not at the
    // first read.
    d.typeTrees = false;
    const std::vector<uint8_t> noTrees = Write(d);
    LogCapture log;
    OpenedFile g;
    Open(g, noTrees);
    EXPECT_EQ(-1, g.result);
    EXPECT_TRUE(log.Contains("Invalid serialized file. File: \"MemoryStream\". Its data is big-endian and it carries no type trees, so its "
                             "objects cannot be read."));
}

namespace
{
// The file's layout of a behaviour in old formats: fields before "m_Script" decide where
// the script reference lies in each object's data.
enum class ScriptLayout
{
    AfterAnAlignedByte,  // m_Enabled (1 byte, aligned), m_Script
    AfterAString,        // m_Name (variable size), m_Script
    WithoutScript,       // m_Enabled only
};

// Describes the fields in stored order. The local variables supply only the type of each node, not
// data. Every BeginTransfer needs its EndTransfer, because the nesting decides which node is the
// parent.
void BuildBehaviourTree(TypeTree& tree, ScriptLayout layout)
{
    TransferTypeTreeBuilder b(tree, 0);
    b.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    if (layout == ScriptLayout::AfterAString)
    {
        std::string name;
        b.Transfer(name, "m_Name");
    }
    else
    {
        uint8_t enabled = 0;
        b.Transfer(enabled, "m_Enabled");
        // Pads the one-byte field to four bytes, which puts m_Script at offset 4. BehaviourData
        // has to agree with this.
        b.Align();
    }
    if (layout != ScriptLayout::WithoutScript)
    {
        int32_t fileID = 0;
        // Only 32 bits wide in this layout, so the whole reference takes 8 bytes and ends at
        // offset 12.
        int32_t pathID = 0;
        b.BeginTransfer("m_Script", "PPtr<MonoScript>", nullptr, 0);
        b.Transfer(fileID, "m_FileID");
        b.Transfer(pathID, "m_PathID");
        b.EndTransfer();
    }
    b.EndTransfer();
}

// Object data of the aligned-byte layout: the enabled byte, its filler, the reference.
std::vector<uint8_t> BehaviourData(int32_t fileID, int32_t pathID)
{
    // The flag byte and three filler bytes. For (0, 7) the result is 01 00 00 00, 00 00 00 00, 07
    // 00 00 00 on a little-endian machine.
    std::vector<uint8_t> data = {1, 0, 0, 0};
    for (int32_t v : {fileID, pathID})
    {
        const std::vector<uint8_t> word = Int32Bytes(v);
        data.insert(data.end(), word.begin(), word.end());
    }
    return data;
}
} // namespace

// Formats 10 and older keep no script table: each behaviour's script is taken from the
// "m_Script" reference in its own data, at the offset the file's type tree gives.
TEST_F(SerializedFileTest, OldFormatsTakeBehaviourScriptsFromTheirData)
{
    struct Case
    {
        const char* label;
        ScriptLayout layout;
        std::vector<std::pair<int32_t, int32_t>> scripts;  // (file ID, path ID) per object
        size_t dataSize;                                  // 0: the full data of BehaviourData
        bool opens;
    };
    // The refused cases have three causes: the tree has no reference, the string before it leaves
    // no fixed offset, or the data is too short. The reference covers bytes 4 to 11, so data cut
    // to 10 bytes loses the last two bytes of the path ID.
    const Case cases[] = {
        {"one script", ScriptLayout::AfterAnAlignedByte, {{0, 7}}, 0, true},
        {"two objects, one script", ScriptLayout::AfterAnAlignedByte, {{0, 7}, {0, 7}}, 0, true},
        {"two scripts", ScriptLayout::AfterAnAlignedByte, {{0, 7}, {1, 9}}, 0, true},
        {"no m_Script field", ScriptLayout::WithoutScript, {{0, 7}}, 0, false},
        {"variable-size field before it", ScriptLayout::AfterAString, {{0, 7}}, 0, false},
        {"data ends inside the reference", ScriptLayout::AfterAnAlignedByte, {{0, 7}}, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TypeTree tree;
        BuildBehaviourTree(tree, c.layout);
        SerializedFileDescription d = RawDescription(114, {}, 10);
        // The description holds only a pointer, so the tree must stay alive until the file has
        // been written.
        d.types[0].typeTree = &tree;
        // Gives file ID 1 of the two-script case something to refer to.
        d.externals.push_back(SerializedFileWriterExternal{});
        d.externals.back().pathName = "other";
        for (size_t i = 0; i < c.scripts.size(); ++i)
        {
            SerializedFileWriterObject o;
            o.pathID = int64_t(i + 1);
            // Format 10 stores the class ID here, not a type index.
            o.typeID = 114;
            o.classID = 114;
            o.data = BehaviourData(c.scripts[i].first, c.scripts[i].second);
            if (c.dataSize != 0)
                o.data.resize(c.dataSize);
            d.objects.push_back(o);
        }
        const std::vector<uint8_t> bytes = Write(d);
        LogCapture log;
        OpenedFile f;
        Open(f, bytes);
        if (!c.opens)
        {
            EXPECT_EQ(-1, f.result);
            EXPECT_EQ(1u, log.Count("Script extraction failure")) << log.Text();
            continue;
        }
        ASSERT_EQ(0, f.result) << f.file->GetRefusal().c_str();
        // One script table entry per distinct reference, in order of first use; every
        // object names its own script, and objects of one script share a type.
        std::vector<std::pair<int32_t, int32_t>> distinct;
        // Rebuilds the expected table by keeping the first occurrence of each pair: (0, 7), (0, 7)
        // gives one entry, while (0, 7), (1, 9) gives two in that order.
        for (const auto& s : c.scripts)
            if (std::find(distinct.begin(), distinct.end(), s) == distinct.end())
                distinct.push_back(s);
        const std::vector<SerializedScriptType>& table = f.file->GetScriptTypes();
        ASSERT_EQ(distinct.size(), table.size());
        for (size_t i = 0; i < distinct.size(); ++i)
        {
            EXPECT_EQ(distinct[i].first, table[i].localSerializedFileIndex);
            EXPECT_EQ(distinct[i].second, table[i].localIdentifier);
        }
        // The file was written with a single type entry, so two scripts mean that opening split it
        // in two.
        EXPECT_EQ(distinct.size(), f.file->GetTypes().size());
        for (size_t i = 0; i < c.scripts.size(); ++i)
        {
            const RuntimeTypeInfo* type = nullptr;
            SerializedScriptType script{};
            MemLabelId label;
            // Looks the script up through the object, as the table alone does not show that each
            // object was linked to the right entry.
            ASSERT_TRUE(f.file->GetProduceData(int64_t(i + 1), type, script, label));
            EXPECT_EQ(c.scripts[i].first, script.localSerializedFileIndex);
            EXPECT_EQ(c.scripts[i].second, script.localIdentifier);
        }
        EXPECT_EQ(0u, log.Count("Script extraction failure"));
    }
}
