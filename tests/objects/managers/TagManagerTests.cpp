#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "objects/managers/TagManager.h"
#include "support/LogCapture.h"

namespace
{
class TagManagerTest : public testing::Test
{
protected:
    TagManager tags{kMemTest, kCreateObjectDefault};
};

TEST_F(TagManagerTest, AFreshManagerHasTheBuiltInTagsLayersAndSortingLayer)
{
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.TagToString(6), "Player");
    EXPECT_EQ(tags.StringToLayer("Water"), 4);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    ASSERT_EQ(tags.GetSortingLayers().size(), 1u);
    EXPECT_EQ(tags.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags.GetSortingLayers()[0].uniqueID, 0u);
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 0);

    const std::map<int, std::string> builtinTags = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                                    {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (auto& [id, name] : builtinTags)
    {
        EXPECT_EQ(tags.StringToTag(name), id);
        EXPECT_EQ(tags.TagToString(id), name);
    }
    const std::map<int, std::string> builtinLayers = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (int i = 0; i < kLayerCount; ++i)
    {
        auto it = builtinLayers.find(i);
        EXPECT_EQ(tags.LayerToString(uint32_t(i)), it == builtinLayers.end() ? "" : it->second) << i;
    }
    EXPECT_EQ(tags.StringToTag("Enemy"), -1);
    EXPECT_EQ(tags.TagToString(4), "");
    EXPECT_EQ(tags.StringToLayer("Nope"), -1);
    EXPECT_TRUE(tags.SkipReferenceScan());
}

TEST_F(TagManagerTest, LayerIndexOutOfBounds)
{
    LogCapture log;
    EXPECT_EQ(tags.LayerToString(32), "");
    EXPECT_EQ(tags.LayerToString(1000), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2u) << log.Text();
}

TEST_F(TagManagerTest, DuplicateRegistrationsAreLoggedAndIgnored)
{
    LogCapture log;
    tags.RegisterTag(9, "Player");
    tags.RegisterTag(6, "Hero");
    tags.RegisterLayer(9, "Water");
    tags.RegisterLayer(4, "Lava");
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered")) << log.Text();
    EXPECT_TRUE(log.Contains("Default GameObject Tag for name: Hero already registered"));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Water already registered"));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask for name: Lava already registered"));
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.TagToString(6), "Player");
    EXPECT_EQ(tags.TagToString(9), "Player");
    EXPECT_EQ(tags.StringToLayer("Water"), 4);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    EXPECT_EQ(tags.StringToLayer("Lava"), 4);
}

TEST_F(TagManagerTest, ProjectTagsAndTheSerializedForm)
{
    TagManagerSerializedData data;
    data.tags = {"Enemy", "Pickup"};
    data.layers.assign(32, "");
    data.layers[0] = "NotTakenFromData";
    data.layers[8] = "Ground";
    data.layers[31] = "Top";
    data.sortingLayers = {{"Default", 0}, {"Front", 44}};
    tags.ReadSerializedData(data);
    EXPECT_EQ(tags.StringToTag("Enemy"), 20000);
    EXPECT_EQ(tags.StringToTag("Pickup"), 20001);
    EXPECT_EQ(tags.TagToString(20001), "Pickup");
    EXPECT_EQ(tags.StringToLayer("Ground"), 8);
    EXPECT_EQ(tags.StringToLayer("Top"), 31);
    EXPECT_EQ(tags.LayerToString(0), "Default");
    EXPECT_EQ(tags.StringToLayer("NotTakenFromData"), -1);

    TagManagerSerializedData written;
    tags.WriteSerializedData(written, true);
    EXPECT_EQ(written.tags, data.tags);
    ASSERT_EQ(written.layers.size(), 32u);
    EXPECT_EQ(written.layers[0], "Default");
    EXPECT_EQ(written.layers[8], "Ground");
    ASSERT_EQ(written.sortingLayers.size(), 2u);
    EXPECT_EQ(written.sortingLayers[1].name, "Front");
    EXPECT_EQ(written.sortingLayers[1].uniqueID, 44u);

    // An empty project tag is left out when writing for a file, kept otherwise.
    tags.RegisterTag(20002, "");
    tags.RegisterTag(20003, "Late");
    tags.WriteSerializedData(written, true);
    EXPECT_EQ(written.tags, (std::vector<std::string>{"Enemy", "Pickup", "Late"}));
    tags.WriteSerializedData(written, false);
    EXPECT_EQ(written.tags, (std::vector<std::string>{"Enemy", "Pickup", "", "Late"}));

    // Reading replaces everything that was there.
    TagManagerSerializedData other;
    other.tags = {"Solo"};
    tags.ReadSerializedData(other);
    EXPECT_EQ(tags.StringToTag("Solo"), 20000);
    EXPECT_EQ(tags.StringToTag("Enemy"), -1);
    EXPECT_EQ(tags.StringToLayer("Ground"), -1);
    EXPECT_EQ(tags.GetSortingLayers().size(), 1u);
}

TEST_F(TagManagerTest, SortingLayerValuesAroundTheDefaultLayer)
{
    TagManagerSerializedData data;
    data.sortingLayers = {{"Back", 77}, {"Default", 0}, {"Front", 91}};
    tags.ReadSerializedData(data);
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(77), -1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(91), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(5), 0);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromValue(-1), 77u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromValue(1), 91u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromValue(2), 0u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromValue(-2), 0u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName("Front"), 91u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName(""), 0u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName("Missing"), 0u);
    EXPECT_TRUE(tags.IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(tags.IsSortingLayerUniqueIDValid(77));
    EXPECT_FALSE(tags.IsSortingLayerUniqueIDValid(78));
}

TEST_F(TagManagerTest, ADefaultSortingLayerIsInsertedWhenMissing)
{
    TagManagerSerializedData data;
    data.sortingLayers = {{"Back", 77}, {"Front", 91}};
    tags.ReadSerializedData(data);
    ASSERT_EQ(tags.GetSortingLayers().size(), 3u);
    EXPECT_EQ(tags.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags.GetSortingLayers()[0].uniqueID, 0u);
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(91), 2);
}

TEST_F(TagManagerTest, ALayerListOf40NamesRegistersOnlyLayers8To31)
{
    TagManagerSerializedData data;
    for (int i = 0; i < 40; ++i)
        data.layers.push_back("L" + std::to_string(i));
    tags.ReadSerializedData(data);
    EXPECT_EQ(tags.StringToLayer("L7"), -1);
    EXPECT_EQ(tags.StringToLayer("L8"), 8);
    EXPECT_EQ(tags.StringToLayer("L31"), 31);
    EXPECT_EQ(tags.StringToLayer("L32"), -1);
    EXPECT_EQ(tags.StringToLayer("L39"), -1);
}

// Data of another layout, as the converting reader presents it.
class FakeFields : public TagManagerFieldReader
{
public:
    int GetVersion() const override { return version; }
    bool ReadStringVector(const char* name, std::vector<std::string>& out) override
    {
        auto it = vectors.find(name);
        if (it == vectors.end())
            return false;
        out = it->second;
        return true;
    }
    bool ReadString(const char* name, std::string& out) override
    {
        auto it = strings.find(name);
        if (it == strings.end())
            return false;
        out = it->second;
        return true;
    }
    bool ReadSortingLayers(const char* name, std::vector<SortingLayerEntry>& out) override
    {
        if (std::string(name) != "m_SortingLayers" || !hasSortingLayers)
            return false;
        out = sortingLayers;
        return true;
    }
    int version = 2;
    std::map<std::string, std::vector<std::string>> vectors;
    std::map<std::string, std::string> strings;
    bool hasSortingLayers = false;
    std::vector<SortingLayerEntry> sortingLayers;
};

TEST_F(TagManagerTest, ReadingVersion1Data)
{
    FakeFields fields;
    fields.version = 1;
    fields.vectors["tags"] = {"Enemy"};
    fields.strings["Builtin Layer 4"] = "Lava";
    fields.strings["User Layer 9"] = "Clouds";
    fields.strings["User Layer 31"] = "Sky";
    // The current layout's field is not part of version 1 data.
    fields.vectors["layers"] = std::vector<std::string>(32, "Ignored");
    fields.hasSortingLayers = true;
    SortingLayerEntry noID;
    noID.name = "Old";
    fields.sortingLayers = {noID};
    tags.ReadConverting(fields);

    EXPECT_EQ(tags.StringToLayer("Clouds"), 9);
    EXPECT_EQ(tags.StringToLayer("Sky"), 31);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    EXPECT_EQ(tags.StringToLayer("Lava"), -1);
    EXPECT_EQ(tags.StringToLayer("Ignored"), -1);
    EXPECT_EQ(tags.StringToTag("Enemy"), 20000);
    // The entry without a unique ID keeps 1; Default is added in front.
    ASSERT_EQ(tags.GetSortingLayers().size(), 2u);
    EXPECT_EQ(tags.GetSortingLayers()[1].name, "Old");
    EXPECT_EQ(tags.GetSortingLayers()[1].uniqueID, 1u);
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 0);
}

TEST_F(TagManagerTest, ConvertingVersion2DataRegistersOnlyPresentFields)
{
    FakeFields fields;
    fields.version = 2;
    tags.ReadConverting(fields);
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.TagToString(20000), "");
    EXPECT_EQ(tags.GetSortingLayers().size(), 1u);

    std::vector<std::string> layers(32, "");
    layers[12] = "Water2";
    fields.vectors["layers"] = layers;
    fields.strings["User Layer 9"] = "NotInVersion2";
    tags.ReadConverting(fields);
    EXPECT_EQ(tags.StringToLayer("Water2"), 12);
    EXPECT_EQ(tags.StringToLayer("NotInVersion2"), -1);
}
}
