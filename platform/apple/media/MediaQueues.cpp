/*
 * Hands out the media layer's shared queues and its delivery lock, each a function-local static
 * made on the first call, so concurrent first callers still get one instance. The queues are held
 * by plain pointers and not deleted here, so they stay usable while other statics are destroyed at
 * exit.
 */
#include "apple/media/MediaQueues.h"

OperationQueue& GetGlobalDispatchQueue(DispatchQueuePriority priority)
{
    static OperationQueue* high = OperationQueue::Create("com.tolva.global.high", 4);
    static OperationQueue* normal = OperationQueue::Create("com.tolva.global.default", 4);
    static OperationQueue* low = OperationQueue::Create("com.tolva.global.low", 2);
    switch (priority)
    {
    case DispatchQueuePriority::kHigh:
        return *high;
    case DispatchQueuePriority::kLow:
        return *low;
    default:
        return *normal;
    }
}

OperationQueue& GetMediaNotificationQueue()
{
    // A width of 1 makes this queue serial, so two notices never run side by side.
    static OperationQueue* queue = OperationQueue::Create("com.tolva.media.notifications", 1);
    return *queue;
}

OperationQueue& GetMediaLoadingQueue()
{
    static OperationQueue* queue = OperationQueue::Create("com.tolva.media.loading", 2);
    return *queue;
}

void WaitForMediaQueues()
{
    // Loading can post notices and notices can start loads: two rounds settle both.
    for (int round = 0; round < 2; round++)
    {
        GetMediaLoadingQueue().WaitUntilAllOperationsAreFinished();
        GetMediaNotificationQueue().WaitUntilAllOperationsAreFinished();
        GetGlobalDispatchQueue(DispatchQueuePriority::kHigh).WaitUntilAllOperationsAreFinished();
    }
}

std::recursive_mutex& GetMediaDeliveryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
