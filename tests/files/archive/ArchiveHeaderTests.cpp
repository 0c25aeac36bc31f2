/*
 * The tests build archives in memory, through the writer or byte by byte, and open them with
 * OpenReader to check the result code, the parsed header, the nodes, the blocks and the log.
 * SmallArchive supplies a good archive, and PutU32At together with the field offsets damages
 * copies of it one field at a time. A refusal comes back either as -1 with one logged header error
 * or as 1 without that error, and the tests keep the two apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveTestSupport.h"
#include "files/archive/ArchiveWriter.h"
#include "support/LogCapture.h"

using namespace archivetest;

namespace
{
// Log lines are counted against this exact text, so the file name in it has to be the one the
// reader reports for an archive opened from memory.
const char* kHeaderError = "Unable to read header from archive file: test.tolva3d";

// Writes two files of 3000 and 70000 bytes. If content is given, it receives both files joined in
// order, which is what the uncompressed stream must hold, so sub/b.bin begins at offset 3000 in
// it.
std::vector<uint8_t> SmallArchive(const ArchiveWriterOptions& options, std::vector<uint8_t>* content = nullptr)
{
    TolvaFSArchiveWriter writer(options);
    std::vector<uint8_t> a = MakeData(3000, 1), b = MakeData(70000, 2);
    writer.AddFile("level0", a.data(), a.size(), kArchiveNodeSerializedFile);
    writer.AddFile("sub/b.bin", b.data(), b.size());
    std::vector<uint8_t> out;
    // An EXPECT, because gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value. After a failed write the caller still gets whatever out holds.
    EXPECT_TRUE(writer.Write(out));
    if (content)
    {
        *content = a;
        content->insert(content->end(), b.begin(), b.end());
    }
    return out;
}

// Overwrites four bytes in place, highest byte first: 7 becomes 00 00 00 07. There is no bounds
// check, so at + 4 must not pass the end of bytes.
void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Offsets of the fields of a default "TolvaFS" header.
constexpr size_t kVersionAt = 8;
// The strings are counted with their ending zero: "TolvaFS" 8, "5.x.x" 6, "2017.3.1f1" 11. With
// the 4-byte version this gives 29. Another signature or version string moves this field and those
// after it.
constexpr size_t kSizeAt = 8 + 4 + 6 + 11;
// The size field is 64 bits wide, so this one is at 37, the next two at 41 and 45, and the header
// ends at 49.
constexpr size_t kCompressedInfoAt = kSizeAt + 8;
constexpr size_t kUncompressedInfoAt = kCompressedInfoAt + 4;
constexpr size_t kFlagsAt = kUncompressedInfoAt + 4;
} // namespace

TEST(ArchiveHeader, StandardHeaderIs49BytesAndPlacesTheData)
{
    for (bool atEnd : {false, true})
    {
        ArchiveWriterOptions options;
        options.blocksInfoAtEnd = atEnd;
        std::vector<uint8_t> content;
        std::vector<uint8_t> bytes = SmallArchive(options, &content);
        ReaderHolder h;
        int result;
        h.reader = OpenReader(bytes, &result);
        ASSERT_EQ(result, kArchiveHeaderOk);
        const ArchiveHeader& header = h.reader->GetHeader();
        EXPECT_EQ(header.HeaderLength(), 49u);
        EXPECT_STREQ(header.signature.c_str(), "TolvaFS");
        EXPECT_EQ(header.version, 6u);
        EXPECT_STREQ(header.playerVersion.c_str(), "5.x.x");
        EXPECT_STREQ(header.engineVersion.c_str(), "2017.3.1f1");
        EXPECT_EQ(header.size, bytes.size());
        // With the blocks-info at the end, the data follows the header at once. Otherwise the
        // compressed blocks-info lies between them and pushes the data back by its size.
        EXPECT_EQ(h.reader->GetDataOffset(), atEnd ? 49u : 49u + header.compressedBlocksInfoSize);
        EXPECT_EQ((header.flags & 0x80) != 0, atEnd);
        // The low six bits hold the compression type of the blocks-info; the bits above are
        // separate flags, such as 0x80 for its place at the end.
        EXPECT_EQ(header.flags & 0x3F, uint32_t(kCompressionLz4));
        ASSERT_EQ(h.reader->GetNodes().size(), 2u);
        EXPECT_STREQ(h.reader->GetNodes()[1].path.c_str(), "sub/b.bin");
        EXPECT_EQ(h.reader->GetNodes()[1].offset, 3000u);
        EXPECT_EQ(h.reader->GetNodes()[0].flags, uint32_t(kArchiveNodeSerializedFile));
        EXPECT_TRUE(h.reader->IsDirectoryKnown());

        std::vector<uint8_t> out(content.size());
        uint64_t got = 0;
        ASSERT_TRUE(h.reader->Read(0, out.size(), out.data(), &got));
        EXPECT_EQ(got, content.size());
        EXPECT_EQ(out, content);
        h.reader->Release();
        // The read above needed no Acquire, because a successful open already holds the file. One
        // Release is enough to bring the count to zero.
        EXPECT_EQ(h.reader->GetOpenCount(), 0);
    }
}

TEST(ArchiveHeader, HeaderDefaultsBeforeAnyRead)
{
    ArchiveHeader header;
    EXPECT_STREQ(header.signature.c_str(), "TolvaFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_STREQ(header.playerVersion.c_str(), "5.x.x");
    EXPECT_STREQ(header.engineVersion.c_str(), "2017.3.1f1");
    EXPECT_EQ(header.size, 0u);
    EXPECT_EQ(header.flags, 0u);
    // The strings are the same defaults that give 49 bytes, so the two extra bytes come from this
    // flag alone.
    header.flags = 0x100;
    EXPECT_EQ(header.HeaderLength(), 51u);
}

// Version 6 decides the format here, not the signature: the reader reports "TolvaFS" and does not
// treat LZMA data as carrying a length field, as it does for a version 3 "TolvaWeb" archive. The
// signature is one byte longer than the usual one, so the offsets above do not fit these bytes.
TEST(ArchiveHeader, RenamedWebArchiveOfVersion6ReadsAsTolvaFS)
{
    for (bool lengthFlag : {false, true})
    {
        ArchiveWriterOptions options;
        options.signature = "TolvaWeb";
        options.oldWebPluginHeaderLength = lengthFlag;
        std::vector<uint8_t> content;
        std::vector<uint8_t> bytes = SmallArchive(options, &content);
        ReaderHolder h;
        int result;
        h.reader = OpenReader(bytes, &result);
        ASSERT_EQ(result, kArchiveHeaderOk) << lengthFlag;
        EXPECT_STREQ(h.reader->GetHeader().signature.c_str(), "TolvaFS");
        EXPECT_EQ(h.reader->GetNodes().size(), 2u);
        EXPECT_FALSE(h.reader->SkipsLzmaLengthField());
        std::vector<uint8_t> out(content.size());
        uint64_t got = 0;
        ASSERT_TRUE(h.reader->Read(0, out.size(), out.data(), &got));
        EXPECT_EQ(out, content);
    }
}

TEST(ArchiveHeader, RefusedHeadersReportTheirKind)
{
    ArchiveWriterOptions plain;
    // A stored blocks-info lies in the file as plain bytes, so the cases below can patch the block
    // count and block sizes directly.
    plain.blocksInfoCompression = kCompressionNone;
    const std::vector<uint8_t> base = SmallArchive(plain);
    // Read from the archive rather than written as a number, so the case with one byte less than
    // this stays right if the section changes size.
    const uint32_t infoSize = (uint32_t(base[kCompressedInfoAt]) << 24) | (uint32_t(base[kCompressedInfoAt + 1]) << 16) |
                              (uint32_t(base[kCompressedInfoAt + 2]) << 8) | base[kCompressedInfoAt + 3];
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;
        const char* extraMessage;
    };
    std::vector<Case> cases;
    // Each case edits its own copy of base, so no damage carries over from one case to the next.
    auto patched = [&](const char* name, auto&& edit, int expected, const char* extra = nullptr) {
        std::vector<uint8_t> b = base;
        edit(b);
        cases.push_back({name, std::move(b), expected, extra});
    };
    patched("version 7", [](std::vector<uint8_t>& b) { PutU32At(b, kVersionAt, 7); }, -1);
    patched("uncompressed info smaller than compressed",
            [&](std::vector<uint8_t>& b) { PutU32At(b, kUncompressedInfoAt, infoSize - 1); }, -1);
    // Only seven bytes are replaced. The zero at index 7 stays, so this is a well-formed but
    // unknown name.
    patched("unknown signature", [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "TolvaXY", 7); }, -1);
    // 13 bytes is the length of "TolvaArchive" with its ending zero, the longest signature in
    // these tests, and none of them is zero now.
    patched("signature without end", [](std::vector<uint8_t>& b) { std::memset(b.data(), 'T', 13); }, -1);
    patched("blocks-info type 4",
            [](std::vector<uint8_t>& b) { PutU32At(b, kFlagsAt, 0x40 | 4); }, -1,
            "Decompressing this format (4) is not supported on this platform.");
    // 63 is the largest type the six-bit field can hold.
    patched("blocks-info type 63",
            [](std::vector<uint8_t>& b) { PutU32At(b, kFlagsAt, 0x40 | 63); }, -1,
            "Decompressing this format (63) is not supported on this platform.");
    patched("blocks-info at the end with size 0",
            [](std::vector<uint8_t>& b) {
                PutU32At(b, kFlagsAt, 0x40 | 0x80);
                PutU32At(b, kSizeAt, 0);
                PutU32At(b, kSizeAt + 4, 0);
            },
            1);
    patched("blocks-info beyond the file",
            [&](std::vector<uint8_t>& b) {
                // Both sizes are raised together. Raising only the compressed one would make the
                // uncompressed size the smaller of the two, which is the different error tested
                // above with result -1.
                PutU32At(b, kCompressedInfoAt, 0x7FFFFFFF);
                PutU32At(b, kUncompressedInfoAt, 0x7FFFFFFF);
            },
            1);
    // The first block's uncompressed size: after the 16-byte hash and the count.
    const size_t firstBlockAt = 49 + 16 + 4;
    patched("block larger than its codec can produce",
            [&](std::vector<uint8_t>& b) { PutU32At(b, firstBlockAt, 0xFFFFFFF0u); }, -1);
    // A block entry starts with the uncompressed size, and the compressed size follows four bytes
    // later. 0x00FFFFFF is about 16 million bytes, while the two files hold 73000.
    patched("block bytes beyond the file",
            [&](std::vector<uint8_t>& b) { PutU32At(b, firstBlockAt + 4, 0x00FFFFFFu); }, -1);
    patched("block count beyond the section", [&](std::vector<uint8_t>& b) { PutU32At(b, 49 + 16, 0x10000000u); }, 1);
    {
        std::vector<uint8_t> b = base;
        // The blocks-info sits before the data here, so the cut removes only block data. Header
        // and blocks-info are complete, and the result is -1 rather than the 1 of a header cut
        // short.
        b.resize(base.size() - 100); // data cut short
        cases.push_back({"data cut short", b, -1, nullptr});
        cases.push_back({"empty file", {}, 1, nullptr});
        // The strings end at byte 29, so only one byte of the size field is left.
        cases.push_back({"header cut short", std::vector<uint8_t>(base.begin(), base.begin() + 30), 1, nullptr});
    }
    // A compressed blocks-info claiming more than LZ4 can produce from it.
    {
        std::vector<uint8_t> b = SmallArchive(ArchiveWriterOptions());
        PutU32At(b, kUncompressedInfoAt, 0x7FFFFFF0u);
        cases.push_back({"blocks-info larger than its codec can produce", b, -1, nullptr});
    }

    for (const Case& c : cases)
    {
        // Created anew for each case and before the open, so the counts cover this case alone.
        LogCapture log;
        ReaderHolder h;
        int result;
        h.reader = OpenReader(c.bytes, &result);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(log.Count(kHeaderError), c.expected == -1 ? 1u : 0u) << c.name << ": " << log.Text();
        if (c.extraMessage)
        {
            EXPECT_EQ(log.Count(c.extraMessage), 1u) << c.name;
        }
        else if (c.expected == 1)
        {
            EXPECT_TRUE(log.Lines().empty()) << c.name << ": " << log.Text();
        }
        // A failed header gives the file back.
        EXPECT_EQ(h.reader->GetOpenCount(), 0) << c.name;
        // Also holds for the cases that fail on a block entry, after part of the blocks-info has
        // been read.
        EXPECT_TRUE(h.reader->GetBlocks().empty()) << c.name;
    }
}

TEST(ArchiveHeader, TolvaRawArchiveReadsItsDirectoryAndFlagsSerializedFiles)
{
    std::vector<OldArchiveFile> files = {
        {"level0", MakeData(5000, 4)},
        {"a.txt", MakeData(100, 5)},
        {"sharedassets0.assets", MakeData(7000, 6)},
        {"x.sharedAssets", MakeData(10, 7)},
        {"y.Assets", MakeData(10, 8)},
    };
    for (uint32_t version : {1u, 3u, 5u})
    {
        std::vector<uint8_t> bytes = WriteTolvaRawArchive(files, version);
        ReaderHolder h;
        int result;
        h.reader = OpenReader(bytes, &result);
        ASSERT_EQ(result, kArchiveHeaderOk) << version;
        EXPECT_STREQ(h.reader->GetHeader().signature.c_str(), "TolvaRaw");
        EXPECT_TRUE(h.reader->IsDirectoryKnown());
        const dynamic_array<ArchiveNode>& nodes = h.reader->GetNodes();
        ASSERT_EQ(nodes.size(), files.size());
        // In the order of files. Letter case matters: "x.sharedAssets" is flagged and "y.Assets"
        // is not.
        const uint32_t expectedFlags[] = {4, 0, 4, 4, 0};
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_STREQ(nodes[i].path.c_str(), files[i].path.c_str());
            EXPECT_EQ(nodes[i].flags, expectedFlags[i]) << files[i].path;
            std::vector<uint8_t> out(size_t(nodes[i].size));
            uint64_t got = 0;
            ASSERT_TRUE(h.reader->Read(nodes[i].offset, out.size(), out.data(), &got));
            EXPECT_EQ(out, files[i].bytes);
        }
        ASSERT_EQ(h.reader->GetBlocks().size(), 1u);
        EXPECT_EQ(h.reader->GetBlocks()[0].flags, 0x40);
        EXPECT_EQ(h.reader->GetCachedBlockCount(), 0u); // stored bytes bypass the cache
    }
}

TEST(ArchiveHeader, OldHeaderRefusesMoreLevelsBeforeStreamingThanLevels)
{
    std::vector<uint8_t> bytes = WriteTolvaRawArchive({{"level0", MakeData(10, 1)}}, 1);
    // version 1: sig(9) version(4) strings(6 + 11) minimum(4) header size(4), then the field.
    PutU32At(bytes, 9 + 4 + 17 + 8, 2);
    LogCapture log;
    ReaderHolder h;
    int result;
    h.reader = OpenReader(bytes, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.Count(kHeaderError), 1u);
}

// Fields whose value is known only later are written as 0, their position is remembered, and
// PutU32At fills them in afterwards.
TEST(ArchiveHeader, TolvaArchiveFormatReadsNodesAndBlocks)
{
    // Hand-made: the rest of the header at position 24, the directory after its fixed fields.
    std::vector<uint8_t> payload = MakeData(1000, 9);
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) { for (int i = 24; i >= 0; i -= 8) b.push_back(uint8_t(v >> i)); };
    auto u64 = [&](uint64_t v) { u32(uint32_t(v >> 32)); u32(uint32_t(v)); };
    auto str = [&](const char* s) { b.insert(b.end(), s, s + std::strlen(s) + 1); };
    str("TolvaArchive");
    u64(24);
    // Signature and position take 13 + 8 = 21 bytes; three zeros pad them up to the announced
    // position 24.
    b.resize(24, 0);
    u32(5);
    str("5.x.x");
    str("2017.3.1f1");
    b.resize(b.size() + 16, 0);
    u32(0);
    u32(0);
    size_t directoryField = b.size();
    u32(0);
    // Counted from position 24, where the rest of the header starts. The data offset patched in
    // below is counted from the start of the file.
    uint32_t directoryPosition = uint32_t(b.size() - 24);
    PutU32At(b, directoryField, directoryPosition);
    size_t dataOffsetField = b.size();
    u32(0);
    u32(2);
    u64(0), u64(600), u32(4), str("level0");
    u64(600), u64(400), u32(0), str("data/x.bin");
    u32(2); // blocks
    // Two blocks are described by three boundaries, and a block's size is the distance to the next
    // one: 600 - 0 = 600 and 1000 - 600 = 400. The last boundary only closes the second block.
    u64(0), u64(600), u64(1000);
    u64(0), u32(0), u32(0);
    u64(600), u32(0), u32(1);
    u64(1000), u32(0), u32(0);
    PutU32At(b, dataOffsetField, uint32_t(b.size()));
    b.insert(b.end(), payload.begin(), payload.end());

    ReaderHolder h;
    int result;
    h.reader = OpenReader(b, &result);
    ASSERT_EQ(result, kArchiveHeaderOk);
    // No such flag value is written in the bytes above; the reader sets it itself for this format,
    // for the header and for the blocks.
    EXPECT_EQ(h.reader->GetHeader().flags, 0x40u);
    ASSERT_EQ(h.reader->GetNodes().size(), 2u);
    EXPECT_STREQ(h.reader->GetNodes()[1].path.c_str(), "data/x.bin");
    ASSERT_EQ(h.reader->GetBlocks().size(), 2u);
    EXPECT_EQ(h.reader->GetBlocks()[1].flags, 0x40);
    EXPECT_EQ(h.reader->GetBlocks()[1].uncompressedSize, 400u);
    std::vector<uint8_t> out(1000);
    uint64_t got = 0;
    ASSERT_TRUE(h.reader->Read(0, 1000, out.data(), &got));
    EXPECT_EQ(out, payload);

    PutU32At(b, 24, 4); // version other than 5
    LogCapture log;
    ReaderHolder bad;
    bad.reader = OpenReader(b, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.Count(kHeaderError), 1u);
}

TEST(ArchiveHeader, NodePathSafety)
{
    struct Case
    {
        const char* path;
        bool safe;
    };
    // Only a whole path segment of "." or ".." is refused, so "a..b" and ".hidden" pass. Empty
    // segments are refused too, which covers a leading, doubled or trailing slash.
    const Case cases[] = {
        {"level0", true},          {"sub/dir/file.bin", true}, {"a..b", true},        {".hidden", true},
        {"", false},               {"/etc/passwd", false},     {"../level0", false},  {"sub/../../x", false},
        {"./level0", false},       {"sub//x", false},          {"sub/", false},       {"sub/.", false},
        {"..", false},             {"a\\..\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeArchiveNodePath(c.path, std::strlen(c.path)), c.safe) << c.path;
    // The length is passed by hand because strlen would stop at the zero and give 1, leaving only
    // the harmless "a" to check.
    EXPECT_FALSE(IsSafeArchiveNodePath("a\0b", 3));
}
