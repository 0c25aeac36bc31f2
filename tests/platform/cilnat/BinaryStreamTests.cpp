// The class library's binary writer and reader over memory streams, and arrays of rank 2
// and 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestClasses.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/MultiArray.h"

namespace
{
using cilnat::Ref;
using namespace System::IO;
using System::String;

// Returns the class name of the runtime exception that f raises, or an empty text when it raises
// none, so a single comparison checks both that it raised and what it raised. Other C++ exceptions
// pass through.
template<class F>
std::string BinRaised(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException()->GetClass()->fullName;
    }
    return "";
}

std::vector<uint8_t> BinWritten(Ref<MemoryStream> stream)
{
    Ref<cilnat::Array<uint8_t>> bytes = stream->ToArray();
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

Ref<BinaryReader> BinReaderOver(const std::vector<uint8_t>& bytes)
{
    Ref<cilnat::Array<uint8_t>> array = cilnat::Array<uint8_t>::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->begin());
    return cilnat::NewObject<BinaryReader>(MemoryStream::New(array));
}

TEST(ClassLibraryBinaryStreams, WritesTheClassLibrarysEncodings)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets its writer as the argument.
        void (*write)(Ref<BinaryWriter>);
        std::vector<uint8_t> bytes;
    };
    // Numbers are little endian. The count before a text is in bytes, not characters: h and e
    // acute take 1 + 2 = 3. A 7-bit count puts its low bits first with the high bit meaning more
    // follows, so 200 becomes 0x48 | 0x80 = 0xC8, then 1. The decimal's flags come last, with the
    // scale of 1 in their third byte, making 15 into 1.5.
    const Case cases[] = {
        {"int32", [](Ref<BinaryWriter> w) { w->Write(int32_t(-2)); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int64", [](Ref<BinaryWriter> w) { w->Write(int64_t(1) << 40); }, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"float", [](Ref<BinaryWriter> w) { w->Write(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"bool", [](Ref<BinaryWriter> w) { w->Write(true); }, {0x01}},
        {"char A", [](Ref<BinaryWriter> w) { w->Write(u'A'); }, {0x41}},
        {"char e acute", [](Ref<BinaryWriter> w) { w->Write(u'\u00e9'); }, {0xC3, 0xA9}},
        {"lone surrogate", [](Ref<BinaryWriter> w) { w->Write(char16_t(0xD800)); }, {0xEF, 0xBF, 0xBD}},
        {"text", [](Ref<BinaryWriter> w) { w->Write(String::New("h\u00e9")); }, {0x03, 0x68, 0xC3, 0xA9}},
        {"200-byte count", [](Ref<BinaryWriter> w) { w->Write7BitEncodedInt(200); }, {0xC8, 0x01}},
        {"decimal 1.5", [](Ref<BinaryWriter> w) { w->WriteDecimal(15, 0, 0, 1 << 16); }, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<MemoryStream> stream = MemoryStream::New();
        c.write(cilnat::NewObject<BinaryWriter>(stream));
        EXPECT_EQ(BinWritten(stream), c.bytes) << c.name;
    }
    Ref<MemoryStream> stream = MemoryStream::New();
    EXPECT_EQ(BinRaised([&] { cilnat::NewObject<BinaryWriter>(stream)->Write(Ref<String>()); }), "System.ArgumentNullException");
}

TEST(ClassLibraryBinaryStreams, ReadsBackAndStopsAtTheEnd)
{
    Ref<MemoryStream> stream = MemoryStream::New();
    Ref<BinaryWriter> writer = cilnat::NewObject<BinaryWriter>(stream);
    // The reads below must follow the order and types of these writes, since the untagged
    // encodings shown above do not say what a value is.
    writer->Write(int32_t(123456));
    writer->Write(2.5);
    writer->Write(u'\u00e9');
    // 300 characters need a count of two bytes, 0xAC 0x02, so the reader has to join the parts of
    // a count.
    writer->Write(String::New(std::string(300, 'x')));
    writer->Write(uint16_t(65535));
    Ref<BinaryReader> reader = BinReaderOver(BinWritten(stream));
    EXPECT_EQ(reader->ReadInt32(), 123456);
    EXPECT_EQ(reader->ReadDouble(), 2.5);
    EXPECT_EQ(reader->ReadChar(), u'\u00e9');
    EXPECT_EQ(reader->ReadString()->Length(), 300);
    EXPECT_EQ(reader->ReadUInt16(), 65535);
    EXPECT_EQ(BinRaised([&] { reader->ReadByte(); }), "System.IO.EndOfStreamException");

    // A text count past the end fails before the text is allocated; a count of six bytes is
    // no count.
    EXPECT_EQ(BinRaised([&] { BinReaderOver({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x61})->ReadString(); }), "System.IO.EndOfStreamException");
    // Five groups of seven bits already cover 32 bits, so a fifth byte that still says more
    // follows is refused.
    EXPECT_EQ(BinRaised([&] { BinReaderOver({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})->Read7BitEncodedInt(); }), "System.FormatException");
    // ReadBytes gives the bytes that are left when fewer remain than asked for, whereas ReadByte
    // at the end raises.
    EXPECT_EQ(BinReaderOver({1, 2, 3})->ReadBytes(10)->Length(), 3);
}

TEST(ClassLibraryMultiArrays, ShapeIndexingAndLimits)
{
    auto grid = cilnat::MultiArray<int32_t, 2>::New({2, 3});
    EXPECT_EQ(grid->Length(), 6);
    EXPECT_EQ(cilnat::ArrayRank(grid.Get()), 2);
    EXPECT_EQ(grid->GetLength(0), 2);
    EXPECT_EQ(grid->GetLength(1), 3);
    EXPECT_EQ(std::string(grid->GetClass()->fullName), "System.Int32[,]");
    // Element (1, 2) of a 2 by 3 grid lies at 1 * 3 + 2 = 5 in the flat storage.
    grid->operator()(1, 2) = 9;
    EXPECT_EQ(grid->begin()[5], 9);   // the last index fastest
    // Each index is checked against its own dimension. Column 3 of row 0 would otherwise land on
    // flat element 3, which exists but belongs to row 1.
    EXPECT_EQ(BinRaised([&] { grid->operator()(0, 3); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(BinRaised([&] { grid->GetLength(2); }), "System.IndexOutOfRangeException");
    auto names = cilnat::MultiArray<Ref<String>, 3>::New({1, 2, 2});
    // With lengths 1, 2 and 2 the flat position is (0 * 2 + 1) * 2 + 1 = 3.
    names->operator()(0, 1, 1) = String::New("z");
    EXPECT_EQ(names->begin()[3]->ToUtf8(), "z");
    EXPECT_EQ(BinRaised([] { cilnat::MultiArray<int32_t, 2>::New({-1, 2}); }), "System.OverflowException");
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the size has to be rejected rather
    // than taken as an empty array.
    EXPECT_EQ(BinRaised([] { cilnat::MultiArray<int32_t, 2>::New({65536, 65536}); }), "System.OutOfMemoryException");
    EXPECT_EQ(cilnat::ArrayRank(cilnat::Array<int32_t>::New(3).Get()), 1);
}
} // namespace
