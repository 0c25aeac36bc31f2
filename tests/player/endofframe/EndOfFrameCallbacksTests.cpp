#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "player/endofframe/EndOfFrameCallbacks.h"

namespace
{
// An item that appends its name to a log when it runs (and may do more), then frees itself.
class RecordingItem : public EndOfFrameCallback
{
public:
    RecordingItem(std::vector<std::string>& log, std::string name, std::function<void()> more = nullptr)
        : m_Log(log), m_Name(std::move(name)), m_More(std::move(more))
    {
    }
    static RecordingItem* Make(std::vector<std::string>& log, std::string name, std::function<void()> more = nullptr)
    {
        return TOLVA_NEW(RecordingItem, kMemDefault)(log, std::move(name), std::move(more));
    }
    void Execute() override
    {
        m_Log.push_back(m_Name);
        if (m_More)
            m_More();
        RecordingItem* self = this;
        TOLVA_DELETE(self, kMemDefault);
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    std::function<void()> m_More;
};

// A table whose destruction is recorded.
struct CountedTable
{
    explicit CountedTable(int& destroyed) : destroyed(destroyed) {}
    ~CountedTable() { ++destroyed; }
    int& destroyed;
    int values[64] = {};
};
} // namespace

TEST(EndOfFrameCallbacks, CurrentItemsRunAtThisFrameEndAndNextFrameItemsAtTheSecond)
{
    std::vector<std::string> log;
    EndOfFrameCallbacks queue;
    EXPECT_EQ(0, queue.GetCurrentBufferIndex());
    queue.Enqueue(RecordingItem::Make(log, "next"), true);
    queue.Enqueue(RecordingItem::Make(log, "now"), false);

    queue.Execute(); // end of the frame they were queued in
    EXPECT_EQ((std::vector<std::string>{"now"}), log);
    EXPECT_EQ(1, queue.GetCurrentBufferIndex());

    queue.Enqueue(RecordingItem::Make(log, "second frame"), false);
    queue.Execute(); // end of the following frame
    EXPECT_EQ((std::vector<std::string>{"now", "next", "second frame"}), log);
    EXPECT_EQ(0, queue.GetCurrentBufferIndex());

    queue.Execute();
    EXPECT_EQ(3u, log.size());
}

TEST(EndOfFrameCallbacks, KeepsQueueOrderAndRunsItemsQueuedDuringThePass)
{
    std::vector<std::string> log;
    EndOfFrameCallbacks queue;
    queue.Enqueue(RecordingItem::Make(log, "a", [&] {
        queue.Enqueue(RecordingItem::Make(log, "queued by a"), false);
        queue.Enqueue(RecordingItem::Make(log, "queued by a for next"), true);
    }), false);
    queue.Enqueue(RecordingItem::Make(log, "b"), false);
    queue.Enqueue(RecordingItem::Make(log, "c"), false);
    queue.Execute();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "queued by a"}), log);
    queue.Execute();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "queued by a", "queued by a for next"}), log);
}

TEST(EndOfFrameCallbacks, DestructionRunsBothBuffersAndWhatTheyQueue)
{
    std::vector<std::string> log;
    {
        EndOfFrameCallbacks queue;
        queue.Execute(); // current buffer 1 now
        queue.Enqueue(RecordingItem::Make(log, "current"), false);
        queue.Enqueue(RecordingItem::Make(log, "next", [&] { queue.Enqueue(RecordingItem::Make(log, "late"), true); }),
                      true);
    }
    EXPECT_EQ((std::vector<std::string>{"current", "next", "late"}), log);
}

TEST(EndOfFrameCallbacks, DelayedDeletorFreesTheTableAtTheSecondFrameEnd)
{
    int destroyed = 0;
    EndOfFrameCallbacks queue;
    CountedTable* table = TOLVA_NEW(CountedTable, kMemDefault)(destroyed);
    queue.Enqueue(DelayedDeletor<CountedTable>::Create(table, kMemDefault), true);
    queue.Execute();
    EXPECT_EQ(0, destroyed);
    queue.Execute();
    EXPECT_EQ(1, destroyed);
}

TEST(EndOfFrameCallbacks, ProducersOnOtherThreadsLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> ran{0};
    std::atomic<int> started{0};
    std::atomic<bool> producing{true};

    class CountingItem : public EndOfFrameCallback
    {
    public:
        explicit CountingItem(std::atomic<int>& ran) : m_Ran(ran) {}
        void Execute() override
        {
            m_Ran.fetch_add(1, std::memory_order_relaxed);
            CountingItem* self = this;
            TOLVA_DELETE(self, kMemDefault);
        }

    private:
        std::atomic<int>& m_Ran;
    };

    {
        EndOfFrameCallbacks queue;
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&, t] {
                started.fetch_add(1);
                for (int i = 0; i < kPerThread; ++i)
                    queue.Enqueue(TOLVA_NEW(CountingItem, kMemDefault)(ran), ((i + t) & 1) != 0);
            });
        // The main thread runs frames while the producers append.
        std::thread stopper([&] {
            for (std::thread& p : producers)
                p.join();
            producing.store(false);
        });
        while (producing.load() || started.load() < kThreads)
            queue.Execute();
        stopper.join();
    }
    EXPECT_EQ(kThreads * kPerThread, ran.load());
}

TEST(EndOfFrameCallbacks, TheProcessQueueLivesBetweenInitialisationAndCleanup)
{
    std::vector<std::string> log;
    ASSERT_EQ(nullptr, GetEndOfFrameCallbacks());
    // Without the process queue no frame will end: the item runs at once.
    EnqueueEndOfFrameCallback(RecordingItem::Make(log, "no queue"), true);
    EXPECT_EQ((std::vector<std::string>{"no queue"}), log);

    InitializeEndOfFrameCallbacks();
    ASSERT_NE(nullptr, GetEndOfFrameCallbacks());
    EnqueueEndOfFrameCallback(RecordingItem::Make(log, "this frame"), false);
    EnqueueEndOfFrameCallback(RecordingItem::Make(log, "next frame"), true);
    EXPECT_EQ(1u, log.size());
    CleanupEndOfFrameCallbacks();
    EXPECT_EQ(nullptr, GetEndOfFrameCallbacks());
    EXPECT_EQ((std::vector<std::string>{"no queue", "this frame", "next frame"}), log);
}
