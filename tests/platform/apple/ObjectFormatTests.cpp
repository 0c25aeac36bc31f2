// The object directive of the platform's texts: each "%@" takes the next description.
#include <gtest/gtest.h>

#include "apple/ObjectFormat.h"

TEST(ObjectFormat, EachObjectDirectiveTakesTheNextDescription)
{
    // The descriptions are inserted as they are: the "%20b" within the file URL is not read as a
    // directive. Too few descriptions give "(null)", and "%%" gives one percent sign.
    const struct
    {
        const char* format;
        // The list merely refers to its elements; the braces below keep them alive as long as
        // kCases.
        std::initializer_list<std::string_view> descriptions;
        const char* expected;
    } kCases[] = {
        {"Failed to load achievements %@\n", {"offline"}, "Failed to load achievements offline\n"},
        {"Uncaught exception: %@: %@\n%@", {"Range", "out of levels", "(frames)"},
         "Uncaught exception: Range: out of levels\n(frames)"},
        {"Player failed to initialize with [%@]", {"file:///a%20b.mp4"}, "Player failed to initialize with [file:///a%20b.mp4]"},
        {"100%% of %@", {"it"}, "100% of it"},
        {"%@ and %@", {"one"}, "one and (null)"},
        {"%s stays, a last % too %", {}, "%s stays, a last % too %"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FormatObjects(c.format, c.descriptions), c.expected) << c.format;
}
