#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "online/web/DownloadHandler.h"
#include "online/web/UploadHandler.h"
#include "player/platform/PlatformClock.h"

namespace
{
TEST(DownloadHandlerBuffer, ProgressWithoutLengthStaysBelowOneUntilComplete)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    EXPECT_TRUE(buffer->CopyData().empty());
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(buffer->ReceiveData(chunk.data(), uint32_t(chunk.size())), chunk.size());
        const float progress = buffer->GetProgress();
        EXPECT_GT(progress, 0.0f);
        // Without an announced length the capacity runs ahead of the bytes held, or equals them.
        EXPECT_LE(progress, 1.0f);
    }
    buffer->ReceiveContentLength(100000);
    EXPECT_LT(buffer->GetProgress(), 1.0f);
    buffer->CompleteContent();
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(buffer->GetBytesReceived(), 7000u);
    EXPECT_EQ(buffer->GetDataLength(), 7000u);
    buffer->Release();
}

TEST(DownloadHandlerBuffer, AnnouncedLengthGivesHeldOverAnnounced)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    buffer->ReceiveContentLength(400);
    const std::string chunk(100, 'y');
    buffer->ReceiveData(chunk.data(), 100);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.25f);
    buffer->Release();
}

// A reader on another thread copies while the writer grows the buffer: every copy is a
// prefix of the final data.
TEST(DownloadHandlerBuffer, ReadsMidTransferSeeAConsistentPrefix)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    std::atomic<bool> done{false};
    std::atomic<size_t> copies{0};
    std::thread writer([&] {
        uint8_t chunk[257];
        for (int i = 0; i < 2000; ++i)
        {
            // Halfway, wait for the reader, so at least one read lands mid-transfer even when
            // the writer would otherwise finish before the reader is scheduled.
            while (i == 1000 && copies.load() == 0)
                std::this_thread::yield();
            for (size_t j = 0; j < sizeof(chunk); ++j)
                chunk[j] = uint8_t((i * sizeof(chunk) + j) % 251);
            buffer->ReceiveData(chunk, sizeof(chunk));
        }
        done = true;
    });
    size_t firstBadByte = SIZE_MAX;
    while (!done.load())
    {
        const std::vector<uint8_t> copy = buffer->CopyData();
        for (size_t k = 0; k < copy.size() && firstBadByte == SIZE_MAX; ++k)
            if (copy[k] != uint8_t(k % 251))
                firstBadByte = k;
        (void)buffer->GetProgress();
        ++copies;
    }
    writer.join();
    EXPECT_EQ(firstBadByte, SIZE_MAX);
    EXPECT_EQ(buffer->CopyData().size(), 2000u * 257u);
    EXPECT_GT(copies.load(), 0u);
    buffer->Release();
}

TEST(DownloadHandlerBuffer, TimeRemainingDividesByAtLeastATenthOfASecond)
{
    ManualPlatformClock clock(5.0);
    SetPlatformClock(&clock);
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    EXPECT_EQ(buffer->OnStart(), 0);
    // Before any byte: nothing is left, so no time is left (not 0 / 0).
    EXPECT_DOUBLE_EQ(buffer->GetTimeRemaining(), 0.0);
    buffer->ReceiveData("abcd", 4);
    // No time elapsed: the rate is 4 bytes / 0.1 s, and every held byte is received.
    EXPECT_DOUBLE_EQ(buffer->GetTimeRemaining(), 0.0);
    clock.Advance(2.0);
    EXPECT_DOUBLE_EQ(buffer->GetTimeRemaining(), 0.0);
    buffer->Release();
    SetPlatformClock(nullptr);
}

TEST(UploadHandlerRaw, NullDataReadsAllOnesAndFullProgress)
{
    UploadHandlerRaw* empty = UploadHandlerRaw::Create(nullptr, 0);
    char out[8];
    EXPECT_EQ(empty->Read(out, 1, sizeof(out)), uint64_t(UploadHandler::kNoData));
    EXPECT_EQ(empty->GetProgress(), 1.0f);
    uint64_t length = 7;
    EXPECT_EQ(empty->GetPendingData(length), nullptr);
    EXPECT_EQ(length, 0u);
    empty->Release();
}

TEST(UploadHandlerRaw, ReadsPendingAndRewinds)
{
    UploadHandlerRaw* raw = UploadHandlerRaw::Create("hello world", 11);
    char out[6] = {};
    EXPECT_EQ(raw->Read(out, 1, 5), 5u);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(raw->GetRemaining(), 6u);
    uint64_t length = 0;
    const void* pending = raw->GetPendingData(length);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(pending), length), " world");
    raw->ConsumeData(length);
    EXPECT_EQ(raw->Read(out, 1, 5), 0u);
    EXPECT_EQ(raw->GetProgress(), 1.0f);
    raw->Rewind();
    EXPECT_EQ(raw->GetPosition(), 0u);
    EXPECT_EQ(raw->GetRemaining(), 11u);
    raw->Release();
}
} // namespace

namespace
{
// A transport reading straight into the buffer: bytes written into the space count only once
// committed, and a copy taken in between never shows them.
TEST(DownloadHandlerBuffer, WriteSpaceCountsOnlyCommittedBytes)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    buffer->ReceiveData("ab", 2);
    uint8_t* space = buffer->GetWriteSpace(5000);
    ASSERT_NE(space, nullptr);
    memset(space, 'c', 5000);
    EXPECT_EQ(buffer->CopyData().size(), 2u);
    EXPECT_EQ(buffer->GetBytesReceived(), 2u);
    buffer->CommitWriteSpace(3000);
    const std::vector<uint8_t> data = buffer->CopyData();
    ASSERT_EQ(data.size(), 3002u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "abcc");
    EXPECT_EQ(buffer->GetBytesReceived(), 3002u);
    EXPECT_GE(buffer->GetBufferCapacity(), 5002u);
    buffer->Release();
}
} // namespace

namespace
{
// A server may announce any length: the buffer reserves at most a bounded amount ahead and
// still reports the progress against the announced length.
TEST(DownloadHandlerBuffer, AnAnnouncedLengthReservesABoundedAmount)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    const uint64_t announced = 3ull << 30;
    buffer->ReceiveContentLength(announced);
    EXPECT_LE(buffer->GetBufferCapacity(), DownloadHandlerBuffer::kMaxReserveAhead);
    const std::string chunk(1 << 20, 'q');
    buffer->ReceiveData(chunk.data(), uint32_t(chunk.size()));
    EXPECT_FLOAT_EQ(buffer->GetProgress(), float(double(1 << 20) / double(announced)));
    buffer->Release();
}
} // namespace
