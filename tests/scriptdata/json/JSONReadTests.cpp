// The JSON reader: member lookup, the conversions of each node kind into each field type,
// arrays, versions, old names and text that does not parse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "scriptdata/json/JSONRead.h"
#include "serialize/transfer/TransferConversions.h"
#include "support/LogCapture.h"

namespace
{
// Reads member "v" of the document into a field that starts as initial.
template<class T>
T ReadField(const char* text, T initial, uint32_t metaFlags = 0, bool* found = nullptr)
{
    // Builds a new reader for each call, with transfer flags 0; a case varies the text, the
    // field's type, its starting value and its meta flags.
    JSONRead reader(text, 0);
    // The starting value tells two outcomes apart. An int that starts as 7 and ends as 0 was
    // converted to 0, while one that is still 7 was left alone.
    T value = initial;
    reader.Transfer(value, "v", metaFlags);
    if (found != nullptr)
        *found = reader.LastMemberFound();
    return value;
}

// Wraps one conversion as a check without arguments, so that reads into different field types fit
// in one table. The label is what a failure prints.
struct ConversionCase
{
    const char* what;
    std::function<bool()> check;
};

TEST(JSONRead, ConvertsEachNodeKindIntoEachFieldType)
{
    // Worked values: 3000000000 wraps to 3000000000 - 2^32 = -1294967296 in a signed int, while
    // 1e12 stops at 4294967295 in an unsigned one. Narrow types keep the low bits: 65537 gives 1,
    // 258 gives 2 and "300" gives 44. A fraction is cut when positive (12.9 gives 12), but -12.5
    // gives 0. The hex string is read lowest byte first, so a leading 01 is the value 1. The
    // string "true" has to match over its full length, so a trailing NUL makes it false.
    const std::vector<ConversionCase> cases = {
        {"int from string", [] { return ReadField<int32_t>(R"({"v":"12"})", 7) == 12; }},
        {"int from fraction", [] { return ReadField<int32_t>(R"({"v":12.9})", 7) == 12; }},
        {"int from negative", [] { return ReadField<int32_t>(R"({"v":-12})", 7) == -12; }},
        {"int from negative fraction", [] { return ReadField<int32_t>(R"({"v":-12.5})", 7) == 0; }},
        {"int from beyond 32 bits", [] { return ReadField<int32_t>(R"({"v":3000000000})", 7) == -1294967296; }},
        {"int from true", [] { return ReadField<int32_t>(R"({"v":true})", 7) == 0; }},
        {"int from null", [] { return ReadField<int32_t>(R"({"v":null})", 7) == 0; }},
        {"int from object", [] { return ReadField<int32_t>(R"({"v":{}})", 7) == 0; }},
        {"unsigned from beyond 2^32", [] { return ReadField<uint32_t>(R"({"v":1e12})", 7) == 4294967295u; }},
        {"unsigned from NaN", [] { return ReadField<uint32_t>(R"({"v":NaN})", 7) == 0; }},
        {"SInt16 low bits", [] { return ReadField<int16_t>(R"({"v":65537})", 7) == 1; }},
        {"bool from string true", [] { return ReadField<bool>(R"({"v":"true"})", false) == true; }},
        {"bool from string True", [] { return ReadField<bool>(R"({"v":"True"})", true) == false; }},
        {"bool from string true and more", [] { return ReadField<bool>(R"({"v":"true\u0000"})", true) == false; }},
        {"bool from 2", [] { return ReadField<bool>(R"({"v":2})", false) == true; }},
        {"bool from 0.0", [] { return ReadField<bool>(R"({"v":0.0})", true) == false; }},
        {"bool from null", [] { return ReadField<bool>(R"({"v":null})", true) == false; }},
        {"UInt8 true with 0x100", [] { return ReadField<uint8_t>(R"({"v":true})", 9, 0x100) == 1; }},
        {"UInt8 true without 0x100", [] { return ReadField<uint8_t>(R"({"v":true})", 9) == 0; }},
        {"UInt8 low bits", [] { return ReadField<uint8_t>(R"({"v":258})", 9) == 2; }},
        {"UInt8 from string", [] { return ReadField<uint8_t>(R"({"v":"300"})", 9) == 44; }},
        {"float from string stops at exponent", [] { return ReadField<float>(R"({"v":"1e3"})", 7.0f) == 1.0f; }},
        {"float from number", [] { return ReadField<float>(R"({"v":0.5})", 7.0f) == 0.5f; }},
        {"float from NaN", [] { return std::isnan(ReadField<float>(R"({"v":NaN})", 7.0f)); }},
        {"double from -Infinity", [] { return ReadField<double>(R"({"v":-Infinity})", 7.0) == -INFINITY; }},
        {"double from Inf", [] { return ReadField<double>(R"({"v":Inf})", 7.0) == INFINITY; }},
        {"double from true", [] { return ReadField<double>(R"({"v":true})", 7.0) == 0.0; }},
        {"SInt64 from integer", [] { return ReadField<int64_t>(R"({"v":-5000000000})", 7) == -5000000000LL; }},
        {"SInt64 from fraction", [] { return ReadField<int64_t>(R"({"v":1.5})", 7) == 0; }},
        {"SInt64 from string without hex flag", [] { return ReadField<int64_t>(R"({"v":"12"})", 7) == 0; }},
        {"SInt64 from hex with flag",
         [] { return ReadField<int64_t>(R"({"v":"0100000000000000"})", 7, 0x1000000) == 1; }},
        {"UInt64 from negative", [] { return ReadField<uint64_t>(R"({"v":-1})", 7) == 0; }},
        {"string from fraction", [] { return ReadField<std::string>(R"({"v":1.5})", "x") == "1.500000"; }},
        {"string from signed", [] { return ReadField<std::string>(R"({"v":-3})", "x") == "-3"; }},
        {"string from unsigned", [] { return ReadField<std::string>(R"({"v":3000000000})", "x") == "3000000000"; }},
        {"string from 64-bit", [] { return ReadField<std::string>(R"({"v":-5000000000})", "x") == "-5000000000"; }},
        {"string from false", [] { return ReadField<std::string>(R"({"v":false})", "x") == "false"; }},
        {"string from array", [] { return ReadField<std::string>(R"({"v":[1]})", "x").empty(); }},
        {"string with NUL", [] { return ReadField<std::string>(R"({"v":"a\u0000b"})", "x") == std::string("a\0b", 3); }},
        {"engine string", [] { return ReadField<core::string>(R"({"v":"text"})", core::string("x")) == "text"; }},
    };
    // EXPECT keeps the loop going, so one run reports each conversion that fails.
    for (const ConversionCase& c : cases)
        EXPECT_TRUE(c.check()) << c.what;
}

TEST(JSONRead, MissingMemberLeavesFieldAndFoundFlag)
{
    // Starts as true, so the false below must have been written by the lookup.
    bool found = true;
    EXPECT_EQ(ReadField<int32_t>("{}", 7, 0, &found), 7);
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadField<int32_t>(R"({"V":1})", 7, 0, &found), 7) << "names are case-sensitive";
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadField<int32_t>(R"({"v":1})", 7, 0, &found), 1);
    EXPECT_TRUE(found);
    // A named transfer on a node that is not an object reads nothing.
    EXPECT_EQ(ReadField<int32_t>("[1,2]", 7, 0, &found), 7);
    // The root is an array here. A lookup by name does not fall back to taking its next element
    // for a plain field.
    EXPECT_FALSE(found);
}

TEST(JSONRead, SkipsMarkedFieldsOnlyWithTheTransferFlag)
{
    int32_t value = 7;
    // Two bits have to meet for a field to be skipped: 0x80000 in the field's meta flags and 0x2
    // in the reader's flags. The second reader has the same field and text but no 0x2, and it
    // reads the 1.
    JSONRead skipping(R"({"v":1})", 0x2);
    skipping.Transfer(value, "v", 0x80000);
    EXPECT_EQ(value, 7);
    JSONRead reading(R"({"v":1})", 0);
    reading.Transfer(value, "v", 0x80000);
    EXPECT_EQ(value, 1);
}

TEST(JSONRead, ArrayMembers)
{
    // Declared before the reader, so that it also catches what is logged while the text is parsed.
    LogCapture log;
    // Both vectors start with two elements, which separates an array that was emptied from one
    // that was left alone.
    std::vector<int32_t> fromNull{1, 2};
    std::vector<int32_t> fromNumber{1, 2};
    dynamic_array<float> floats(kMemTempAlloc);
    std::vector<uint8_t> bools;
    JSONRead reader(R"({"a":null,"b":3,"c":[1,2.5,"3"],"d":[true,false,2]})", 0);
    // A null is a valid empty array: the vector is cleared, the member counts as found and nothing
    // is logged.
    reader.TransferArray(fromNull, "a");
    EXPECT_TRUE(fromNull.empty());
    EXPECT_TRUE(reader.LastMemberFound());
    EXPECT_TRUE(log.Lines().empty());
    // A number is a wrong kind of node: the vector keeps its elements and one message is logged.
    // The member still counts as found, so that flag says nothing about whether the value could be
    // used.
    reader.TransferArray(fromNumber, "b");
    EXPECT_EQ(fromNumber, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(reader.LastMemberFound());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Unexpected node type."), std::string::npos);
    EXPECT_EQ(log.Levels()[0], 0);
    // Elements go through the same conversions as single fields, so the string "3" becomes 3.0
    // among numbers.
    reader.TransferArray(floats, "c");
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[1], 2.5f);
    EXPECT_EQ(floats[2], 3.0f);
    // The array's meta flags apply to its elements.
    reader.TransferArray(bools, "d", 0x100);
    // With 0x100 passed down, true gives 1; without it a UInt8 reads true as 0. The number 2 is
    // kept as 2 and not reduced to 1.
    EXPECT_EQ(bools, (std::vector<uint8_t>{1, 0, 2}));
}

// Unnamed transfers on an array node take its elements in order; every node entered has its
// own position, so a second array starts at its first element.
struct Pair
{
    int32_t first = 0;
    int32_t second = 0;
    static const char* GetTypeString() { return "Pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A null name asks for the next element of the current array, so the order of these two
        // lines decides which number goes where.
        transfer.Transfer(first, nullptr);
        transfer.Transfer(second, nullptr);
    }
};

TEST(JSONRead, UnnamedTransfersTakeEachArrayFromItsStart)
{
    JSONRead reader("[[1,2],[3,4],[5,6]]", 0);
    Pair a, b;
    std::vector<int32_t> c;
    // Two positions are at work: the root's moves from [1,2] to [3,4] to [5,6] over three calls,
    // while the one inside each pair starts again at 0. With one shared position, b would not
    // begin at 3.
    reader.Transfer(a, nullptr);
    reader.Transfer(b, nullptr);
    reader.TransferArray(c, nullptr);
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.second, 2);
    EXPECT_EQ(b.first, 3);
    EXPECT_EQ(b.second, 4);
    EXPECT_EQ(c, (std::vector<int32_t>{5, 6}));
    // The root's three elements are used up. A fourth lookup finds nothing, so the 9 stays and the
    // found flag turns false.
    int32_t past = 9;
    reader.Transfer(past, nullptr);
    EXPECT_EQ(past, 9);
    EXPECT_FALSE(reader.LastMemberFound());
}

// Asks for the version from inside its own Transfer, because the version belongs to the object
// being read at that moment, not to the reader as a whole.
struct Versioned
{
    int version = 0;
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { version = transfer.GetDataVersion(); }
};

TEST(JSONRead, DataVersionFromStringNumberOrAbsence)
{
    // A number is cut to an integer (2.7 gives 2) and a string is parsed. A member of an unusable
    // kind gives 0, which differs from an absent member, where the version is 1.
    const std::pair<const char*, int> cases[] = {
        {R"({"v":{"serializedVersion":"2"}})", 2},
        {R"({"v":{"serializedVersion":2}})", 2},
        {R"({"v":{"serializedVersion":2.7}})", 2},
        {R"({"v":{"serializedVersion":true}})", 0},
        {R"({"v":{}})", 1},
    };
    for (const auto& [text, expected] : cases)
    {
        Versioned value;
        JSONRead reader(text, 0);
        reader.Transfer(value, "v");
        EXPECT_EQ(value.version, expected) << text;
    }
}

// The type string is the key under which old names are looked up, so it has to equal the first
// argument of Register in the test below.
struct Renamed
{
    int32_t current = 0;
    static const char* GetTypeString() { return "JSONRenamedRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(current, "m_Current"); }
};

TEST(JSONRead, OldMemberNamesFillTheField)
{
    TransferConversionRegistry renames;
    // The arguments are the type, the old name and the current name. The text holds no m_Current,
    // so the lookup goes on to m_Old and finds 5.
    renames.Register("JSONRenamedRecord", "m_Old", "m_Current");
    Renamed value;
    JSONRead reader(R"({"r":{"m_Old":5}})", 0);
    // Has to come before the transfer, since old names are looked up while members are being read.
    reader.SetRenameRegistry(&renames);
    reader.Transfer(value, "r");
    EXPECT_EQ(value.current, 5);
    // At the root there is no enclosing type, so no old name applies.
    int32_t root = 3;
    JSONRead rootReader(R"({"m_Old":5})", 0);
    rootReader.SetRenameRegistry(&renames);
    // The same registry and old name are present, but an int transferred at the root has no type
    // string around it to look up, so the 3 stays.
    rootReader.Transfer(root, "m_Current");
    EXPECT_EQ(root, 3);
}

TEST(JSONRead, FindMemberLooksUpObjectMembersAndStepsThroughArrays)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool found;
    };
    const std::vector<Case> cases = {
        {R"({"a":1,"b":2})", "b", true},
        {R"({"a":1})", "A", false},   // names compare byte for byte
        {R"({"a":1})", nullptr, false}, // an object needs a name
        {R"(5)", "a", false},           // neither object nor array
        {R"([])", "a", false},          // past the last element
    };
    for (const Case& c : cases)
    {
        // A new reader for each case, because a lookup on an array moves its position and would
        // affect the next one.
        JSONRead reader(c.text, 0);
        EXPECT_EQ(reader.FindMemberInCurrentNode(c.name) != nullptr, c.found) << c.text;
    }
    // A null parent node is accepted and gives null.
    EXPECT_EQ(JSONRead("{}", 0).FindMember(nullptr, "a"), nullptr);

    // On an array the name is ignored and each lookup takes the next element.
    JSONRead reader(R"([1,2])", 0);
    // Neither the name "x" nor the null name matters on an array. The two calls return different
    // nodes, and the third is past the end and returns null.
    const JSONRead::Node* first = reader.FindMemberInCurrentNode("x");
    const JSONRead::Node* second = reader.FindMemberInCurrentNode(nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(reader.FindMemberInCurrentNode("x"), nullptr);
}

TEST(JSONRead, TextThatDoesNotParseLogsOnceAndKeepsFields)
{
    LogCapture log;
    // The member name has no quotes, so parsing stops at the v, which is offset 1 just after the
    // brace.
    JSONRead reader("{v:1}", 0);
    EXPECT_FALSE(reader.DidParse());
    int32_t value = 7;
    reader.Transfer(value, "v");
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(reader.LastMemberFound());
    // Counted after the transfer as well as the parse: reading from a failed document adds no
    // second message.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("JSON parse error: Missing a name for object member. (at offset 1)."), std::string::npos)
        << log.Lines()[0];
    JSONRead good("{}", 0);
    EXPECT_TRUE(good.DidParse());
}

TEST(JSONRead, InSituParsingUsesTheBuffer)
{
    // A writable array rather than a pointer to a literal, because in-situ parsing decodes strings
    // inside the buffer it is given. The buffer must also outlive the reader.
    char text[] = R"({"v":"in place"})";
    JSONRead reader(text, 0, 1, true);
    std::string value;
    reader.Transfer(value, "v");
    EXPECT_EQ(value, "in place");
}

TEST(JSONRead, DeepNestingNeitherRecursesNorCrashes)
{
    // Opens 200000 arrays and closes them again. Code that called itself once per level could run
    // out of stack here, in parsing or when the document is freed.
    std::string text(200000, '[');
    text.append(200000, ']');
    JSONRead reader(text.c_str(), 0);
    EXPECT_TRUE(reader.DidParse());
    std::vector<int32_t> values{1};
    reader.TransferArray(values, nullptr);
    // The root has one element, itself an array. An array converts to 0 as an int, so the vector
    // goes from {1} to {0} and the deeper levels are not entered.
    EXPECT_EQ(values, (std::vector<int32_t>{0}));
}
} // namespace
