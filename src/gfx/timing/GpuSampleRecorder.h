#pragma once
// The engine's recorder of GPU timing samples, which the device hands what it measures. This
// platform installs none; without one the device's sample reports do nothing.
#include <cstdint>

class GfxDevice;

// The kind a flush reports for its ID before each step.
inline constexpr int32_t kGpuSampleKindFlush = 2;

class GpuSampleRecorder
{
public:
    virtual ~GpuSampleRecorder() = default;
    // One sample of a kind with its value, for the sample ID, measured on the device.
    virtual void Report(GfxDevice& device, int32_t kind, int32_t value, int32_t id) = 0;
    // One step of completing a record of count samples of a kind for the ID: true when the
    // record is complete.
    virtual bool Step(int32_t id, void* record, uint64_t count, int32_t kind) = 0;
};

// Null removes it; returns the previous one.
GpuSampleRecorder* SetGpuSampleRecorder(GpuSampleRecorder* recorder);
GpuSampleRecorder* GetGpuSampleRecorder();
