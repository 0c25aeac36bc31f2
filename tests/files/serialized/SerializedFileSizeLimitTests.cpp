/*
 * Opens a serialized file over a fake storage that reports 4 GiB or more and expects a refusal
 * based on the reported length alone. The fake reader raises a test failure from its read and lock
 * calls, so touching the data fails the test even if the result code is right. For each length the
 * test then checks the result code and that exactly one log message gives the size in both forms.
 */
#include <gtest/gtest.h>

#include "core/memory/MemoryManager.h"
#include "files/serialized/SerializedFile.h"
#include "serialize/cache/CacheReaderBase.h"
#include "support/LogCapture.h"

namespace
{
// A storage that claims a length and holds no bytes: the size check comes before any read.
class LengthOnlyReader : public CacheReaderBase
{
public:
    explicit LengthOnlyReader(uint64_t length) : m_Length(length) {}
    void DirectRead(void*, uint64_t, uint64_t) override { ADD_FAILURE() << "read from a file over the size limit"; }
    void LockCacheBlock(int32_t, uint8_t** start, uint8_t** end) override
    {
        // The failure is non-fatal and execution goes on, so both pointers still get a defined
        // value.
        ADD_FAILURE() << "block locked on a file over the size limit";
        *start = *end = nullptr;
    }
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return 4096; }
    PathString GetPathName() const override { return PathString("huge.assets"); }
    uint64_t GetFileLength() const override { return m_Length; }

private:
    uint64_t m_Length;
};

TEST(SerializedFileSizeLimit, FilesOf4GiBAndMoreAreRefusedWithBothSizes)
{
    // 4294967296 is 2^32, one byte above the limit of 4294967295 that the message names; divided
    // by 2^30 it prints as 4.00 GB.
    const struct
    {
        uint64_t length;
        const char* sizeText;
    } cases[] = {{4294967296ull, "4.00 GB"}, {6442450944ull, "6.00 GB"}};
    for (const auto& c : cases)
    {
        SerializedFile* file = TOLVA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        LogCapture capture;
        EXPECT_EQ(file->InitializeRead(TOLVA_NEW(LengthOnlyReader, kMemSerialization)(c.length), nullptr, 0, 0, -1),
                  kSerializedFileLoadTooLarge);
        const std::string expected = std::string("Serialized file size of ") + c.sizeText + " (" + std::to_string(c.length) +
                                     " bytes) exceeds maximum. File name: huge.assets.  Serialized files over 4.00 GB "
                                     "(4294967295 bytes) cannot be loaded by the player.  Some likely ways to reduce this "
                                     "are utilizing asset bundles, re-balancing asset locations, or limiting their "
                                     "serialized size e.g. limiting the maximum texture sizes.";
        EXPECT_EQ(capture.Count(expected), 1u) << capture.Text();
        file->Release();
    }
}
} // namespace
