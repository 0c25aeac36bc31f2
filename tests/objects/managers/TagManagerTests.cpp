/*
 * Checks the name and number lookups of a newly built tag manager, then how they treat bad indices
 * and repeated registrations. Lookups run in both directions, and an unknown name gives -1. The
 * logged texts are compared too, so rewording a message breaks these tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "objects/managers/TagManager.h"
#include "support/LogCapture.h"

namespace
{
class TagManagerTest : public testing::Test
{
protected:
    // Built anew for each test along with the fixture, so the registrations of one test do not
    // show up in another.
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
    // Walks through the unnamed layers as well: number 3 is absent from the map, so it must have
    // no name.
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
    // One line per failed lookup, hence two; a bad index is logged and still returns normally.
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
    // The two directions are filled separately, and each keeps its first entry. Registering 9 as
    // Player leaves Player at 6 but names 9 Player, so 9 leads to Player and back to 6. In the
    // same way Lava finds layer 4, while layer 4 is still called Water.
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.TagToString(6), "Player");
    EXPECT_EQ(tags.TagToString(9), "Player");
    EXPECT_EQ(tags.StringToLayer("Water"), 4);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    EXPECT_EQ(tags.StringToLayer("Lava"), 4);
}
}
