/*
 * Checks that built-in label ids map to distinct, non-empty names, and pins a few names and
 * temporary-label answers to fixed values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/memory/MemLabel.h"

TEST(MemLabel, EveryLabelBelowTheCountHasADistinctName)
{
    std::set<std::string> names;
    for (int i = 0; i < kMemLabelCount; ++i)
    {
        const char* name = GetMemLabelName(MemLabelId{i});
        // Fatal on purpose: a null name must not reach strlen or the std::string built below.
        ASSERT_NE(name, nullptr) << i;
        ASSERT_GT(strlen(name), 0u) << i;
        names.insert(name);
    }
    // The set drops duplicates, so two labels sharing a name leave it one short.
    EXPECT_EQ(names.size(), size_t(kMemLabelCount));
}

TEST(MemLabel, NamesByNumberAndCustomLabels)
{
    EXPECT_STREQ(GetMemLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemLabelName(kMemYaml), "Yaml");
    EXPECT_STREQ(GetMemLabelName(kMemBootstrap), "Bootstrap");
    EXPECT_STREQ(GetMemLabelName(kMemCachingManager), "CachingManager");
    // Labels from RegisterCustomAllocator report this same name.
    EXPECT_STREQ(GetMemLabelName(MemLabelId{144}), "Custom");
    EXPECT_TRUE(IsTempLabel(kMemTempOverflow));
    EXPECT_FALSE(IsTempLabel(kMemDefault));
}
