/*
 * Passes pushed accelerometer samples to a handler on an operation queue. The mutex guards the
 * queue and handler, which are set and cleared together, while availability is one flag for the
 * process that neither starting nor pushing consults.
 */
#include "apple/MotionManager.h"

#include <atomic>

namespace
{
std::atomic<bool> gAccelerometerAvailable{false};
}

void CMMotionManager::SetAccelerometerAvailable(bool available) { gAccelerometerAvailable.store(available); }

bool CMMotionManager::IsAccelerometerAvailable() const { return gAccelerometerAvailable.load(); }

void CMMotionManager::StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue = queue;
    m_Handler = std::move(handler);
}

void CMMotionManager::StopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue = nullptr;
    m_Handler = nullptr;
}

bool CMMotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Handler != nullptr;
}

void CMMotionManager::PushAccelerometerSample(CMAcceleration acceleration, double timestamp)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Queue == nullptr || !m_Handler)
        return;
    // The operation holds its own copy of the handler, so a sample already queued is still
    // delivered after updates stop.
    m_Queue->AddOperation([handler = m_Handler, acceleration, timestamp] { handler(acceleration, timestamp); });
}
