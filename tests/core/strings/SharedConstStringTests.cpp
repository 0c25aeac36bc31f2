#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/AllocationCounter.h"
#include "core/strings/CommonStrings.h"
#include "core/strings/SharedConstString.h"

namespace
{
class CommonStringTableTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeCommonStringTable(); }
};

TEST(CommonStringBuffer, HoldsTheFormatStringsAtTheirOffsets)
{
    std::vector<std::pair<size_t, std::string> > strings;
    for (size_t pos = 0; pos < kCommonStringBufferSize;)
    {
        std::string s(kCommonStringBuffer + pos);
        strings.emplace_back(pos, s);
        pos += s.size() + 1;
    }
    ASSERT_EQ(strings.size(), kCommonStringCount + 1);
    EXPECT_EQ(strings.back().first, kCommonStringBufferSize - 1);
    EXPECT_EQ(strings.back().second, "");
    const std::pair<size_t, const char*> spot[] = {
        {0, "AABB"}, {124, "dynamic_array"}, {222, "int"}, {548, "PPtr<Component>"},
        {934, "unsigned int"}, {1015, "m_ScriptingClassIdentifier"}, {1083, "BoundsInt"},
    };
    for (auto& [offset, text] : spot)
        EXPECT_STREQ(kCommonStringBuffer + offset, text) << offset;
    EXPECT_EQ(CommonString_int, kCommonStringBuffer + 222);
    EXPECT_STREQ(CommonString_PPtr_Object, "PPtr<Object>");
    EXPECT_STREQ(CommonString_Type, "Type*");
}

TEST(CommonStringBuffer, FnvHashOfKnownTexts)
{
    EXPECT_EQ(CommonStringHash(""), 0x811C9DC5u);
    EXPECT_EQ(CommonStringHash("a"), 0xE40C292Cu);
    EXPECT_EQ(CommonStringHash("foobar"), 0xBF9CF968u);
}

TEST_F(CommonStringTableTest, LookupReturnsTheBuiltInCopy)
{
    std::string heapInt = "int";
    EXPECT_EQ(FindCommonString(heapInt.c_str()), CommonString_int);
    std::string ppt = "PPtr<Sprite>";
    EXPECT_EQ(FindCommonString(ppt.c_str()), CommonString_PPtr_Sprite);
    EXPECT_EQ(FindCommonString("not a common string"), nullptr);
    EXPECT_EQ(FindCommonString("In"), nullptr);
    EXPECT_EQ(FindCommonString(nullptr), nullptr);
    // A pointer into the buffer comes back unchanged, even into the middle of a string.
    EXPECT_EQ(FindCommonString(kCommonStringBuffer + 223), kCommonStringBuffer + 223);
    EXPECT_EQ(FindCommonString(""), kCommonStringEmpty);
}

TEST_F(CommonStringTableTest, AssigningACommonStringAllocatesNothing)
{
    AllocationCounter counter;
    {
        std::string text = "float";
        SharedConstString s;
        s.Assign(text.c_str());
        EXPECT_EQ(s.c_str(), CommonString_float);
        EXPECT_TRUE(s.IsStatic());
        SharedConstString t(s);
        EXPECT_EQ(t.c_str(), CommonString_float);
        s.Release();
        EXPECT_EQ(s.c_str(), nullptr);
    }
    EXPECT_EQ(counter.Total(), 0u);
}

TEST_F(CommonStringTableTest, SharedTextIsFreedAtTheLastRelease)
{
    AllocationCounter counter;
    SharedConstString a;
    a.Assign("my own text", kMemTest);
    ASSERT_EQ(counter.Allocations(), 1u);
    EXPECT_EQ(counter.All()[0].size, std::strlen("my own text") + 9);
    EXPECT_EQ(counter.All()[0].label, kMemTest);
    EXPECT_EQ(a.GetRefCount(), 1);

    SharedConstString b;
    b.Share(a);
    EXPECT_EQ(b.c_str(), a.c_str());
    EXPECT_EQ(a.GetRefCount(), 2);
    a.Release();
    EXPECT_EQ(counter.Frees(), 0u);
    EXPECT_STREQ(b.c_str(), "my own text");
    b.Release();
    ASSERT_EQ(counter.Frees(), 1u);
    EXPECT_EQ(counter.All().back().label, kMemTest);

    // Sharing a string with itself (or its own block) keeps it alive.
    SharedConstString c("another text");
    SharedConstString d(c);
    c = d;
    EXPECT_STREQ(c.c_str(), "another text");
    EXPECT_EQ(c.GetRefCount(), 2);

    c.ResetToEmpty();
    EXPECT_EQ(c.c_str(), kCommonStringEmpty);
    EXPECT_EQ(d.GetRefCount(), 1);
}

// Assigning a string its own text, or a part of it: the new block is made before the old
// one is let go, so the text is never read after it was freed.
TEST_F(CommonStringTableTest, AssigningOwnTextReadsItBeforeLettingGo)
{
    struct Case
    {
        size_t skip;
        const char* expected;
    };
    for (const Case& c : {Case{0, "a text of its own"}, Case{2, "text of its own"}, Case{7, "of its own"}})
    {
        SharedConstString s("a text of its own", kMemTest);
        AllocationCounter counter;
        s.Assign(s.c_str() + c.skip, kMemTest);
        EXPECT_STREQ(s.c_str(), c.expected);
        EXPECT_EQ(s.GetRefCount(), 1);
        ASSERT_EQ(counter.Total(), 2u);
        EXPECT_EQ(counter.All()[0].kind, kContainerAllocate);
        EXPECT_EQ(counter.All()[1].kind, kContainerFree);
    }
    // Only text of its own: a shared copy keeps the block alive, and the other holder is untouched.
    SharedConstString a("shared words", kMemTest);
    SharedConstString b(a);
    b.Assign(b.c_str() + 7, kMemTest);
    EXPECT_STREQ(b.c_str(), "words");
    EXPECT_STREQ(a.c_str(), "shared words");
    EXPECT_EQ(a.GetRefCount(), 1);
    // The tail of its own text that is a common string: found before the block is freed.
    SharedConstString h("my float", kMemTest);
    AllocationCounter counter;
    h.Assign(h.c_str() + 3, kMemTest);
    EXPECT_EQ(h.c_str(), CommonString_float);
    ASSERT_EQ(counter.Total(), 1u);
    EXPECT_EQ(counter.All()[0].kind, kContainerFree);
}
}
