// The JSON writer: the printed form of each scalar, member order, printing styles, escapes,
// and documents that read back equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scriptdata/json/JSONWrite.h"
#include "support/LogCapture.h"

namespace
{
// Drives JSONWrite through its transfer calls and compares the printed text exactly, so a change
// in spacing, number format or member order fails here. WriteOne puts one value under the key "v"
// in a fresh writer and returns the whole document, which is what the scalar checks compare. Other
// tests hold the writer themselves, since they need several members, constructor flags or a root
// that isn't an object. Everything has one Transfer method that both JSONWrite and JSONRead run,
// so the round trip visits the same keys with the same flags in both directions.
template<class T>
std::string WriteOne(T value, uint32_t metaFlags = 0)
{
    JSONWrite writer;
    writer.Transfer(value, "v", metaFlags);
    core::string text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

TEST(JSONWrite, ScalarForms)
{
    // The digits are those of the float nearest to 0.1 after widening to double, not the shorter
    // text a double 0.1 could have.
    EXPECT_EQ(WriteOne(0.1f), R"({"v":0.10000000149011612})");
    EXPECT_EQ(WriteOne(1.0f), R"({"v":1.0})");
    EXPECT_EQ(WriteOne(0.0), R"({"v":0.0})");
    EXPECT_EQ(WriteOne(NAN), R"({"v":NaN})");
    EXPECT_EQ(WriteOne(-INFINITY), R"({"v":-Infinity})");
    // With 0x100 a byte prints as a boolean and every nonzero value counts as true; the same 2
    // without the flag stays a number.
    EXPECT_EQ(WriteOne(uint8_t(2), 0x100), R"({"v":true})");
    EXPECT_EQ(WriteOne(uint8_t(0), 0x100), R"({"v":false})");
    EXPECT_EQ(WriteOne(uint8_t(2)), R"({"v":2})");
    EXPECT_EQ(WriteOne(true), R"({"v":true})");
    EXPECT_EQ(WriteOne(int16_t(-3)), R"({"v":-3})");
    EXPECT_EQ(WriteOne(uint32_t(4000000000u)), R"({"v":4000000000})");
    // 0x1000000 prints the eight bytes as quoted hex, lowest byte first: 1 becomes 01 followed by
    // seven 00. The -1 can't show that order, as its bytes are all ff.
    EXPECT_EQ(WriteOne(int64_t(-1), 0x1000000), R"({"v":"ffffffffffffffff"})");
    EXPECT_EQ(WriteOne(uint64_t(1), 0x1000000), R"({"v":"0100000000000000"})");
    EXPECT_EQ(WriteOne(int64_t(-5000000000LL)), R"({"v":-5000000000})");
    EXPECT_EQ(WriteOne(std::string("a\"b\nc\x01")), R"({"v":"a\"b\nc\u0001"})");
}

TEST(JSONWrite, EmptyWriterPrintsAnEmptyObject)
{
    JSONWrite writer;
    core::string compact, pretty;
    writer.OutputToString(compact);
    writer.OutputToString(pretty, true);
    EXPECT_EQ(compact, "{}");
    EXPECT_EQ(pretty, "{}");
}

TEST(JSONWrite, MembersInCallOrderCompactAndPretty)
{
    JSONWrite writer;
    int32_t five = 5;
    float half = 0.5f;
    std::vector<int32_t> empty;
    std::vector<int32_t> list{1, 2};
    writer.Transfer(five, "a");
    writer.Transfer(half, "b");
    // A repeated key is kept as a second member, neither merged nor replaced.
    writer.Transfer(five, "a");
    writer.TransferArray(empty, "e");
    writer.TransferArray(list, "l");
    core::string compact, pretty;
    writer.OutputToString(compact);
    writer.OutputToString(pretty, true);
    EXPECT_EQ(compact, R"({"a":5,"b":0.5,"a":5,"e":[],"l":[1,2]})");
    EXPECT_EQ(pretty, "{\n    \"a\": 5,\n    \"b\": 0.5,\n    \"a\": 5,\n    \"e\": [],\n    \"l\": [\n        1,\n        2\n    ]\n}");
}

TEST(JSONWrite, SkipsMarkedFieldsOnlyWithTheTransferFlag)
{
    int32_t value = 1;
    JSONWrite skipping(0x2);
    // Leaving a field out takes both halves: 0x2 given to the writer and 0x80000 on the field.
    skipping.Transfer(value, "v", 0x80000);
    JSONWrite writing(0);
    writing.Transfer(value, "v", 0x80000);
    core::string skipped, written;
    skipping.OutputToString(skipped);
    writing.OutputToString(written);
    EXPECT_EQ(skipped, "{}");
    EXPECT_EQ(written, R"({"v":1})");
}

TEST(JSONWrite, VersionAndStringValueOnAScalarAreRejected)
{
    LogCapture log;
    JSONWrite writer;
    writer.SetVersion(3);
    // The string replaces the root, so the version set before it is gone from the output, and the
    // one set after it leaves the string as it is.
    writer.SetStringValue("replaced");
    writer.SetVersion(2);
    core::string text;
    writer.OutputToString(text);
    EXPECT_EQ(text, R"("replaced")");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Unexpected node type."), std::string::npos);
    JSONWrite noText;
    // A null string is written as an empty one. The reused text also shows that output replaces
    // what the string held before.
    noText.SetStringValue(nullptr);
    noText.OutputToString(text);
    EXPECT_EQ(text, R"("")");
    // Into an array the version is one more element.
    JSONWrite listed;
    listed.TransferNode("a", 0, [&] {
        // Has to come before SetVersion, which acts on the kind of node it finds.
        listed.MakeCurrentArray();
        listed.SetVersion(2);
    });
    listed.OutputToString(text);
    EXPECT_EQ(text, R"({"a":["2"]})");
}

// Every field kind, written and read back.
struct Everything
{
    bool b = false;
    uint8_t u8 = 0, flag = 0;
    int8_t s8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t i = 0;
    uint32_t u = 0;
    int64_t s64 = 0, hex = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string s;
    core::string engineText;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    std::vector<uint8_t> flags;

    static const char* GetTypeString() { return "Everything"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(b, "b");
        t.Transfer(u8, "u8");
        t.Transfer(flag, "flag", 0x100);
        t.Transfer(s8, "s8");
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(i, "i");
        t.Transfer(u, "u");
        t.Transfer(s64, "s64");
        t.Transfer(hex, "hex", 0x1000000);
        t.Transfer(u64, "u64");
        t.Transfer(f, "f");
        t.Transfer(d, "d");
        t.Transfer(s, "s");
        t.Transfer(engineText, "engineText");
        t.TransferArray(ints, "ints");
        t.TransferArray(texts, "texts");
        t.TransferArray(flags, "flags", 0x100);
    }
    // Lists the fields by hand: a new field has to be added here as well as in Transfer, or its
    // loss in the round trip goes unnoticed. Floats are compared exactly, so the printed digits
    // must restore the same value.
    bool operator==(const Everything& o) const
    {
        return b == o.b && u8 == o.u8 && flag == o.flag && s8 == o.s8 && s16 == o.s16 && u16 == o.u16 && i == o.i &&
               u == o.u && s64 == o.s64 && hex == o.hex && u64 == o.u64 && f == o.f && d == o.d && s == o.s &&
               engineText == o.engineText && ints == o.ints && texts == o.texts && flags == o.flags;
    }
};

TEST(JSONWrite, EverythingWrittenReadsBackEqual)
{
    // Each value below differs from the field's default, so a field that isn't read back makes the
    // comparison fail.
    Everything out;
    out.b = true;
    out.u8 = 200;
    // Stays within 0 and 1, because under 0x100 a 2 would print as true and its number would be
    // lost.
    out.flag = 1;
    out.s8 = -100;
    out.s16 = -30000;
    out.u16 = 60000;
    out.i = -2000000000;
    out.u = 4000000000u;
    out.s64 = -9000000000000000000LL;
    // Eight different bytes, so a writer and reader that disagree on byte order can't pass.
    out.hex = 0x0123456789abcdefLL;
    out.u64 = 18000000000000000000ULL;
    out.f = 0.1f;
    out.d = 1.0 / 3.0;
    out.s = "quote \" backslash \\ tab \t";
    out.engineText = "ünïcødé";
    out.ints = {1, -2, 3};
    out.texts = {"x", ""};
    out.flags = {1, 0, 1};
    for (bool pretty : {false, true})
    {
        JSONWrite writer;
        writer.Transfer(out, "record");
        core::string text;
        writer.OutputToString(text, pretty);
        Everything in;
        JSONRead reader(text.c_str(), 0);
        reader.Transfer(in, "record");
        EXPECT_TRUE(in == out) << text.c_str();
    }
}
} // namespace
