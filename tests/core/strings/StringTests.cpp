/*
 * Checks core::string in its three storage states, inline, heap and borrowed, and then its
 * editing, searching, comparing and constructing operations. The storage tests rely on
 * AllocationCounter, which records the allocations and frees made after its creation or its last
 * Reset. Its place in a test therefore decides what is counted: it is usually created once the
 * strings it should ignore are built. The text itself is compared through c_str() where the
 * terminator matters and through to_std() where only the characters do.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/containers/AllocationCounter.h"
#include "core/strings/String.h"

namespace
{
TEST(EngineString, FifteenCharactersStayInlineSixteenAllocateUnderTheLabel)
{
    AllocationCounter counter;
    {
        core::string s("abcdefghijklmno");
        EXPECT_EQ(s.size(), 15u);
        EXPECT_TRUE(s.is_inline());
        EXPECT_EQ(s.capacity(), 15u);
        EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
    }
    EXPECT_EQ(counter.Total(), 0u);

    {
        core::string s("abcdefghijklmnop");
        EXPECT_FALSE(s.is_inline());
        EXPECT_EQ(s.capacity(), 16u);
        ASSERT_EQ(counter.Allocations(), 1u);
        // 16 characters plus the terminator: capacity() reports 16, leaving out the byte for the
        // NUL.
        EXPECT_EQ(counter.All()[0].size, 17u);
        EXPECT_EQ(counter.All()[0].align, 16u);
        EXPECT_EQ(counter.All()[0].label, kMemString);
    }
    // The counter outlives the inner block, so the free made by the string's destructor at the
    // closing brace is counted here.
    EXPECT_EQ(counter.Frees(), 1u);

    // Without this, All()[0] below would still be the 17-byte allocation from the block above.
    counter.Reset();
    {
        core::string s("abcdefghijklmnopqrstuvwxyz", kMemTest);
        ASSERT_EQ(counter.Allocations(), 1u);
        EXPECT_EQ(counter.All()[0].label, kMemTest);
        EXPECT_EQ(s.get_memory_label(), kMemTest);
    }
}

TEST(EngineString, ShrinkingAHeapStringMovesItBackInline)
{
    core::string s("0123456789abcdefghij");
    ASSERT_FALSE(s.is_inline());
    // Reducing the size alone keeps the heap block. The counter starts after this line, so the
    // single free it sees belongs to shrink_to_fit.
    s.resize(10);
    AllocationCounter counter;
    s.shrink_to_fit();
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(counter.Frees(), 1u);
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(s, core::string("0123456789"));
}

// Source and destination overlap here, once inline and once on the heap. The characters have to
// slide down inside the buffer the string already has, because a fresh block would show up in the
// counter.
TEST(EngineString, SelfAssignmentFromASubstringNeedsNoAllocation)
{
    for (const char* text : {"abcdef", "abcdefghijklmnopqrstuvwxyz"})
    {
        core::string s(text);
        std::string expected = std::string(text).substr(2);
        AllocationCounter counter;
        s.assign(s.data() + 2, s.size() - 2);
        EXPECT_EQ(counter.Total(), 0u);
        EXPECT_EQ(s.to_std(), expected);
        // The terminator has to follow the shorter text: for "abcdef" the result is "cdef" and the
        // NUL belongs at index 4.
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
    // "abcdef" assigned from its own characters 2..5.
    core::string s("abcdef");
    s.assign(s.data() + 2, 4);
    EXPECT_STREQ(s.c_str(), "cdef");
    // A count reaching past the end is clamped to the text.
    core::string t("abcdef");
    t.assign(t.data() + 3, 100);
    EXPECT_STREQ(t.c_str(), "def");
    // Self-assignment of the whole string does nothing.
    core::string u("same text here, long enough");
    // The text has 27 characters and so lives on the heap; an unchanged pointer shows that the
    // block was neither replaced nor freed.
    const char* before = u.data();
    u = *&u;
    EXPECT_EQ(u.data(), before);
}

TEST(EngineString, BorrowedCopiesCopyOnWrite)
{
    char external[] = "external text";
    core::string borrowed(kMemString);
    // Borrows the first 8 characters, "external". The array has a space after them, not a NUL, so
    // the length alone marks the end.
    borrowed.assign_external(external, 8);
    EXPECT_TRUE(borrowed.is_borrowed());
    EXPECT_EQ(borrowed.capacity(), 8u);

    // Copying a borrowed string copies the pointer and not the text, so the array has to outlive
    // both strings.
    core::string copy(borrowed);
    EXPECT_TRUE(copy.is_borrowed());
    EXPECT_EQ(copy.data(), external);

    AllocationCounter counter;
    // The non-const begin() hands out a writable pointer, so the string must move to storage of
    // its own before returning it.
    char* p = copy.begin();
    EXPECT_NE(p, external);
    EXPECT_FALSE(copy.is_borrowed());
    p[0] = 'X';
    EXPECT_STREQ(external, "external text");
    EXPECT_EQ(copy.to_std(), "Xxternal");
    EXPECT_EQ(counter.Total(), 0u); // 8 characters fit inline

    // Every writing operation leaves the external text alone.
    struct Case
    {
        const char* name;
        void (*write)(core::string&);
        const char* expected;
    };
    const Case cases[] = {
        {"append", [](core::string& s) { s.append("!", 1); }, "external!"},
        {"erase", [](core::string& s) { s.erase(0, 2); }, "ternal"},
        {"resize", [](core::string& s) { s.resize(3); }, "ext"},
        {"index", [](core::string& s) { s[1] = 'X'; }, "eXternal"},
        {"own substring", [](core::string& s) { s.assign(s.data() + 2, 3); }, "ter"},
        {"clear", [](core::string& s) { s.clear(); }, ""},
    };
    for (const Case& c : cases)
    {
        core::string s(kMemString);
        // Each case starts from a newly borrowed string, since the write before it has already
        // left the borrowed state. "own substring" is the delicate one: it reads "ter" from index
        // 2 of the external text while the string is giving that text up.
        s.assign_external(external, 8);
        c.write(s);
        EXPECT_EQ(s.to_std(), c.expected) << c.name;
        EXPECT_STREQ(external, "external text") << c.name;
    }

    // A long borrowed text takes a heap copy of its own length.
    char longExternal[] = "a borrowed text longer than fifteen";
    core::string l(kMemString);
    l.assign_external(longExternal);
    // Drops what the cases above allocated, so that index 0 is the copy made by begin().
    counter.Reset();
    l.begin();
    ASSERT_EQ(counter.Allocations(), 1u);
    // sizeof includes the NUL: 35 characters make a block of 36 bytes and a capacity of 35.
    EXPECT_EQ(counter.All()[0].size, sizeof(longExternal));
    EXPECT_EQ(l.capacity(), sizeof(longExternal) - 1);
}

// Growth takes the larger of twice the old capacity and the size needed. One character more than
// 40 gives 80, while 100 more need 140, which is above 80 and is taken exactly.
TEST(EngineString, GrowthRules)
{
    core::string s(std::string(40, 'a'));
    ASSERT_EQ(s.capacity(), 40u);
    s.append("b", 1);
    EXPECT_EQ(s.capacity(), 80u);

    core::string t(std::string(40, 'a'));
    std::string hundred(100, 'c');
    t.append(hundred.data(), hundred.size());
    EXPECT_EQ(t.capacity(), 140u);
    EXPECT_EQ(t.size(), 140u);

    // Inline strings grow to twice the inline capacity.
    core::string u("123456789012345");
    u.push_back('6');
    EXPECT_EQ(u.capacity(), 30u);

    // reserve reallocates to exactly n; resize without geometric growth takes n.
    core::string v;
    v.reserve(100);
    EXPECT_EQ(v.capacity(), 100u);
    // Doubling would have given 200; resize asks for exactly 150.
    v.resize(150);
    EXPECT_EQ(v.capacity(), 150u);
    EXPECT_EQ(v.c_str()[150], '\0');
}

TEST(EngineString, AppendFromItsOwnBufferReadsTheNewPlace)
{
    core::string s("0123456789");
    s.append(s.data(), s.size()); // moves from inline to the heap
    EXPECT_EQ(s.to_std(), "01234567890123456789");
    // Takes the ten characters from index 5, "5678901234", out of the string's own 20.
    s.append(s.data() + 5, 10);
    EXPECT_EQ(s.to_std(), "012345678901234567895678901234");
}

TEST(EngineString, EraseClampsAndTerminates)
{
    core::string s("hello world");
    // Only 6 characters follow index 5, so the count of 100 is cut to 6.
    s.erase(5, 100);
    EXPECT_STREQ(s.c_str(), "hello");
    s.erase(1, 2);
    EXPECT_STREQ(s.c_str(), "hlo");
    s.erase(10, 1); // past the end: nothing
    EXPECT_STREQ(s.c_str(), "hlo");
    // The string stays usable after giving up its storage: c_str() still points to a terminated
    // empty text.
    s.deallocate();
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
}

TEST(EngineString, Searching)
{
    core::string s("abcabc");
    const auto npos = core::string::npos;
    // In the three-argument forms the last number is the length of the searched text. An empty
    // text matches at the start position itself.
    EXPECT_EQ(s.find("", 3, 0), 3u);
    EXPECT_EQ(s.find("bc"), 1u);
    EXPECT_EQ(s.find("bc", 2), 4u);
    EXPECT_EQ(s.find("abcabcd"), npos);
    EXPECT_EQ(s.find("c", 6, 1), npos);
    EXPECT_EQ(s.rfind("abc"), 3u);
    // The position limits where a match may start, not where it ends: "abc" at 3 is too late, so
    // the one at 0 is found.
    EXPECT_EQ(s.rfind("abc", 2), 0u);
    EXPECT_EQ(s.rfind("abcabcabc"), npos);
    // The start position 10 is clamped to the size, 6, where an empty text still matches.
    EXPECT_EQ(s.rfind("", 10, 0), 6u);
    EXPECT_EQ(s.rfind("", 2, 0), 2u);
    EXPECT_EQ(s.find_last_of("a"), 3u);
    EXPECT_EQ(s.find_last_of("a", 2), 0u);
    EXPECT_EQ(s.find_last_of(""), npos);
    EXPECT_EQ(s.find_last_not_of("c"), 4u);
    // With no characters to exclude, the last index of the six qualifies.
    EXPECT_EQ(s.find_last_not_of(""), 5u);
    EXPECT_EQ(s.find_last_not_of("abc"), npos);
    EXPECT_EQ(core::string().find_last_of("a"), npos);
    EXPECT_EQ(s.find_first_not_of("ab"), 2u);
}

TEST(EngineString, OrderingIsUnsignedBytewise)
{
    EXPECT_TRUE(core::string("abc") < core::string("abd"));
    EXPECT_TRUE(core::string("ab") < core::string("abc"));
    EXPECT_FALSE(core::string("abc") < core::string("ab"));
    // As signed chars 0xE9 would be negative and sort before 'z' (0x7A); compared as unsigned
    // bytes it comes after.
    EXPECT_TRUE(core::string("z") < core::string("\xE9"));
    EXPECT_TRUE(core::string("abc") == core::string("abc"));
    EXPECT_FALSE(core::string("abc") == core::string("abcd"));
    EXPECT_TRUE(core::string("abc") == "abc");
}

TEST(EngineString, ConcatenationTakesTheLeftLabel)
{
    core::string a("left-", kMemTest);
    core::string b = a + "right";
    EXPECT_EQ(b.to_std(), "left-right");
    EXPECT_EQ(b.get_memory_label(), kMemTest);
    core::string c = a + core::string("a much longer right operand");
    EXPECT_EQ(c.to_std(), "left-a much longer right operand");
    EXPECT_EQ(c.get_memory_label(), kMemTest);
}

TEST(EngineString, ConstructionForms)
{
    core::string base("0123456789");
    EXPECT_EQ(core::string(base, 3, 4).to_std(), "3456");
    // Two characters are left from index 8, so the count of 100 is clamped.
    EXPECT_EQ(core::string(base, 8, 100).to_std(), "89");
    const char range[] = "range text";
    EXPECT_EQ(core::string(range, range + 5, kMemString).to_std(), "range");
    EXPECT_EQ(core::string(std::string("from std")).to_std(), "from std");
    core::string labelled(base, kMemTest);
    EXPECT_EQ(labelled.get_memory_label(), kMemTest);
    // Moving leaves the source empty, and the test relies on that two lines down.
    core::string moved(std::move(labelled));
    EXPECT_EQ(moved.to_std(), "0123456789");
    EXPECT_TRUE(labelled.empty());
}
}

TEST(EngineString, SubstringConstructorClampsToTheSourceAndKeepsItsLabel)
{
    const core::string source("abcdef", kMemTempAlloc);
    // A start equal to the size is allowed and gives an empty string.
    const core::string atEnd(source, 6, 3);
    EXPECT_TRUE(atEnd.empty());
    const core::string rest(source, 4, 100);
    EXPECT_STREQ(rest.c_str(), "ef");
    EXPECT_EQ(rest.get_memory_label(), kMemTempAlloc);
    EXPECT_STREQ(core::string(source, 1, 2).c_str(), "bc");
}
