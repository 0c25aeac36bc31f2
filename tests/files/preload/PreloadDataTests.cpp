/*
 * Checks PreloadData from its registration and type tree to files that are written, damaged and
 * loaded again. Most tests build objects in memory, let a SerializedFileBuilder turn them into
 * bytes, store those under a path and destroy the originals, so what is read back comes from the
 * file. Reading goes through the persistent manager, which turns a path and a local identifier
 * into an instance ID. The last two tests use such files to see which objects
 * LoadRemainingGlobalGameManagers brings in and what it returns without preload data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/preload/PreloadData.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TypeTree.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "support/LogCapture.h"

namespace
{
// Assets are instance IDs and are appended as given: order and repeats are kept, which the
// corruption test uses by listing one node twice. The caller destroys the result.
PreloadData* MakePreloadData(const char* name, std::vector<int32_t> assets, std::vector<const char*> dependencies)
{
    PreloadData* p = MakeTestObject<PreloadData>();
    p->SetName(name);
    for (int32_t id : assets)
        p->GetAssets().push_back(id);
    for (const char* d : dependencies)
        p->GetDependencies().push_back(core::string(d));
    return p;
}

// The node is not added to m_Made, so each caller destroys it once the file bytes exist.
SerTestNode* MakeNode(int32_t value)
{
    SerTestNode* n = MakeTestObject<SerTestNode>();
    n->m_Value = value;
    return n;
}

// Copies the list into a standard vector so that a test can compare it whole, order included.
std::vector<int32_t> Assets(const PreloadData& p) { return std::vector<int32_t>(p.GetAssets().begin(), p.GetAssets().end()); }
} // namespace

class PreloadDataTest : public PersistentManagerTest
{
protected:
    // A file with the preload data at local identifier 1 followed by nodes at 2, 3, ...
    // The preload data lists the nodes at the given positions (0 = local 2), plus the
    // foreign objects (file ID 1, path IDs) of `external`.
    void WriteAssetsFile(const char* path, const std::vector<int32_t>& values, const std::vector<size_t>& listed,
                         const char* external = nullptr, const std::vector<int64_t>& foreignPathIDs = {})
    {
        SerializedFileBuilder builder;
        // The nodes come first because the preload data stores their instance IDs. They also have
        // to live until BuildFileBytes has turned those IDs into file references.
        std::vector<SerTestNode*> nodes;
        for (int32_t v : values)
            nodes.push_back(MakeNode(v));
        std::vector<int32_t> assets;
        // Position i becomes local identifier i + 2. Listing {2, 0} therefore refers to the
        // objects at 4 and 2, in that order.
        for (size_t i : listed)
            assets.push_back(nodes[i]->GetInstanceID());
        std::vector<Object*> stand;
        if (external != nullptr)
        {
            const int32_t fileID = builder.AddExternal(external);
            for (int64_t pathID : foreignPathIDs)
            {
                // Stands for the foreign object while the file is written.
                SerTestNode* standIn = MakeNode(-1);
                // Makes references to this node come out as the given file ID and path ID. The
                // node is never added with AddObject, so the file contains the reference but no
                // such object.
                builder.AddForeignReference(standIn->GetInstanceID(), fileID, pathID);
                assets.push_back(standIn->GetInstanceID());
                stand.push_back(standIn);
            }
        }
        PreloadData* preload = MakePreloadData("preload", assets, {"sharedassets1.assets"});
        builder.AddObject(preload, 1);
        // Local identifier 1 is taken by the preload data, hence the offset of 2.
        for (size_t i = 0; i < nodes.size(); ++i)
            builder.AddObject(nodes[i], int64_t(i + 2));
        WriteBytes(path, BuildFileBytes(builder));
        DestroySingleObject(preload);
        for (SerTestNode* n : nodes)
            DestroySingleObject(n);
        for (Object* o : stand)
            DestroySingleObject(o);
    }
};

TEST_F(PreloadDataTest, ClassRegistrationAndTheNoReferencesSet)
{
    const RuntimeTypeInfo* type = TypeOf<PreloadData>();
    EXPECT_STREQ("PreloadData", type->className);
    EXPECT_EQ(150, type->persistentTypeID);
    EXPECT_EQ(TypeOf<NamedObject>(), type->base);
    EXPECT_EQ(type, FindTypeByName("PreloadData"));

    PreloadData* p = MakeTestObject<PreloadData>();
    EXPECT_TRUE(p->SkipReferenceScan());
    DestroySingleObject(p);

    // Each class carries the attribute itself: bases and unrelated classes are not in the set.
    const struct
    {
        const RuntimeTypeInfo* type;
        bool inSet;
    } cases[] = {{TypeOf<PreloadData>(), true}, {TypeOf<TagManager>(), true}, {TypeOf<NamedObject>(), false},
                 {TypeOf<GlobalGameManager>(), false}, {TypeOf<SerTestNode>(), false}, {nullptr, false}};
    // The null row has no class name to read, so the message falls back to a fixed word.
    for (const auto& c : cases)
        EXPECT_EQ(c.inSet, HasNoReferencesAttribute(c.type)) << (c.type ? c.type->className : "null");
}

TEST_F(PreloadDataTest, TypeTreeNamesTheSerializedFields)
{
    // Both lists are empty, yet the expected tree still names the nodes of their elements: the
    // tree describes the types of the fields, not their contents.
    PreloadData* p = MakePreloadData("x", {}, {});
    TypeTree tree;
    GenerateObjectTypeTree(*p, tree, 0);
    DestroySingleObject(p);
    // Each entry starts with the depth of the node, followed by its type and name. The order is
    // depth first, so the children of a list directly follow it.
    const std::vector<std::string> expected = {
        "0 PreloadData Base",
        "1 string m_Name", "2 Array Array A", "3 int size", "3 char data",
        "1 vector m_Assets", "2 Array Array", "3 int size", "3 PPtr<Object> data", "4 int m_FileID", "4 SInt64 m_PathID",
        "1 vector m_Dependencies", "2 Array Array", "3 int size", "3 string data", "4 Array Array A", "5 int size", "5 char data",
    };
    EXPECT_EQ(expected, FlattenTree(tree));
}

TEST_F(PreloadDataTest, RoundTripsThroughTheWriterAndTheReader)
{
    // Listed out of order, with a reference into another file.
    WriteAssetsFile("sharedassets0.assets", {10, 11, 12}, {2, 0}, "sharedassets1.assets", {7});
    PathNamePersistentManager& pm = GetPersistentManager();
    PreloadData* read = dynamic_instanceID_cast<PreloadData>(pm.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1));
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("preload", read->GetName());
    // Entries keep the listed order: position 2 is local 4, position 0 is local 2, and the foreign
    // object comes last. No sharedassets1.assets is written here, so the third entry checks the
    // mapping of the reference and not a load.
    const std::vector<int32_t> expected = {pm.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 4),
                                           pm.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2),
                                           pm.GetInstanceIDFromPathAndLocalID("sharedassets1.assets", 7)};
    EXPECT_EQ(expected, Assets(*read));
    ASSERT_EQ(1u, read->GetDependencies().size());
    EXPECT_STREQ("sharedassets1.assets", read->GetDependencies()[0].c_str());
    // Reading the list loads none of what it lists.
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(expected[0], true));
}

TEST_F(PreloadDataTest, CorruptOrTruncatedDataFailsCleanly)
{
    struct Case
    {
        const char* label;
        // The two damages are independent: a row either shortens the object's bytes or overwrites
        // the list's count, and 0 leaves that part alone.
        size_t keep;         // bytes of the object kept (0: all)
        int32_t assetCount;  // written over the list's count when not 0
        // Null when the row expects the general report alone.
        const char* message; // besides the file's "is corrupted" report
    };
    // "preload" takes 12 bytes (length, text, padding); the list's count follows.
    const Case cases[] = {
        {"cut inside the name", 6, 0, "Serialized data is corrupted: a count of 7 does not fit into the 2 bytes left."},
        {"cut inside the list", 20, 0, nullptr},
        {"huge list count", 0, 0x40000000, "Serialized data is corrupted: a count of 1073741824 does not fit into the 44 bytes left."},
        {"negative list count", 0, -5, "Serialized data is corrupted: a count of -5 does not fit into the 44 bytes left."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        SerTestNode* node = MakeNode(1);
        PreloadData* preload = MakePreloadData("preload", {node->GetInstanceID(), node->GetInstanceID()}, {"a", "b"});
        SerializedFileBuilder builder;
        builder.AddObject(preload, 1);
        builder.AddObject(node, 2);
        SerializedFileDescription d;
        // Fills the description, whose object data can still be edited before WriteSerializedFile
        // turns it into a file.
        BuildFileBytes(builder, d);
        DestroySingleObject(preload);
        DestroySingleObject(node);
        std::vector<uint8_t>& data = d.objects[0].data;
        // The offsets in this test depend on this layout: 12 bytes for the name, 4 for the count,
        // 2 entries of 12, 4 for the second count, and 8 each for "a" and "b" make 60.
        ASSERT_EQ(60u, data.size());
        if (c.keep != 0)
            data.resize(c.keep);
        // Offset 12 is where the count of m_Assets starts. The copy goes through memcpy because
        // the data is a plain byte array.
        if (c.assetCount != 0)
            memcpy(data.data() + 12, &c.assetCount, 4);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSerializedFile(d, bytes));
        // The loop variable is a reference into the array, so the pointer difference is the row's
        // index. Each row thus loads a path that the manager has not seen in an earlier row.
        const std::string path = std::string("corrupt") + std::to_string(&c - cases) + ".assets";
        WriteBytes(path, bytes);

        // Has to exist before the load, since the reports are written while the object is read.
        LogCapture log;
        PathNamePersistentManager& pm = GetPersistentManager();
        // The result may be null or a partly filled object. Both are accepted, and only the
        // reports and the listed IDs are checked.
        PreloadData* read = dynamic_instanceID_cast<PreloadData>(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1));
        EXPECT_TRUE(log.Contains("' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]")) << log.Text();
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        // Never more than the file could hold, and nothing listed that the file does not name.
        if (read != nullptr)
        {
            // Entries that could not be read may be 0. The one other ID allowed is that of the
            // node at local identifier 2, the only object the list referred to.
            for (int32_t id : read->GetAssets())
                EXPECT_TRUE(id == 0 || id == pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2));
        }
    }
}

namespace
{
// The checks below depend on this lookup telling whether the object already exists, without
// loading it.
bool IsLiveID(int32_t id) { return InstanceIDToObjectThreadSafe(id, true) != nullptr; }
} // namespace

TEST_F(PreloadDataTest, RemainingGlobalManagersLoadWhatThePreloadDataLists)
{
    {
        SerializedFileBuilder builder;
        SerTestNode* a = MakeNode(50);
        SerTestNode* b = MakeNode(51);
        builder.AddObject(a, 1);
        builder.AddObject(b, 2);
        WriteBytes("resources.assets", BuildFileBytes(builder));
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
    // Local identifiers are 1 for the preload data and 2 and 3 for the nodes. The list names the
    // node at 3 and object 1 of resources.assets, but not object 2 there.
    WriteAssetsFile("globalgamemanagers.assets", {10, 11}, {1}, "resources.assets", {1});
    PathNamePersistentManager& pm = GetPersistentManager();
    LogCapture log;
    // An empty string means success; a failure returns its message.
    EXPECT_EQ("", LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0));
    // Listed in another file: loaded only because the preload data lists it.
    EXPECT_TRUE(IsLiveID(pm.GetInstanceIDFromPathAndLocalID("resources.assets", 1)));
    // The object next to it in the same file stays unloaded, so listing one object does not pull
    // in the whole file.
    EXPECT_FALSE(IsLiveID(pm.GetInstanceIDFromPathAndLocalID("resources.assets", 2)));
    // The companion file itself is loaded and integrated completely.
    for (int64_t local = 1; local <= 3; ++local)
        EXPECT_TRUE(IsLiveID(pm.GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", local))) << local;
    // Nothing loaded is left waiting for its integration when the call returns.
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
    EXPECT_FALSE(log.Contains("PreloadData is missing"));
}

TEST_F(PreloadDataTest, RemainingGlobalManagersWithoutPreloadData)
{
    {
        SerializedFileBuilder builder;
        SerTestNode* a = MakeNode(1);
        builder.AddObject(a, 1);
        WriteBytes("nodes.assets", BuildFileBytes(builder));
        DestroySingleObject(a);
    }
    // The first file exists but holds a node and no preload data, the second is never written.
    // Both have to end in the same message.
    for (const char* assets : {"nodes.assets", "missing.assets"})
    {
        SCOPED_TRACE(assets);
        EXPECT_EQ("PreloadData is missing. It should always be there.",
                  LoadRemainingGlobalGameManagers("globalgamemanagers", assets, 0));
    }
}
