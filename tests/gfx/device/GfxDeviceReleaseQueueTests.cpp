/*
 * Checks how the release queue hands GPU request handles back to the device once nobody needs
 * them. A node carries a handle, a reference count and a completion flag; the last Release passes
 * the handle to the real device and puts the node back in the free pool. Enqueued nodes are polled
 * by Update, which drops its reference when the device says the request is complete and otherwise
 * keeps the node for the next Update. The fixture registers the device before it creates the queue
 * and removes the two in the opposite order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gfx/device/GfxDeviceReleaseQueue.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"

namespace
{
// A device whose listed handles are complete.
class CompletionDevice : public GfxDeviceRecording
{
public:
    CompletionDevice() : GfxDeviceRecording(kMemGfxDevice, kGfxRendererNull) {}
    bool IsGpuRequestComplete(GfxGpuRequestHandle handle) override
    {
        // Called for its log entry alone, which lets the tests count the queries. The answer comes
        // from the set.
        GfxDeviceRecording::IsGpuRequestComplete(handle);
        return complete.count(handle) != 0;
    }
    std::set<GfxGpuRequestHandle> complete;
};

class ReleaseQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&device);
        GfxDeviceReleaseQueue::Create();
        queue = GfxDeviceReleaseQueue::Get();
    }
    void TearDown() override
    {
        // The queue goes first, while the device it releases handles to is still registered.
        GfxDeviceReleaseQueue::Destroy();
        SetRealGfxDevice(nullptr);
    }
    CompletionDevice device;
    GfxDeviceReleaseQueue* queue = nullptr;
};
} // namespace

TEST_F(ReleaseQueueTest, TheLastReferenceReleasesTheHandleAndReturnsTheNode)
{
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->GetFreeNodeCount(), 32);
    GfxDeviceReleaseNode* node = queue->AcquireNode(77);
    EXPECT_EQ(queue->GetFreeNodeCount(), 31);
    EXPECT_EQ(node->completion.load(), 1);
    // Two holders: the first Release must leave the handle in place, and only the second may give
    // it to the device.
    node->refCount.store(2);
    queue->Release(node);
    EXPECT_EQ(node->refCount.load(), 1) << "a node at count 2 is only decremented";
    EXPECT_EQ(device.CountCalls("ReleaseGpuRequest"), 0u);
    EXPECT_EQ(node->handle, 77u);
    queue->Release(node);
    EXPECT_EQ(device.CountCalls("ReleaseGpuRequest"), 1u);
    EXPECT_EQ(node->handle, 0u);
    EXPECT_EQ(queue->GetFreeNodeCount(), 32);

    // An empty pool makes new nodes.
    std::vector<GfxDeviceReleaseNode*> taken;
    // One more than the 32 nodes in the pool, so the last has to be newly made. It joins the pool
    // on release, which therefore ends at 33.
    for (int i = 0; i < 33; ++i)
        taken.push_back(queue->AcquireNode(GfxGpuRequestHandle(i + 1)));
    EXPECT_EQ(queue->GetFreeNodeCount(), 0);
    for (GfxDeviceReleaseNode* each : taken)
        queue->Release(each);
    EXPECT_EQ(queue->GetFreeNodeCount(), 33);
}

TEST_F(ReleaseQueueTest, UpdateReleasesCompleteHandlesAndExaminesTheOthersOncePerUpdate)
{
    GfxDeviceReleaseNode* done = queue->AcquireNode(1);
    GfxDeviceReleaseNode* busy = queue->AcquireNode(2);
    queue->Enqueue(done);
    queue->Enqueue(busy);
    device.complete = {1};
    device.ClearCalls();
    queue->Update();
    EXPECT_EQ(device.CountCalls("IsGpuRequestComplete"), 2u);
    EXPECT_EQ(device.CountCalls("ReleaseGpuRequest"), 1u);
    EXPECT_EQ(done->handle, 0u);
    EXPECT_EQ(busy->handle, 2u);
    // A request that is not complete keeps its handle and its flag and waits for the next Update.
    EXPECT_EQ(busy->completion.load(), 1);

    device.ClearCalls();
    queue->Update();
    EXPECT_EQ(device.CountCalls("IsGpuRequestComplete"), 1u) << "the waiting node is looked at again, once";
    device.complete = {2};
    queue->Update();
    EXPECT_EQ(device.CountCalls("ReleaseGpuRequest"), 1u);
    EXPECT_EQ(busy->handle, 0u);
    EXPECT_EQ(queue->GetFreeNodeCount(), 32);
    device.ClearCalls();
    queue->Update();
    EXPECT_EQ(device.CountCalls("IsGpuRequestComplete"), 0u);
}

TEST_F(ReleaseQueueTest, ReleasesFromAnotherThreadWhileTheMainThreadUpdates)
{
    std::vector<GfxDeviceReleaseNode*> nodes;
    for (int i = 0; i < 200; ++i)
    {
        GfxDeviceReleaseNode* node = queue->AcquireNode(GfxGpuRequestHandle(1000 + i));
        // One reference belongs to the queue's Update and one to the thread below. Whichever comes
        // last releases the handle, so the total must be 200 in any interleaving.
        node->refCount.store(2);
        nodes.push_back(node);
        queue->Enqueue(node);
        device.complete.insert(GfxGpuRequestHandle(1000 + i));
    }
    // The set of complete handles is filled before this thread starts and is not changed
    // afterwards, so it needs no lock.
    std::thread render([&] {
        for (GfxDeviceReleaseNode* node : nodes)
            queue->Release(node);
    });
    for (int i = 0; i < 4; ++i)
        queue->Update();
    render.join();
    EXPECT_EQ(device.CountCalls("ReleaseGpuRequest"), 200u);
    // All 200 nodes were out at the same time, so the pool grew from 32 to 200.
    EXPECT_EQ(queue->GetFreeNodeCount(), 200);
}
