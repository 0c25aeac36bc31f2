/*
 * Checks how engine versions are parsed, printed and ordered. Parsing fills the fields from left
 * to right and returns where it stopped, or null after logging an error. Release types are
 * numbered a, b, f, p, x from 0 to 4, and ordering uses these numbers between the patch and the
 * revision.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/init/EngineVersion.h"
#include "support/LogCapture.h"

namespace
{
EngineVersion V(int32_t a, int32_t b, int32_t c, int32_t t, int32_t r)
{
    EngineVersion v;
    v.major = a;
    v.minor = b;
    v.patch = c;
    v.releaseType = t;
    v.revision = r;
    return v;
}
} // namespace

TEST(EngineVersion, Text)
{
    EXPECT_STREQ("2017.3.1f1 (fc1d3344e6ea)", GetEngineVersionText());
    EXPECT_EQ(V(2017, 3, 1, 2, 1), GetCurrentEngineVersion());
}

TEST(EngineVersion, ParseExamples)
{
    // Missing parts become 0, except the release type, which becomes 2 for f. Letters may be upper
    // case, and a space ends the version. An x sets type 4 but stops the parse on the x itself, so
    // "1.2.3x7" consumes 5 characters and its revision stays 0.
    const struct
    {
        const char* text;
        EngineVersion expected;
        size_t consumed;
    } cases[] = {
        {"2017.3.1f1", V(2017, 3, 1, 2, 1), 10},
        {"5.6", V(5, 6, 0, 2, 0), 3},
        {"1.2.3x7", V(1, 2, 3, 4, 0), 5},
        {"4.0.0A12", V(4, 0, 0, 0, 12), 8},
        {"4.0.0b3 junk", V(4, 0, 0, 1, 3), 7},
        {"2018.1.0p2", V(2018, 1, 0, 3, 2), 10},
        {"", V(0, 0, 0, 2, 0), 0},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        EngineVersion v;
        const char* end = v.Parse(c.text);
        ASSERT_NE(nullptr, end) << c.text;
        EXPECT_EQ(c.consumed, static_cast<size_t>(end - c.text)) << c.text;
        EXPECT_EQ(c.expected, v) << c.text;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(EngineVersion, ParseErrors)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"1.2b", "Invalid version provided - separator (.) or end of string expected, got b"},
        {"v1", "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"1.2.3q", "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.2.3f-", "Invalid version provided - number digit(0 - 9) or end of string expected, got -"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each text ties the single expected message to that text.
        LogCapture log;
        EngineVersion v;
        EXPECT_EQ(nullptr, v.Parse(c.text)) << c.text;
        EXPECT_EQ(1u, log.Count(c.message)) << log.Text();
    }
    EngineVersion partial;
    LogCapture log;
    // Fields read before the error keep their values, so after a null result the object may be
    // partly filled.
    partial.Parse("7.8b");
    EXPECT_EQ(7, partial.major);
    EXPECT_EQ(8, partial.minor);
}

TEST(EngineVersion, Ordering)
{
    const EngineVersion base = V(2017, 3, 1, 2, 1);
    // The type decides when major, minor and patch are equal; on the next line a higher patch wins
    // in spite of a lower type.
    EXPECT_TRUE(base < V(2017, 3, 1, 3, 1));
    EXPECT_TRUE(base < V(2017, 3, 2, 0, 1));
    EXPECT_TRUE(V(2017, 3, 1, 2, 0) < base);
    EXPECT_TRUE(V(5, 6, 0, 2, 0) < base);
    EXPECT_FALSE(base < base);
    // A higher major number outweighs all the lower fields, even when they are zero.
    EXPECT_FALSE(V(2018, 0, 0, 0, 0) < base);
}
