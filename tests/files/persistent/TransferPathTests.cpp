// Every path that transfers a whole object reaches the routine of the object's own class:
// a class of another library (the probe, a NamedObject) through each path, with the field
// its base declares and its own fields carried.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "objects/clone/CloneObject.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/RegisteredClassSweep.h"

namespace
{
// The record shared by these tests is the static list SerTestProbe::s_Reached, to which the
// probe's transfers add entries. It outlives a single test row, so code that wants to see one
// transfer clears it directly before that transfer.
class TransferPathTest : public PersistentManagerTest
{
protected:
    SerTestProbe* MakeProbe(const char* name, int32_t value)
    {
        SerTestProbe* probe = MakeTestObject<SerTestProbe>();
        probe->SetName(name);
        probe->m_Value = value;
        m_Made.push_back(probe);
        return probe;
    }

    // Writes a probe to its own file, with its own tree or with a tree of another version of
    // the class (the same fields, read field by field), and loads it back through the
    // persistent manager; only the load is recorded.
    void RoundTripThroughAFile(const char* path, bool otherVersion, int32_t value)
    {
        SerializedFileBuilder builder(true);
        builder.AddObject(MakeProbe(path, value), 1);
        SerializedFileDescription description;
        BuildFileBytes(builder, description);
        // Declared outside the branch because the description keeps only a pointer to the tree,
        // which has to stay valid until WriteSerializedFile has run.
        TypeTree older(kMemTypeTree);
        if (otherVersion)
        {
            older = *description.types[0].typeTree;
            // Only the version of the root node changes. That is enough for the load to take the
            // converting reader instead of the stream reader, while the field values stay
            // comparable.
            older.m_Nodes[0].m_Version = 2;
            description.types[0].typeTree = &older;
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSerializedFile(description, bytes));
        WriteBytes(path, bytes);
        // Building the file has already added entries of its own. They are dropped here, so the
        // "type tree" entry a row expects comes from the load.
        SerTestProbe::s_Reached.clear();
        Object* loaded = PPtrToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID(path, 1));
        ASSERT_TRUE(loaded != nullptr && loaded->Is<SerTestProbe>());
        EXPECT_STREQ(loaded->GetName(), path);
        EXPECT_EQ(static_cast<SerTestProbe*>(loaded)->m_Value, value);
    }
};

// The root callback receives nothing but the collector, so the ID of the object to keep reaches it
// through this global. It has to be set before the collection starts.
int32_t gKeptRoot = 0;
void MarkKeptRoot(UnusedAssetCollector& collector) { MarkInstanceIDReachable(gKeptRoot, collector); }
} // namespace

TEST_F(TransferPathTest, EveryPathRunsTheRoutineOfTheObjectsOwnClass)
{
    struct Path
    {
        // The name labels failures, run performs one transfer, and reached holds the expected
        // entries. The vectors are compared whole, so order and repeats count as well.
        const char* name;
        std::function<void()> run;
        std::vector<std::string> reached;
    };
    // The collection runs first: it would destroy the unreferenced objects of later rows.
    const Path paths[] = {
        {"unused-asset collection",
         [&] {
             // A kept asset reaches another only through its own field.
             SerTestProbe* probe = MakeProbe("kept", 8);
             probe->SetIsPersistent(true);
             SerTestNode* target = MakeTestObject<SerTestNode>();
             target->SetIsPersistent(true);
             // The field holds an instance ID, so the target is linked without a pointer. It
             // survives the collection only if the probe's own transfer routine reports this
             // field.
             probe->m_Target.m_InstanceID = target->GetInstanceID();
             gKeptRoot = probe->GetInstanceID();
             GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&MarkKeptRoot);
             SerTestProbe::s_Reached.clear();
             UnloadUnusedAssets(false);
             GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&MarkKeptRoot);
             EXPECT_NE(PPtrToObject(target->GetInstanceID()), nullptr);
             probe->SetIsPersistent(false);
             target->SetIsPersistent(false);
             m_Made.push_back(target);
         },
         {"remapper"}},
        {"type tree",
         [&] {
             SerTestProbe* probe = MakeProbe("p", 1);
             TypeTree tree;
             GenerateObjectTypeTree(*probe, tree, 0);
             // The root is one node, the string m_Name takes four (1 to 4), m_Value is node 5, and
             // the reference m_Target takes three with its file and path IDs: 1 + 4 + 1 + 3 = 9.
             ASSERT_EQ(tree.m_Nodes.size(), 9u);
             EXPECT_STREQ(tree.GetString(tree.m_Nodes[1].m_NameStrOffset), "m_Name");
             EXPECT_STREQ(tree.GetString(tree.m_Nodes[5].m_NameStrOffset), "m_Value");
         },
         {"type tree"}},
        {"serialized-file writer",
         [&] {
             SerTestProbe* probe = MakeProbe("p", 2);
             SerializedFileBuilder builder(true);
             builder.AddObject(probe, 1);
             SerializedFileDescription description;
             BuildFileBytes(builder, description);
         },
         {"type tree", "stream writer"}},
        {"persistent manager, the class's own layout", [&] { RoundTripThroughAFile("own.assets", false, 3); },
         {"type tree", "stream reader"}},
        {"persistent manager, another layout", [&] { RoundTripThroughAFile("other.assets", true, 4); },
         {"type tree", "converting reader"}},
        {"object copy",
         [&] {
             SerTestProbe* source = MakeProbe("source", 5);
             // The destination starts with another name and the value 0, so "source" and 5 can
             // only have come from the copy.
             SerTestProbe* destination = MakeProbe("destination", 0);
             SerTestProbe::s_Reached.clear();
             CopySerializedObject(*source, *destination);
             EXPECT_STREQ(destination->GetName(), "source");
             EXPECT_EQ(destination->m_Value, 5);
         },
         {"stream writer", "stream reader"}},
        {"reference collection",
         [&] {
             SerTestProbe* probe = MakeProbe("p", 6);
             SerTestNode* target = MakeTestObject<SerTestNode>();
             m_Made.push_back(target);
             probe->m_Target.m_InstanceID = target->GetInstanceID();
             SerTestProbe::s_Reached.clear();
             std::set<int32_t> ids;
             CollectStrongReferences(*probe, ids);
             // The result includes the ID of the starting object as well as the one it refers to.
             EXPECT_EQ(ids, (std::set<int32_t>{probe->GetInstanceID(), target->GetInstanceID()}));
         },
         {"remapper"}},
        {"cloning",
         [&] {
             SerTestProbe* probe = MakeProbe("Asset", 7);
             SerTestProbe::s_Reached.clear();
             Object* copy = CloneObject(*probe);
             ASSERT_TRUE(copy != nullptr && copy->Is<SerTestProbe>());
             // The copy joins the objects made by the fixture, as the probes do in MakeProbe.
             m_Made.push_back(copy);
             EXPECT_STREQ(copy->GetName(), "Asset(Clone)");
             EXPECT_EQ(static_cast<SerTestProbe*>(copy)->m_Value, 7);
         },
         {"stream writer", "stream reader", "remapper"}},
    };
    for (const Path& path : paths)
    {
        SCOPED_TRACE(path.name);
        // Clears what the previous row left. Rows with set-up that may record entries clear the
        // list again themselves.
        SerTestProbe::s_Reached.clear();
        // A failed ASSERT inside a row returns from that row's function only, so the comparison
        // below and the remaining rows still run.
        path.run();
        EXPECT_EQ(SerTestProbe::s_Reached, path.reached);
    }
}

TEST_F(TransferPathTest, EveryRegisteredClassTransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    // The sweep reports the names it covered. Looking for these few, engine classes and test
    // classes alike, keeps it from passing with an empty or shortened list.
    for (const char* name : {"GameObject", "RectTransform", "TagManager", "PreloadData", "SerTestProbe", "SerTestHolder"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
}
