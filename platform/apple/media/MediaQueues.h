#pragma once
// The queues the media layer works on: the global concurrent queues by priority (resource
// loading runs on the high one) and the serial queue that delivers the media objects'
// observations and notices, so that they arrive off the main thread as the platform's do.
// Main-thread work goes through the main run loop (RunLoop::DispatchAsync).
#include <mutex>

#include "apple/OperationQueue.h"

enum class DispatchQueuePriority
{
    kHigh,
    kDefault,
    kLow,
};

OperationQueue& GetGlobalDispatchQueue(DispatchQueuePriority priority);
OperationQueue& GetMediaNotificationQueue();
// Key loading and item preparation.
OperationQueue& GetMediaLoadingQueue();

// Tests: blocks until every queue above has run what it was given so far.
void WaitForMediaQueues();

// Observations and notices of the media objects are delivered under this lock, and their
// observers are removed under it, so a removed observer is never called afterwards.
std::recursive_mutex& GetMediaDeliveryMutex();
