#pragma once
// The motion sensors' manager. This platform has no accelerometer, gyroscope or device-motion
// sensor: every sensor reads unavailable, except an accelerometer a test or a tool marks
// available, whose pushed samples are delivered on the queue given when its updates started.
// Gyroscope and device-motion data are never present.
#include <functional>
#include <mutex>

#include "apple/OperationQueue.h"

struct CMAcceleration
{
    double x = 0, y = 0, z = 0;
};

class CMMotionManager
{
public:
    typedef std::function<void(CMAcceleration acceleration, double timestamp)> AccelerometerHandler;

    // Whether the process's (simulated) accelerometer exists; off at start.
    static void SetAccelerometerAvailable(bool available);
    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const { return false; }
    bool IsDeviceMotionAvailable() const { return false; }

    void StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    double GetAccelerometerUpdateInterval() const { return m_Interval; }
    void SetAccelerometerUpdateInterval(double seconds) { m_Interval = seconds; }
    void StopGyroUpdates() {}
    void StopDeviceMotionUpdates() {}

    // A sample from the sensor: queued to the handler while updates run, else dropped.
    void PushAccelerometerSample(CMAcceleration acceleration, double timestamp);

private:
    mutable std::mutex m_Mutex;
    OperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    double m_Interval = 0;
};
