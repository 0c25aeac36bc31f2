/*
 * Checks how a TagManager is written and read: in the plain stream form, byte-swapped, as version
 * 1 data through the converting read, from damaged bytes, and out of a global managers file.
 * Expected bytes are built by hand, so a mistake shared by writer and reader still shows. Old data
 * comes from look-alike structs whose Transfer yields both a type tree and the matching bytes. The
 * first fixture owns the managers its tests make. The second works on the global tag manager slot,
 * which outlives a single test and so has to be emptied at teardown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/preload/PreloadData.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "support/LogCapture.h"

namespace
{
// Stream bytes made by hand, so the format itself is under test.
struct StreamBytes
{
    std::vector<uint8_t> bytes;
    // Appends the value in the machine's own byte order, so these bytes stand for data that needs
    // no swapping.
    StreamBytes& Int(int32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
    // Writes the length, the characters, then zeros up to a multiple of 4. Padding is measured
    // from the start of the whole stream, which works because each piece added before leaves the
    // size a multiple of 4. "Ab" takes 8 bytes: 4 for the length, 2 characters and 2 zeros. An
    // empty string takes only its 4-byte length.
    StreamBytes& Str(const std::string& s)
    {
        Int(int32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    StreamBytes& Strings(const std::vector<std::string>& list)
    {
        Int(int32_t(list.size()));
        for (const std::string& s : list)
            Str(s);
        return *this;
    }
    // An entry is the padded name followed by its ID, so {"Default", 0} takes 4 + 8 + 4 = 16
    // bytes.
    StreamBytes& Sorting(const std::vector<SortingLayerEntry>& list)
    {
        Int(int32_t(list.size()));
        for (const SortingLayerEntry& e : list)
            Str(e.name).Int(int32_t(e.uniqueID));
        return *this;
    }
};

// Chains the three sections in stream order. The lists go in unchecked, so a test can pass too
// many layers or leave out the default sorting layer.
std::vector<uint8_t> ManagerBytes(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                                  const std::vector<SortingLayerEntry>& sorting)
{
    StreamBytes s;
    s.Strings(tags).Strings(layers).Sorting(sorting);
    return s.bytes;
}

// The layer list of a manager before anything is registered. The position is the layer number, so
// unnamed slots such as 3 stay in the list as empty strings.
std::vector<std::string> BuiltinLayerNames()
{
    std::vector<std::string> layers(kLayerCount);
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    return layers;
}

// Version 1 of the layout: the layers as single fields, sorting layers without IDs.
struct OldSortingLayerEntry
{
    std::string name;
    // Uses the type name of the current entry, so the generated tree differs from the current
    // layout by the missing uniqueID field and not by its name.
    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

// One layer field of version 1. The field name is data here, so a test picks at run time which
// layer fields exist.
struct OldLayerField
{
    std::string field;
    std::string name;
};

// Produces old or partial manager data. Transfer runs once to describe the fields in a type tree
// and once to write them, so the flags and lists must not change in between, or the tree would no
// longer match the bytes. A field switched off by its flag is missing from both, which is not the
// same as an empty list.
struct TagManagerOldLayout
{
    int version = 1;
    bool hasTags = true;
    std::vector<std::string> tags;
    std::vector<OldLayerField> layerFields;
    bool hasLayers = false;
    std::vector<std::string> layers;
    bool hasSorting = true;
    std::vector<OldSortingLayerEntry> sorting;

    static const char* GetTypeString() { return "TagManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (hasTags)
            TransferAlignedArray(transfer, tags, "tags");
        for (OldLayerField& f : layerFields)
            transfer.Transfer(f.name, f.field.c_str());
        if (hasLayers)
            TransferAlignedArray(transfer, layers, "layers");
        if (hasSorting)
            TransferAlignedArray(transfer, sorting, "m_SortingLayers");
    }
};

// Owns the managers through m_Managers. A test takes plain pointers from Make and must not destroy
// them itself; TearDown does that even when an ASSERT has ended the test early.
class TagManagerTransferTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (TagManager* m : m_Managers)
            DestroySingleObject(m);
    }
    TagManager* Make()
    {
        m_Managers.push_back(MakeTestObject<TagManager>());
        return m_Managers.back();
    }
    bool Read(TagManager* m, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
    {
        return ReadObjectBytesExactly(*m, bytes, flags);
    }
    std::vector<uint8_t> Write(TagManager* m, uint32_t flags = 0)
    {
        std::vector<uint8_t> bytes;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so fits only void
        // functions.
        EXPECT_TRUE(WriteObjectToMemory(*m, bytes, flags));
        return bytes;
    }
    // The converting read gets the tree along with the bytes, so the data may lack fields of the
    // current layout or have others.
    bool ReadOld(TagManager* m, TagManagerOldLayout& old)
    {
        TypeTree tree;
        GenerateTypeTree(old, tree);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteToBytes(old, bytes));
        return ReadObjectConverting(*m, tree, bytes);
    }
    std::vector<TagManager*> m_Managers;
};

TEST_F(TagManagerTransferTest, TypeTreeNamesTypesAlignmentAndVersion)
{
    TagManager* m = Make();
    TypeTree tree;
    GenerateObjectTypeTree(*m, tree, 0);
    // Entries are depth, type and name, with a trailing A on the aligned arrays. A string list has
    // two sizes: the number of strings at depth 3 and the length of one string at depth 5.
    // Sorting-layer names sit one level deeper, as fields of their entry.
    const std::vector<std::string> expected = {
        "0 TagManager Base",
        "1 vector tags", "2 Array Array A", "3 int size", "3 string data", "4 Array Array A", "5 int size", "5 char data",
        "1 vector layers", "2 Array Array A", "3 int size", "3 string data", "4 Array Array A", "5 int size", "5 char data",
        "1 vector m_SortingLayers", "2 Array Array A", "3 int size", "3 SortingLayerEntry data",
        "4 string name", "5 Array Array A", "6 int size", "6 char data", "4 unsigned int uniqueID",
    };
    EXPECT_EQ(expected, FlattenTree(tree));
    ASSERT_FALSE(tree.m_Nodes.empty());
    EXPECT_EQ(2, tree.m_Nodes[0].m_Version);
}

TEST_F(TagManagerTransferTest, StreamFormIsTagsLayersThenSortingLayers)
{
    TagManager* m = Make();
    // Only the project tag appears in the expected bytes; built-in tags such as "Player" are not
    // written. Layers are stored by position, built-in names included. The default sorting layer
    // is there without being registered.
    m->RegisterTag(20000, "Ab");
    m->RegisterLayer(8, "Ground");
    std::vector<std::string> layers = BuiltinLayerNames();
    layers[8] = "Ground";
    EXPECT_EQ(ManagerBytes({"Ab"}, layers, {{"Default", 0}}), Write(m));
}

TEST_F(TagManagerTransferTest, StreamReadRegistersProjectTagsUserLayersAndSortingLayers)
{
    // Position 0 belongs to a built-in layer and must be ignored; 8 and 31 are the first and last
    // a project can name.
    std::vector<std::string> layers(kLayerCount);
    layers[0] = "NotTakenFromData";
    layers[8] = "Ground";
    layers[31] = "Top";
    TagManager* m = Make();
    // Both leftovers lie where the new data has no name: tag 20005 is past the two tags read, and
    // layer 9 is empty in the list. A read that only wrote over what the data names would keep
    // them.
    m->RegisterTag(20005, "Stale");
    m->RegisterLayer(9, "StaleLayer");
    ASSERT_TRUE(Read(m, ManagerBytes({"Enemy", "Pickup"}, layers, {{"Back", 77}, {"Default", 0}, {"Front", 91}})));

    // A project tag's number is 20000 plus its position in the list, so the second one gets 20001.
    EXPECT_EQ(20000, m->StringToTag("Enemy"));
    EXPECT_EQ(20001, m->StringToTag("Pickup"));
    EXPECT_EQ("Pickup", m->TagToString(20001));
    EXPECT_EQ(6, m->StringToTag("Player"));
    EXPECT_EQ(8, m->StringToLayer("Ground"));
    EXPECT_EQ(31, m->StringToLayer("Top"));
    EXPECT_EQ("Default", m->LayerToString(0));
    EXPECT_EQ(-1, m->StringToLayer("NotTakenFromData"));
    // A read replaces what was there.
    EXPECT_EQ(-1, m->StringToTag("Stale"));
    EXPECT_EQ(-1, m->StringToLayer("StaleLayer"));

    // Sorting-layer values count from the default layer.
    EXPECT_EQ(1, m->GetDefaultSortingLayerIndex());
    // The value is the layer's index minus the default layer's index, here 1: "Back" gives 0 - 1 =
    // -1 and "Front" 2 - 1 = 1. The unknown ID 5 gives 0, the same as the default layer.
    const struct
    {
        uint32_t uniqueID;
        int32_t value;
    } values[] = {{77, -1}, {0, 0}, {91, 1}, {5, 0}};
    for (const auto& v : values)
        EXPECT_EQ(v.value, m->GetSortingLayerValueFromUniqueID(v.uniqueID)) << v.uniqueID;
    // The other direction. With three layers around index 1 only the values -1 to 1 exist, and
    // those outside fall back to the default layer's ID 0.
    const struct
    {
        int32_t value;
        uint32_t uniqueID;
    } ids[] = {{-1, 77}, {0, 0}, {1, 91}, {2, 0}, {-2, 0}};
    for (const auto& v : ids)
        EXPECT_EQ(v.uniqueID, m->GetSortingLayerUniqueIDFromValue(v.value)) << v.value;
    EXPECT_EQ(91u, m->GetSortingLayerUniqueIDFromName("Front"));
    EXPECT_EQ(0u, m->GetSortingLayerUniqueIDFromName(""));
    EXPECT_EQ(0u, m->GetSortingLayerUniqueIDFromName("Missing"));
    // ID 0 is both the default layer and the answer for an unknown name or value, so validity
    // needs this separate check.
    EXPECT_TRUE(m->IsSortingLayerUniqueIDValid(77));
    EXPECT_FALSE(m->IsSortingLayerUniqueIDValid(78));

    // Written again and read into another manager: the same state.
    TagManager* copy = Make();
    ASSERT_TRUE(Read(copy, Write(m)));
    EXPECT_EQ(Write(m), Write(copy));
    EXPECT_EQ(20001, copy->StringToTag("Pickup"));
    EXPECT_EQ(31, copy->StringToLayer("Top"));
    EXPECT_EQ(-1, copy->GetSortingLayerValueFromUniqueID(77));
}

TEST_F(TagManagerTransferTest, DataOfTheOtherByteOrderReadsConverting)
{
    std::vector<std::string> layers(kLayerCount);
    layers[20] = "Far";
    TagManager* source = Make();
    // The ID 0x01020304 has four different bytes, so without swapping it would arrive as
    // 0x04030201 and not be found. An ID of 0 reads the same in both orders and would prove
    // nothing.
    ASSERT_TRUE(Read(source, ManagerBytes({"Enemy", "Boss"}, layers, {{"Default", 0}, {"Front", 0x01020304}})));
    TypeTree tree;
    GenerateObjectTypeTree(*source, tree, 0);
    std::vector<uint8_t> bytes = Write(source);
    // The swap walks the bytes by the tree and changes them in place. Ending exactly at the size
    // of the data shows that tree and bytes agree.
    ASSERT_EQ(bytes.size(), SwapByTree(RootOf(tree), bytes, 0));

    TagManager* m = Make();
    ASSERT_TRUE(ReadObjectConverting(*m, tree, bytes, kTransferSwapBytes));
    EXPECT_EQ(20001, m->StringToTag("Boss"));
    EXPECT_EQ(20, m->StringToLayer("Far"));
    EXPECT_EQ(1, m->GetSortingLayerValueFromUniqueID(0x01020304));
}

TEST_F(TagManagerTransferTest, StreamReadEdgeCases)
{
    // L0 to L39 are 8 names on built-in layers, 24 that a project can use and 8 past the last
    // layer. The number in a name is its position, so a shifted read would show.
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back("L" + std::to_string(i));
    TagManager* m = Make();

    // A layer list longer than 32 registers only 8 to 31.
    ASSERT_TRUE(Read(m, ManagerBytes({}, forty, {})));
    EXPECT_EQ(-1, m->StringToLayer("L7"));
    EXPECT_EQ(8, m->StringToLayer("L8"));
    EXPECT_EQ(31, m->StringToLayer("L31"));
    EXPECT_EQ(-1, m->StringToLayer("L32"));
    EXPECT_EQ(-1, m->StringToLayer("L39"));
    // No sorting layers at all, then some without the default one: "Default" goes in front.
    ASSERT_EQ(1u, m->GetSortingLayers().size());
    EXPECT_EQ("Default", m->GetSortingLayers()[0].name);

    // The empty layer list is accepted too. With "Default" put at index 0 the stored layers move
    // up by one, so "Front" goes from index 1 to 2 and its value is 2 - 0 = 2.
    ASSERT_TRUE(Read(m, ManagerBytes({}, {}, {{"Back", 77}, {"Front", 91}})));
    ASSERT_EQ(3u, m->GetSortingLayers().size());
    EXPECT_EQ("Default", m->GetSortingLayers()[0].name);
    EXPECT_EQ(0u, m->GetSortingLayers()[0].uniqueID);
    EXPECT_EQ(0, m->GetDefaultSortingLayerIndex());
    EXPECT_EQ(2, m->GetSortingLayerValueFromUniqueID(91));
}

TEST_F(TagManagerTransferTest, WritingForASerializedFileLeavesOutEmptyProjectTags)
{
    TagManager* m = Make();
    m->RegisterTag(20000, "Enemy");
    m->RegisterTag(20001, "");
    m->RegisterTag(20002, "Late");
    // The same manager is written both ways. Without flags the empty name holds its place and
    // "Late" stays 20002. With kTransferFileReferences it is dropped and "Late" becomes 20001, so
    // tag numbers after a gap change on the way through a file.
    const struct
    {
        uint32_t flags;
        std::vector<std::string> tags;
    } cases[] = {
        {0, {"Enemy", "", "Late"}},
        {kTransferFileReferences, {"Enemy", "Late"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const std::vector<uint8_t> bytes = Write(m, c.flags);
        EXPECT_EQ(ManagerBytes(c.tags, BuiltinLayerNames(), {{"Default", 0}}), bytes);
        TagManager* back = Make();
        ASSERT_TRUE(Read(back, bytes, c.flags));
        // The number of the last tag is the first project ID plus the count minus 1: 20000 + 3 - 1
        // = 20002 for the full list and 20000 + 2 - 1 = 20001 for the shortened one.
        EXPECT_EQ(int32_t(kFirstProjectTagID + c.tags.size() - 1), back->StringToTag("Late"));
    }
}

TEST_F(TagManagerTransferTest, CorruptStreamDataFailsCleanly)
{
    // The offsets in the cases rely on this layout: tag count at 0, length of "Enemy" at 4, its 8
    // padded bytes from 8, layer count at 16. Another tag text could move the layer count.
    const std::vector<uint8_t> good = ManagerBytes({"Enemy"}, BuiltinLayerNames(), {{"Default", 0}});
    struct Case
    {
        const char* label;
        size_t keep;          // bytes kept (0: all)
        size_t countAt;       // where a count is overwritten
        int32_t count;        // 0: nothing overwritten
        const char* message;  // exact text, when the reader reports one
    };
    // Keeping 40 bytes ends the data after the first four letters of "TransparentFX". For a bad
    // count the log has to quote the number; for cut data no particular message is required.
    const Case cases[] = {
        {"huge tag count", 0, 0, 0x40000000, "Serialized data is corrupted: a count of 1073741824 does not fit into the "},
        {"negative layer count", 0, 16, -3, "Serialized data is corrupted: a count of -3 does not fit into the "},
        {"huge tag name", 0, 4, 0x7fffffff, "Serialized data is corrupted: a count of 2147483647 does not fit into the "},
        {"cut inside the layers", 40, 0, 0, nullptr},
        {"cut inside the sorting layers", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = good;
        // Each case gets one kind of damage. With neither keep nor count set, 6 bytes go: the
        // 4-byte ID, one padding byte and the last letter of "Default". With count set the size
        // stays whole and only that number is wrong.
        if (c.keep != 0)
            bytes.resize(c.keep);
        else if (c.count == 0)
            bytes.resize(bytes.size() - 6);
        if (c.count != 0)
            memcpy(bytes.data() + c.countAt, &c.count, 4);
        // A new manager for each case, so the state left by one failed read cannot affect the
        // next.
        TagManager* m = Make();
        LogCapture log;
        EXPECT_FALSE(Read(m, bytes));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        // The built-in state survives whatever the data held.
        EXPECT_EQ(6, m->StringToTag("Player"));
        EXPECT_EQ(4, m->StringToLayer("Water"));
        // How far a failed read gets is left open, so the list may hold up to two entries. ID 0
        // still has to be valid and give the value 0.
        EXPECT_LE(m->GetSortingLayers().size(), 2u);
        EXPECT_TRUE(m->IsSortingLayerUniqueIDValid(0));
        EXPECT_EQ(0, m->GetSortingLayerValueFromUniqueID(0));
    }
}

TEST_F(TagManagerTransferTest, ConvertingReadOfVersion1Data)
{
    TagManagerOldLayout old;
    old.tags = {"Enemy"};
    // Layer 4 is built in, so "Lava" must be ignored, while 9 and 31 are free for the project. No
    // field for layer 8 is given, which leaves it without a name.
    old.layerFields = {{"Builtin Layer 4", "Lava"}, {"User Layer 9", "Clouds"}, {"User Layer 31", "Sky"}};
    // The current layout's field is not part of version 1 data.
    old.hasLayers = true;
    old.layers.assign(kLayerCount, "Ignored");
    old.sorting = {{"Old"}};
    TagManager* m = Make();
    ASSERT_TRUE(ReadOld(m, old));

    EXPECT_EQ(9, m->StringToLayer("Clouds"));
    EXPECT_EQ(31, m->StringToLayer("Sky"));
    EXPECT_EQ("Water", m->LayerToString(4));
    EXPECT_EQ(-1, m->StringToLayer("Lava"));
    EXPECT_EQ(-1, m->StringToLayer("Ignored"));
    EXPECT_EQ("", m->LayerToString(8));
    EXPECT_EQ(20000, m->StringToTag("Enemy"));
    // The entry without a unique ID keeps 1; "Default" is added in front.
    ASSERT_EQ(2u, m->GetSortingLayers().size());
    EXPECT_EQ("Default", m->GetSortingLayers()[0].name);
    EXPECT_EQ("Old", m->GetSortingLayers()[1].name);
    EXPECT_EQ(1u, m->GetSortingLayers()[1].uniqueID);
    EXPECT_EQ(0, m->GetDefaultSortingLayerIndex());
}

TEST_F(TagManagerTransferTest, ConvertingReadRegistersOnlyPresentFields)
{
    TagManager* m = Make();
    m->RegisterTag(20000, "Stale");

    // Version 2 data without any of the fields: the built-in state only.
    TagManagerOldLayout empty;
    // Marked as version 2 but with no fields written. The tag registered above has to go although
    // the data has no "tags" field, so the clearing must not depend on finding that field.
    empty.version = 2;
    empty.hasTags = false;
    empty.hasSorting = false;
    ASSERT_TRUE(ReadOld(m, empty));
    EXPECT_EQ(6, m->StringToTag("Player"));
    EXPECT_EQ("", m->TagToString(20000));
    ASSERT_EQ(1u, m->GetSortingLayers().size());
    EXPECT_EQ(0u, m->GetSortingLayers()[0].uniqueID);

    // Version 2 takes "layers" and not the single fields of version 1.
    TagManagerOldLayout layersOnly = empty;
    layersOnly.hasLayers = true;
    layersOnly.layers.assign(kLayerCount, "");
    layersOnly.layers[12] = "Water2";
    layersOnly.layerFields = {{"User Layer 9", "NotInVersion2"}};
    ASSERT_TRUE(ReadOld(m, layersOnly));
    EXPECT_EQ(12, m->StringToLayer("Water2"));
    EXPECT_EQ(-1, m->StringToLayer("NotInVersion2"));
}

// The global managers file and its companion, through the writer and the persistent manager.
class TagManagerGlobalManagersTest : public PersistentManagerTest
{
protected:
    // Looks for managers by type, because the load creates some that the test holds no pointer to.
    // This also catches one left behind when an ASSERT ends a test early.
    void TearDown() override
    {
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(TypeOf<TagManager>(), loaded, false);
        for (Object* o : loaded)
            DestroySingleObject(o);
        // Destroying the manager clears its table entry.
        EXPECT_EQ(nullptr, GetGameManagerByIndex(kTagManagerIndex));
        // EXPECT goes on after a failure, so the slot is emptied by hand as well; a leftover
        // pointer would reach the next test.
        SetGameManagerByIndex(kTagManagerIndex, nullptr);
        PersistentManagerTest::TearDown();
    }

    // "globalgamemanagers" with `atThree` at local identifier 3 (and a node at 1), and
    // "globalgamemanagers.assets" with the preload data at local identifier 1.
    void WriteGlobalManagers(Object* atThree)
    {
        // Only this filler node is destroyed here. The object passed in stays with the caller, who
        // may destroy it on return, as the file is complete by then.
        SerTestNode* first = MakeTestObject<SerTestNode>();
        SerializedFileBuilder builder;
        builder.AddObject(first, 1);
        builder.AddObject(atThree, 3);
        WriteBytes("globalgamemanagers", BuildFileBytes(builder));
        DestroySingleObject(first);
        WriteCompanion();
    }

    void WriteCompanion()
    {
        PreloadData* preload = MakeTestObject<PreloadData>();
        SerializedFileBuilder builder;
        builder.AddObject(preload, 1);
        WriteBytes("globalgamemanagers.assets", BuildFileBytes(builder));
        DestroySingleObject(preload);
    }

    static bool ReadInto(TagManager* m, const std::vector<uint8_t>& bytes)
    {
        return ReadObjectBytesExactly(*m, bytes);
    }
};

TEST_F(TagManagerGlobalManagersTest, RemainingManagersFillTheTagManagerSlotFromTheFile)
{
    TagManager* source = MakeTestObject<TagManager>();
    std::vector<std::string> layers(kLayerCount);
    layers[8] = "Ground";
    layers[30] = "Overlay";
    // The source has an empty tag between two named ones and a default sorting layer that is not
    // first. The plain read keeps that tag; writing the file drops it.
    ASSERT_TRUE(ReadInto(source, ManagerBytes({"Enemy", "", "Late"}, layers, {{"Back", 77}, {"Default", 0}, {"Front", 91}})));
    WriteGlobalManagers(source);
    DestroySingleObject(source);
    // The slot has to be empty before the load, or the check after it could pass on an old
    // pointer.
    ASSERT_EQ(nullptr, GetTagManager());

    LogCapture log;
    EXPECT_EQ("", LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu));
    TagManager* tags = GetTagManager();
    ASSERT_NE(nullptr, tags) << log.Text();
    // Ties the manager in the slot to object 3 of this file, and not just to some TagManager.
    EXPECT_EQ(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 3), tags->GetInstanceID());
    EXPECT_EQ(20000, tags->StringToTag("Enemy"));
    // The empty tag was not stored, so the next one moved up.
    EXPECT_EQ(20001, tags->StringToTag("Late"));
    EXPECT_EQ("", tags->TagToString(20002));
    EXPECT_EQ(6, tags->StringToTag("Player"));
    EXPECT_EQ(8, tags->StringToLayer("Ground"));
    EXPECT_EQ("Overlay", tags->LayerToString(30));
    EXPECT_EQ("Water", tags->LayerToString(4));
    EXPECT_EQ(-1, tags->GetSortingLayerValueFromUniqueID(77));
    EXPECT_EQ(91u, tags->GetSortingLayerUniqueIDFromValue(1));
    // Local identifier 1 is not a manager of slot 0's class.
    EXPECT_EQ(nullptr, GetGameManagerByIndex(kPlayerSettingsIndex));
    EXPECT_FALSE(log.Contains("corrupted")) << log.Text();
}

TEST_F(TagManagerGlobalManagersTest, AnotherClassAtLocalIdentifier3LeavesTheSlotNull)
{
    SerTestNode* node = MakeTestObject<SerTestNode>();
    WriteGlobalManagers(node);
    DestroySingleObject(node);
    // Whatever the slot held before, the load decides it.
    TagManager* previous = MakeTestObject<TagManager>();
    SetGameManagerByIndex(kTagManagerIndex, previous);
    ASSERT_EQ(previous, GetTagManager());

    EXPECT_EQ("", LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu));
    EXPECT_EQ(nullptr, GetGameManagerByIndex(kTagManagerIndex));
    EXPECT_EQ(nullptr, GetTagManager());
    DestroySingleObject(previous);
}

TEST_F(TagManagerGlobalManagersTest, Version1DataInTheFileIsReadConverting)
{
    // The file's type and data are replaced by the version 1 layout.
    TagManagerOldLayout old;
    old.tags = {"Enemy", "Boss"};
    old.layerFields = {{"Builtin Layer 0", "Zero"}, {"User Layer 9", "Clouds"}};
    old.sorting = {{"Old"}};
    TypeTree oldTree;
    GenerateTypeTree(old, oldTree);
    std::vector<uint8_t> oldData;
    ASSERT_TRUE(WriteToBytes(old, oldData));

    TagManager* source = MakeTestObject<TagManager>();
    SerializedFileBuilder builder;
    // A current manager goes in only to obtain a description with one type and one object. The old
    // tree and data then take its place under the same class and local identifier 3.
    builder.AddObject(source, 3);
    SerializedFileDescription d;
    BuildFileBytes(builder, d);
    DestroySingleObject(source);
    ASSERT_EQ(1u, d.types.size());
    ASSERT_EQ(1u, d.objects.size());
    // The description holds a pointer to the tree, so oldTree has to live until
    // WriteSerializedFile returns. Tree and data are replaced together, because the old bytes do
    // not fit the current tree.
    d.types[0].typeTree = &oldTree;
    d.objects[0].data = oldData;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteSerializedFile(d, bytes));
    WriteBytes("globalgamemanagers", bytes);
    WriteCompanion();

    LogCapture log;
    // The mask has one bit per manager index, and here only the tag manager is asked for.
    EXPECT_EQ("", LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 1u << kTagManagerIndex));
    TagManager* tags = GetTagManager();
    ASSERT_NE(nullptr, tags) << log.Text();
    EXPECT_EQ(9, tags->StringToLayer("Clouds"));
    // Layer 0 keeps its built-in name although the data calls it "Zero".
    EXPECT_EQ("Default", tags->LayerToString(0));
    EXPECT_EQ(20001, tags->StringToTag("Boss"));
    ASSERT_EQ(2u, tags->GetSortingLayers().size());
    EXPECT_EQ(1u, tags->GetSortingLayers()[1].uniqueID);
    EXPECT_FALSE(log.Contains("Mismatched serialization")) << log.Text();
}
} // namespace
