/*
 * Checks the property list value and its two readable forms, XML and binary. A sample holding the
 * various kinds goes out as XML and is parsed back, a binary list is built directly with libplist,
 * and broken inputs have to be refused. The last test covers the accessors and the changes a value
 * of the wrong kind accepts.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>
#include <string>

#include "apple/PropertyList.h"

namespace
{
PropertyList Sample()
{
    PropertyList root = PropertyList::MakeDictionary();
    root.Set("bool", PropertyList::Boolean(true));
    root.Set("int", PropertyList::Integer(-42));
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined. The value
    // does not fit 32 bits, so a narrowing writer or reader would show.
    root.Set("big", PropertyList::Integer(int64_t(1) << 40));
    root.Set("real", PropertyList::Real(2.5));
    // Holds a two-byte UTF-8 letter and the characters XML has to escape.
    root.Set("text", PropertyList::String("caf\xC3\xA9 <&>"));
    root.Set("date", PropertyList::Date(600000000.0));
    // The length is passed because the data starts with a zero byte.
    root.Set("data", PropertyList::Data(std::string("\x00\x01\xFF", 3)));
    root.Set("list", PropertyList::MakeArray({PropertyList::String("a"), PropertyList::Integer(1), PropertyList::MakeDictionary()}));
    return root;
}
} // namespace

TEST(PropertyList, XMLRoundTripKeepsEveryKind)
{
    const PropertyList original = Sample();
    const std::string xml = original.ToXML();
    EXPECT_NE(xml.find("<plist"), std::string::npos);
    PropertyList parsed;
    ASSERT_TRUE(PropertyList::Parse(xml.data(), xml.size(), parsed));
    EXPECT_TRUE(parsed == original);
    EXPECT_EQ(parsed.Find("int")->AsInteger(), -42);
    EXPECT_EQ(parsed.Find("data")->AsData(), std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(parsed.Find("list")->AsArray().size(), 3u);
}

TEST(PropertyList, ReadsTheBinaryForm)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string("com.example.game"));
    plist_dict_set_item(dict, "count", plist_new_uint(3));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    plist_free(dict);
    PropertyList parsed;
    ASSERT_TRUE(PropertyList::Parse(bytes, length, parsed));
    // The buffer is freed before the values are read, so the parsed list has to hold its own
    // copies.
    plist_to_bin_free(bytes);
    EXPECT_EQ(parsed.Find("CFBundleIdentifier")->AsString(), "com.example.game");
    EXPECT_EQ(parsed.Find("count")->AsInteger(), 3);
}

TEST(PropertyList, MalformedInputIsRefused)
{
    // Two hundred arrays inside one another are well formed; the input is refused for its depth
    // alone.
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    const std::string inputs[] = {
        "",
        "not a list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<plist><integer>12</plist>",
        std::string("bplist00\x00\x01", 10),
        "<plist version=\"1.0\">" + deep + "</plist>",
    };
    for (const std::string& input : inputs)
    {
        // Starting from a string shows that a failed parse resets its output instead of leaving
        // the old value.
        PropertyList parsed = PropertyList::String("stale");
        EXPECT_FALSE(PropertyList::Parse(input.data(), input.size(), parsed)) << input.substr(0, 40);
        EXPECT_TRUE(parsed.Is(PropertyList::kNone));
    }
    PropertyList parsed;
    EXPECT_FALSE(PropertyList::Parse(nullptr, 4, parsed));
}

TEST(PropertyList, AccessorsOfAnotherKindAnswerNeutralValues)
{
    // The text looks like a number, yet the accessors do not convert between kinds: AsInteger
    // gives 0, not 7.
    const PropertyList text = PropertyList::String("7");
    EXPECT_FALSE(text.AsBoolean());
    EXPECT_EQ(text.AsInteger(), 0);
    EXPECT_EQ(text.AsReal(), 0.0);
    EXPECT_TRUE(text.AsArray().empty());
    EXPECT_TRUE(text.AsDictionary().empty());
    EXPECT_EQ(text.Find("x"), nullptr);
    EXPECT_EQ(PropertyList::Integer(1).AsString(), "");
    PropertyList value = PropertyList::Integer(5);
    // Setting a key on an integer turns the value into a dictionary, and the 5 is gone.
    value.Set("now", PropertyList::Boolean(false));
    EXPECT_TRUE(value.Is(PropertyList::kDictionary));
    // Remove tells whether the key was there, so the second call answers false.
    EXPECT_TRUE(value.Remove("now"));
    EXPECT_FALSE(value.Remove("now"));
    // A value of no kind writes as an empty dictionary.
    const std::string xml = PropertyList().ToXML();
    PropertyList parsed;
    ASSERT_TRUE(PropertyList::Parse(xml.data(), xml.size(), parsed));
    EXPECT_TRUE(parsed.Is(PropertyList::kDictionary));
}
