// The paged GI stream: small reads from one page, reads across a page boundary straight from
// the file, an empty read, a file shorter than a page, reads past the end, and the write-back
// page.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "GIFileTestSupport.h"
#include "files/vfs/FileAccessor.h"
#include "lighting/gi/TolvaGeoStream.h"

namespace
{
class TolvaGeoStreamTest : public gitest::GIFolderTest
{
protected:
    // The i / 256 term keeps pages distinguishable. With i * 7 alone the bytes repeat every 256,
    // and a read from the wrong page would still match; with it, byte 0 is 0 and byte 4096 is 16.
    std::vector<uint8_t> MakeFile(const std::string& name, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + i / 256);
        WriteRaw(name, bytes);
        return bytes;
    }
    bool Open(FileAccessor& file, const std::string& name, FileAccessMode mode = kFileRead)
    {
        return file.OpenPath((folder + "/" + name).c_str(), mode);
    }
};

TEST_F(TolvaGeoStreamTest, ACrossPageReadGoesStraightToTheFile)
{
    const std::vector<uint8_t> bytes = MakeFile("big.bin", 3 * 4096 + 100);
    FileAccessor file;
    ASSERT_TRUE(Open(file, "big.bin"));
    TolvaGeoStream stream(file);
    EXPECT_EQ(stream.GetLength(), bytes.size());

    uint8_t two[2];
    // Arguments are element size, then count, and the result counts elements. Asking for two bytes
    // fills a whole 4096-byte page.
    ASSERT_EQ(stream.Read(two, 1, 2), 2u);
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetBufferedLength(), 4096u);
    EXPECT_FALSE(stream.IsEof());

    // Three bytes from 4094 end at 4097 and so straddle the page boundary at 4096.
    stream.Seek(4094);
    uint8_t three[3];
    ASSERT_EQ(stream.Read(three, 3, 1), 1u);
    EXPECT_EQ(std::vector<uint8_t>(three, three + 3), std::vector<uint8_t>(bytes.begin() + 4094, bytes.begin() + 4097));
    // The flag is set at position 4097 of 12388, so it does not tell that the position is at the
    // file's end.
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 4097u);
    // The page stayed as it was.
    EXPECT_EQ(stream.GetBufferStart(), 0u);

    // A read inside the next page loads that page.
    uint32_t word = 0;
    ASSERT_EQ(stream.Read(&word, 4, 1), 1u);
    // The page start is the position rounded down to a multiple of 4096: 4097 gives 4096.
    EXPECT_EQ(stream.GetBufferStart(), 4096u);
    EXPECT_EQ(word, uint32_t(bytes[4097]) | uint32_t(bytes[4098]) << 8 | uint32_t(bytes[4099]) << 16 | uint32_t(bytes[4100]) << 24);

    // A read larger than a page.
    std::vector<uint8_t> large(5000);
    stream.Seek(10);
    ASSERT_EQ(stream.Read(large.data(), 1000, 5), 5u);
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 10));
    EXPECT_TRUE(stream.IsOk());
}

TEST_F(TolvaGeoStreamTest, AnEmptyReadChangesNothing)
{
    MakeFile("small.bin", 100);
    FileAccessor file;
    ASSERT_TRUE(Open(file, "small.bin"));
    TolvaGeoStream stream(file);
    stream.Seek(17);
    uint8_t unused = 0xCD;
    // A zero count and a zero size both return before a page is loaded, hence the buffered length
    // of 0 below.
    EXPECT_EQ(stream.Read(&unused, 4, 0), 0u);
    EXPECT_EQ(stream.Read(&unused, 0, 4), 0u);
    EXPECT_EQ(unused, 0xCD);
    EXPECT_EQ(stream.Tell(), 17u);
    EXPECT_EQ(stream.GetBufferedLength(), 0u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
}

TEST_F(TolvaGeoStreamTest, AShortFileLoadsOneShortPageAndAReadPastItsEndFails)
{
    const std::vector<uint8_t> bytes = MakeFile("small.bin", 100);
    FileAccessor file;
    ASSERT_TRUE(Open(file, "small.bin"));
    TolvaGeoStream stream(file);
    uint8_t four[4];
    ASSERT_EQ(stream.Read(four, 4, 1), 1u);
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetBufferedLength(), 100u);
    // Two of the four bytes exist, as 98 + 4 = 102 passes the end at 100. A partial element counts
    // as 0 and the stream stops being OK.
    stream.Seek(98);
    EXPECT_EQ(stream.Read(four, 4, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Remaining(), 0u);
}

TEST_F(TolvaGeoStreamTest, WritesGoThroughTheWriteBackPage)
{
    std::filesystem::create_directories(folder);
    FileAccessor file;
    ASSERT_TRUE(Open(file, "out.bin", kFileWrite));
    std::vector<uint8_t> large(9000);
    std::iota(large.begin(), large.end(), uint8_t(0));
    {
        // The enclosing block destroys the stream before file.Close, so bytes still held in its
        // page can reach an open file.
        TolvaGeoStream stream(file);
        const uint32_t head = 0xAD105174u;
        EXPECT_EQ(stream.Write(&head, 4, 1), 1u);
        EXPECT_EQ(stream.GetBufferedLength(), 4u);
        // 9000 bytes exceed two pages and follow 4 bytes still buffered, so the order of old and
        // new data is tested as well.
        EXPECT_EQ(stream.Write(large.data(), 1, large.size()), large.size());
        EXPECT_EQ(stream.Write(&head, 4, 1), 1u);
        EXPECT_EQ(stream.Write(&head, 4, 0), 0u);
    }
    file.Close();
    const std::string written = ReadFile("Levels/GI/Forest/out.bin");
    ASSERT_EQ(written.size(), 4u + 9000u + 4u);
    // The word is stored low byte first: 0x74 opens the file, and 0xAD, the high byte of the
    // second copy, ends it at 4 + 9000 + 3 = 9007.
    EXPECT_EQ(uint8_t(written[0]), 0x74);
    EXPECT_EQ(uint8_t(written[4 + 8999]), uint8_t(8999));
    EXPECT_EQ(uint8_t(written[9007]), 0xAD);
}
} // namespace
