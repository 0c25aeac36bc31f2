/*
 * Checks the lock-free stack and queue, first from one thread, where order, tags and node
 * ownership can be followed exactly, then under load from several threads. Both containers link
 * nodes supplied by the caller, so the tests have to keep every node alive while it is linked. The
 * queue always holds one extra node, its dummy, and frees the last one in Destroy; several steps
 * exist only to make sure that this node came from the heap. The queue's stress test also uses the
 * stack as its pool of free nodes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicQueue.h"
#include "core/threads/AtomicStack.h"

// The tag counts successful changes only: Pop and PopAll on an empty stack leave it at 0, then one
// push and one pop bring it to 2.
TEST(AtomicStack, PopOfEmptyReturnsNullAndKeepsTheTag)
{
    AtomicStack* stack = AtomicStack::Create();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetTag(), 0u);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(stack->GetTag(), 0u);

    AtomicNode node{};
    stack->Push(&node);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), &node);
    EXPECT_EQ(stack->GetTag(), 2u);
    AtomicStack::Destroy(stack);
}

TEST(AtomicStack, LastInFirstOutAndWholeChains)
{
    AtomicStack* stack = AtomicStack::Create();
    AtomicNode nodes[5]{};
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    // Chain 2 -> 3 -> 4 pushed at once lands above 1 in that order.
    nodes[2].SetNext(&nodes[3]);
    // The chain needs links only between its own nodes. PushAll joins its last node to the old
    // top, which is why nodes[4] is followed by nodes[1] below.
    nodes[3].SetNext(&nodes[4]);
    stack->PushAll(&nodes[2], &nodes[4]);
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[3]);
    // Takes the whole list in one step, still linked from the newest to the oldest node and ended
    // by null.
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, &nodes[4]);
    EXPECT_EQ(chain->Next(), &nodes[1]);
    EXPECT_EQ(chain->Next()->Next(), &nodes[0]);
    EXPECT_EQ(chain->Next()->Next()->Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetTag(), 6u); // two pushes, one push-all, two pops, one pop-all
    AtomicStack::Destroy(stack);
}

// A dequeued node is not the one its payload was enqueued with. Dequeue puts the payload of the
// first real node into the old dummy and returns that, and the real node stays behind as the new
// dummy. So a's values come back in the original dummy, and b's value comes back in a.
TEST(AtomicQueue, DequeueHandsBackTheOldDummyWithTheFirstPayload)
{
    AtomicQueue* queue = AtomicQueue::Create(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // Allocated by Create; the first Dequeue hands it to the caller, who must free it at the end.
    AtomicQueueNode* originalDummy = queue->GetDummy();

    AtomicQueueNode a{}, b{};
    // Small numbers serve as recognisable payloads; these pointers are never followed.
    a.SetData(0, reinterpret_cast<void*>(1));
    a.SetData(1, reinterpret_cast<void*>(2));
    a.SetData(2, reinterpret_cast<void*>(3));
    b.SetData(0, reinterpret_cast<void*>(4));
    queue->Enqueue(&a);
    queue->Enqueue(&b);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicQueueNode* first = queue->Dequeue();
    ASSERT_EQ(first, originalDummy);
    EXPECT_EQ(first->Data(0), reinterpret_cast<void*>(1));
    EXPECT_EQ(first->Data(1), reinterpret_cast<void*>(2));
    EXPECT_EQ(first->Data(2), reinterpret_cast<void*>(3));
    EXPECT_EQ(queue->GetDummy(), &a);

    AtomicQueueNode* second = queue->Dequeue();
    ASSERT_EQ(second, &a);
    EXPECT_EQ(second->Data(0), reinterpret_cast<void*>(4));
    // Exactly one node is left, the last real one, and that is the one Destroy frees.
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->GetDummy(), &b);
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // Hand the queue a heap node to keep as its last node so Destroy frees what it owns.
    AtomicQueueNode* heapNode = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
    queue->Enqueue(heapNode);
    // Returns b, which lives on this function's stack, so that Destroy is left with heapNode.
    EXPECT_EQ(queue->Dequeue(), &b);
    EXPECT_EQ(queue->GetDummy(), heapNode);
    AtomicQueue::Destroy(queue, kMemThread);
    TOLVA_FREE(kMemThread, first); // the original dummy, now ours
}

TEST(AtomicQueue, EnqueueAllKeepsChainOrder)
{
    AtomicQueue* queue = AtomicQueue::Create(kMemThread);
    AtomicQueueNode nodes[3]{};
    for (int i = 0; i < 3; ++i)
        nodes[i].SetData(0, reinterpret_cast<void*>(uintptr_t(10 + i)));
    nodes[0].SetNext(&nodes[1]);
    nodes[1].SetNext(&nodes[2]);
    queue->EnqueueAll(&nodes[0], &nodes[2]);
    std::vector<uintptr_t> got;
    std::vector<AtomicQueueNode*> returned;
    // Each node comes back one step late: the original dummy with 10, nodes[0] with 11 and
    // nodes[1] with 12. nodes[2] remains in the queue as its dummy.
    while (AtomicQueueNode* node = queue->Dequeue())
    {
        got.push_back(reinterpret_cast<uintptr_t>(node->Data(0)));
        returned.push_back(node);
    }
    EXPECT_EQ(got, (std::vector<uintptr_t>{10, 11, 12}));
    // Swap the stack node left as dummy for a heap one before destroying.
    AtomicQueueNode* heapNode = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
    queue->Enqueue(heapNode);
    // Hands back nodes[2], leaving heapNode as the one that Destroy frees.
    queue->Dequeue();
    AtomicQueue::Destroy(queue, kMemThread);
    // Only the first returned node, the original dummy, came from the heap; the others are
    // elements of the local array.
    TOLVA_FREE(kMemThread, returned[0]);
}

namespace
{
struct StressNode : AtomicQueueNode
{
    // 1 while a thread has the node popped, 0 while it is on the stack.
    std::atomic<int> held{0};
};
}

// Nodes are popped and pushed back at once, so the same address keeps returning to the top. A pop
// that compared only that address could succeed with an outdated next pointer and give one node to
// two threads; the tag, which changes with every push and pop, tells the two states apart.
TEST(AtomicStack, ManyThreadsNeverHoldTheSameNode)
{
    const int kThreads = 6;
    const int kNodes = 64;
    const int kRounds = 20000;
    AtomicStack* stack = AtomicStack::Create();
    // Sized once and never grown, because the stack keeps the addresses of the elements.
    std::vector<StressNode> nodes(kNodes);
    for (StressNode& node : nodes)
        stack->Push(&node);
    std::atomic<int> doubleHolds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                // The downcast holds because only StressNodes are ever pushed here.
                StressNode* node = static_cast<StressNode*>(stack->Pop());
                if (node == nullptr)
                    continue;
                // exchange returns the old value, so anything but 0 means that another thread
                // holds this node right now.
                if (node->held.exchange(1) != 0)
                    doubleHolds.fetch_add(1);
                // Must come before the push: afterwards another thread can pop the node at once
                // and would take the leftover 1 for a double hold.
                node->held.store(0);
                stack->Push(node);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(doubleHolds.load(), 0);
    // With all threads joined, every node must be back exactly once; a lost node would make the
    // count fall short of 64.
    int count = 0;
    while (stack->Pop() != nullptr)
        ++count;
    EXPECT_EQ(count, kNodes);
    AtomicStack::Destroy(stack);
}

TEST(AtomicQueue, ManyProducersAndConsumersDeliverEveryItemOnceInProducerOrder)
{
    const int kProducers = 4;
    const int kConsumers = 4;
    const int kItems = 20000;
    AtomicQueue* queue = AtomicQueue::Create(kMemThread);
    // Nodes are recycled through a free stack, never freed while the queue is in use.
    AtomicStack* freeNodes = AtomicStack::Create();
    std::vector<AtomicQueueNode*> allocated;
    // 256 nodes carry 80,000 items, so each has to be reused many times while the queue is busy.
    for (int i = 0; i < 256; ++i)
    {
        AtomicQueueNode* node = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
        allocated.push_back(node);
        freeNodes->Push(node);
    }
    // One counter for each item of each producer: item 5 of producer 2 is at 2 * 20000 + 5 =
    // 40005.
    std::vector<std::atomic<int>> seen(size_t(kProducers) * kItems);
    std::atomic<int> outOfOrder{0};
    std::atomic<int> received{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
    {
        // p is captured by value, since the loop changes it while the thread is already running.
        threads.emplace_back([&, p] {
            for (int i = 0; i < kItems; ++i)
            {
                AtomicQueueNode* node;
                // An empty pool means that the nodes are in use; the producer waits until
                // consumers have put some back.
                while ((node = static_cast<AtomicQueueNode*>(freeNodes->Pop())) == nullptr)
                    std::this_thread::yield();
                node->SetData(0, reinterpret_cast<void*>(uintptr_t(p)));
                node->SetData(1, reinterpret_cast<void*>(uintptr_t(i)));
                // The payload has to be complete by now, because a consumer may take it as soon as
                // the node is linked.
                queue->Enqueue(node);
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c)
    {
        threads.emplace_back([&] {
            // Starts at -1 so that item 0 counts as in order. A consumer sees only some of a
            // producer's items, but their numbers must still rise.
            std::vector<int> last(kProducers, -1);
            // The loop ends on the total and not on an empty queue, which can just mean that the
            // producers are behind for the moment.
            while (received.load() < kProducers * kItems)
            {
                AtomicQueueNode* node = queue->Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Both values are read before the node goes back to the pool, where a producer may
                // pick it up and overwrite them.
                int producer = int(reinterpret_cast<uintptr_t>(node->Data(0)));
                int item = int(reinterpret_cast<uintptr_t>(node->Data(1)));
                freeNodes->Push(node);
                seen[size_t(producer) * kItems + size_t(item)].fetch_add(1);
                if (item <= last[size_t(producer)])
                    outOfOrder.fetch_add(1);
                last[size_t(producer)] = item;
                received.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(outOfOrder.load(), 0);
    // Counts lost items (0) as well as items delivered more than once.
    int wrong = 0;
    for (std::atomic<int>& count : seen)
        wrong += count.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(queue->IsEmpty());
    // Every node is either on the free stack or the queue's dummy; the original dummy was
    // handed out by the first dequeue and is on the free stack too.
    AtomicQueueNode* dummy = queue->GetDummy();
    // Frees the node that dummy points to, so from here on dummy serves only as an address to
    // compare with.
    AtomicQueue::Destroy(queue, kMemThread);
    int freed = 0;
    while (AtomicNode* node = freeNodes->Pop())
    {
        // Keeps the node that Destroy has freed from being freed a second time.
        if (node != dummy)
        {
            TOLVA_FREE(kMemThread, node);
            ++freed;
        }
    }
    EXPECT_EQ(freed, 256); // 256 allocated + the queue's own first dummy - the one Destroy freed
    AtomicStack::Destroy(freeNodes);
}
