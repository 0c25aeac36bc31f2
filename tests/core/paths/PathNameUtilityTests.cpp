/*
 * Pins down the path helpers with small tables of inputs and expected results, mostly edge cases:
 * empty strings, doubled or trailing slashes, dots in directory names and mixed case. Some helpers
 * return a new string, others a pointer into their argument or an in-place change. The comparisons
 * follow that difference, and where a function must hand back its input untouched the pointers
 * themselves are compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/paths/PathNameUtility.h"
#include "support/LogCapture.h"

namespace
{
struct TwoIn
{
    const char* a;
    const char* b;
    const char* expected;
};
struct OneIn
{
    const char* in;
    const char* expected;
};
}

TEST(PathNameUtility, PathJoinAddsOrDropsOneSeparator)
{
    // An empty side adds no separator, and two meeting slashes shrink to one, so "/" and "/x" give
    // "/x" and not "//x".
    const TwoIn cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
        {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"/", "/x", "/x"}, {"", "", ""},
    };
    for (const TwoIn& c : cases)
        EXPECT_EQ(PathJoin(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathNameUtility, ExtensionsStopAtTheLastSlash)
{
    // A dot counts only after the last slash, so "dir.old/file" has no extension. A trailing dot
    // gives an empty extension, the same answer as no dot at all.
    const OneIn extension[] = {{"dir.old/file", ""}, {"a.tar.gz", "gz"}, {"file.", ""}, {"noext", ""}, {"d/x.png", "png"}};
    for (const OneIn& c : extension)
        EXPECT_EQ(GetPathExtension(c.in), c.expected) << c.in;
    const OneIn without[] = {{"dir.old/file", "dir.old/file"}, {"a.tar.gz", "a.tar"}, {"plain", "plain"}, {"d/x.png", "d/x"}};
    for (const OneIn& c : without)
        EXPECT_EQ(PathWithoutExtension(c.in), c.expected) << c.in;
    EXPECT_EQ(PathAppendExtension("a/b", "txt"), "a/b.txt");
    // An empty extension must not leave a dangling dot.
    EXPECT_EQ(PathAppendExtension("a/b", ""), "a/b");
}

TEST(PathNameUtility, ComponentsAndLeadingSlashes)
{
    EXPECT_EQ(PathLastComponent("a/b/c.txt"), "c.txt");
    EXPECT_EQ(PathLastComponent("plain"), "plain");
    EXPECT_EQ(PathLastComponent("a/"), "");
    // The in-place form used by the file-system handlers: a forward slash wins over backslashes.
    EXPECT_STREQ(PathLastComponentOf("a/b\\c"), "b\\c");
    EXPECT_STREQ(PathLastComponentOf("a\\b\\c"), "c");
    EXPECT_STREQ(PathLastComponentOf("plain"), "plain");
    EXPECT_STREQ(PathLastComponentOf("dir/"), "");
    // Null is passed through, so callers need no check of their own before the call.
    EXPECT_EQ(PathLastComponentOf(nullptr), nullptr);
    EXPECT_EQ(PathAfterFirstSlash("a/b/c"), "b/c");
    EXPECT_EQ(PathAfterFirstSlash("abc"), "");
    // One slash is removed only when another character that is not a slash follows: "//net" keeps
    // both and "/" stays the root.
    const OneIn strip[] = {{"//net", "//net"}, {"/", "/"}, {"/a", "a"}, {"a", "a"}, {"", ""}};
    for (const OneIn& c : strip)
        EXPECT_EQ(StripLeadingSlash(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, PathParent)
{
    // Trailing slashes are ignored before the last component is cut, so the parent of "a/b//" is
    // "a". The run of slashes in front of that component goes as well, except that a root keeps
    // one: "//a" gives "/".
    const OneIn cases[] = {
        {"a/b/c", "a/b"}, {"a/b//", "a"}, {"/a", "/"}, {"a", ""}, {"", ""}, {"//a", "/"}, {"/a/b", "/a"}, {"a//b", "a"},
    };
    for (const OneIn& c : cases)
        EXPECT_EQ(PathParent(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, SkipPathPrefix)
{
    const char* path = "/data//x/y";
    // Cutting "/data" leaves "//x/y", and all slashes that follow the prefix are skipped too.
    EXPECT_STREQ(SkipPathPrefix(path, "/data", 5, true), "x/y");
    // Without a match the very same pointer comes back, so a caller can detect a miss by comparing
    // addresses.
    EXPECT_EQ(SkipPathPrefix(path, "/other", 6, true), path);
    // The path is shorter than the given prefix length and must count as a plain mismatch.
    EXPECT_EQ(SkipPathPrefix("/da", "/data", 5, true), std::string("/da"));
    // Without must-begin the prefix is searched anywhere.
    EXPECT_STREQ(SkipPathPrefix("xx mem:/a/b", "mem:", 4, false), "a/b");
    const char* unchanged = "nothing here";
    EXPECT_EQ(SkipPathPrefix(unchanged, "mem:", 4, false), unchanged);
}

TEST(PathNameUtility, PathStartsWithMatchesWholeComponentsIgnoringCase)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // A match has to end at a component boundary: "Assets/Tex" is no prefix of "Assets/Textures".
    // A slash at the end of the prefix is accepted, and an empty prefix matches any path.
    const Case cases[] = {
        {"Assets/Textures", "assets", true}, {"Assets/", "Assets/", true}, {"AssetsX", "Assets", false},
        {"Assets", "Assets", true},          {"As", "Assets", false},      {"anything", "", true},
        {"Assets/Textures", "Assets/Tex", false}, {"ASSETS/t", "assets/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathStartsWith(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;
}

TEST(PathNameUtility, BackslashesBecomeSlashes)
{
    // A writable array, since the conversion changes the characters in place.
    char text[] = "a\\b\\c";
    ConvertBackslashesToSlashes(text);
    EXPECT_STREQ(text, "a/b/c");
    PathString s("x\\y");
    ConvertBackslashesToSlashesInString(s);
    EXPECT_EQ(s, "x/y");
}

TEST(PathNameUtility, RebasePathMovesPathsBelowTheOldRoot)
{
    bool ok = false;
    EXPECT_EQ(RebasePath("old/sub/file", "old", "new/place", &ok), "new/place/sub/file");
    EXPECT_TRUE(ok);
    // The old root matches regardless of case; the remainder keeps its case, but its backslash
    // becomes a slash. The result flag may be left out.
    EXPECT_EQ(RebasePath("Old\\Sub", "old", "new"), "new/Sub");
    // The root itself maps to the new root without a trailing slash.
    EXPECT_EQ(RebasePath("old", "old", "new"), "new");
}

TEST(PathNameUtility, RebasePathRefusesAPathOutsideTheOldRoot)
{
    LogCapture capture;
    // Starts as true so that the first refusal has to write false.
    bool ok = true;
    // Cutting three characters off "other/file" would have given "er/file" below the new root.
    EXPECT_EQ(RebasePath("other/file", "old", "new", &ok), "other/file");
    EXPECT_FALSE(ok);
    // Sharing the letters "old" is not enough, because the first component is "oldish".
    EXPECT_EQ(RebasePath("oldish/file", "old", "new", &ok), "oldish/file");
    EXPECT_FALSE(ok);
    EXPECT_EQ(capture.Count("Cannot rebase path 'other/file': it does not lie below 'old'"), 1u);
}

TEST(PathNameUtility, UnixTimeToTicks)
{
    EXPECT_EQ(UnixTimeToTicks(0), 621355968000000000LL);
    // One second adds 10,000,000 ticks, so a tick is 100 nanoseconds.
    EXPECT_EQ(UnixTimeToTicks(1), 621355968010000000LL);
}
